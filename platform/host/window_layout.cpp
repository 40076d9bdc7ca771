#include "platform/host/window_layout.h"

#include <algorithm>
#include <array>

namespace pc {

PixelRect screen_rect(int out_w, int out_h, int screen_width) {
  if (out_w <= 0 || out_h <= 0 || screen_width <= 0) return {};
  int w = std::min(out_w, out_h * 4 / 3);
  const int whole = w / screen_width * screen_width;
  if (whole > 0 && whole * 8 >= w * 7) w = whole;
  const int h = w * 3 / 4;
  return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

ScreenPoint pointer_to_pixel(PixelRect picture, int x, int y, int screen_width, int screen_height) {
  auto map = [](int at, int start, int length, int pixels) {
    if (length <= 0 || at < start) return 0;
    return std::min(int(int64_t(at - start) * pixels / length), pixels - 1);
  };
  return {map(x, picture.x, picture.w, screen_width), map(y, picture.y, picture.h, screen_height)};
}

void screen_to_argb(const ShownScreen& screen, uint32_t* out, int pitch_pixels) {
  std::array<uint32_t, 256> argb;
  for (size_t i = 0; i < argb.size(); ++i) {
    const Rgb8 c = screen.palette[i];
    argb[i] = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
  }
  const uint8_t* from = screen.pixels.data();
  for (int y = 0; y < screen.height; ++y, out += pitch_pixels, from += screen.width)
    for (int x = 0; x < screen.width; ++x) out[x] = argb[from[x]];
}

}  // namespace pc
