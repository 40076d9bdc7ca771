#include "bench/peers/allegro_jobs.h"

#include <allegro.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace peers {

struct Allegro::Bitmaps {
  BITMAP* screen = nullptr;
  BITMAP* back = nullptr;
  BITMAP* sprite = nullptr;
};

Allegro::Allegro() : b_(std::make_unique<Bitmaps>()) {
  if (install_allegro(SYSTEM_NONE, &errno, nullptr) != 0)
    throw std::runtime_error("Allegro does not start");
  set_color_depth(8);
  set_color_conversion(COLORCONV_NONE);
  b_->screen = create_bitmap_ex(8, 320, 200);
  b_->back = create_bitmap_ex(8, 320, 200);
  b_->sprite = create_bitmap_ex(8, 32, 32);
  if (!b_->screen || !b_->back || !b_->sprite) throw std::runtime_error("Allegro has no bitmaps");
  clear_to_color(b_->screen, 0);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) b_->back->line[y][x] = uint8_t(x ^ y);
}

Allegro::~Allegro() {
  destroy_bitmap(b_->sprite);
  destroy_bitmap(b_->back);
  destroy_bitmap(b_->screen);
  allegro_exit();
}

Decoded Allegro::load(const std::string& path) {
  Decoded d;
  PALETTE pal;
  BITMAP* bmp = ::load_pcx(path.c_str(), pal);
  if (!bmp) return d;
  if (bitmap_color_depth(bmp) == 8) {
    d.width = bmp->w;
    d.height = bmp->h;
    for (int y = 0; y < bmp->h; ++y)
      d.pixels.insert(d.pixels.end(), bmp->line[y], bmp->line[y] + bmp->w);
    for (int i = 0; i < 256; ++i) {
      d.palette6[size_t(i) * 3] = pal[i].r;
      d.palette6[size_t(i) * 3 + 1] = pal[i].g;
      d.palette6[size_t(i) * 3 + 2] = pal[i].b;
    }
  }
  destroy_bitmap(bmp);
  return d;
}

void Allegro::load_pcx(const std::string& path) {
  PALETTE pal;
  destroy_bitmap(::load_pcx(path.c_str(), pal));
}

void Allegro::blit_screen() {
  blit(b_->back, b_->screen, 0, 0, 0, 0, 320, 200);
}

void Allegro::draw_sprite(int x, int y) {
  ::draw_sprite(b_->screen, b_->sprite, x, y);
}

void Allegro::line(int x1, int y1, int x2, int y2, uint8_t colour) {
  ::line(b_->screen, x1, y1, x2, y2, colour);
}

void Allegro::set_sprite(const std::vector<uint8_t>& pixels) {
  for (int y = 0; y < 32; ++y) std::memcpy(b_->sprite->line[y], &pixels[size_t(y) * 32], 32);
}

}  // namespace peers
