// The Allegro 4 side of the peer benchmark, on memory bitmaps of 8 bits a pixel.
// Its header stays in allegro_jobs.cpp, so that its macros reach nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace peers {

// A decoded picture: one colour index a pixel, row after row, and 768 palette
// bytes of 6 bits each.
struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> palette6{};
};

class Allegro {
 public:
  // Starts the library without a display; throws std::runtime_error if it cannot.
  Allegro();
  ~Allegro();
  Allegro(const Allegro&) = delete;
  Allegro& operator=(const Allegro&) = delete;

  // The picture as load_pcx reads it; an empty result when it cannot.
  Decoded load(const std::string& path);

  // The jobs, each on bitmaps made once beforehand.
  void load_pcx(const std::string& path);  // decode and free
  void blit_screen();                      // 320x200 memory bitmap to another
  void draw_sprite(int x, int y);          // a 32x32 sprite, colour 0 transparent
  void line(int x1, int y1, int x2, int y2, uint8_t colour);

  // The 32x32 sprite's pixels, row after row.
  void set_sprite(const std::vector<uint8_t>& pixels);

 private:
  struct Bitmaps;
  std::unique_ptr<Bitmaps> b_;
};

}  // namespace peers
