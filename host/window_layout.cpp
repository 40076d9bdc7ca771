/*
 * Turns a screen of colour numbers into host pixels, and window points back into screen pixels,
 * keeping no state between calls. screen_rect gives a rectangle of the form that scale_screen
 * fills and pointer_to_pixel reads. Those two must use the same rectangle and the same rounding
 * down, or the pointer would name a pixel other than the one drawn under it.
 */
#include "host/window_layout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace pc {

PixelRect screen_rect(int out_w, int out_h, int screen_width) {
  if (out_w <= 0 || out_h <= 0 || screen_width <= 0) return {};
  int w = std::min(out_w, out_h * 4 / 3);
  // For a 1000 x 750 window and 320 columns, w is 1000 and whole 960; 7680 >= 7000, so the picture
  // becomes 960 x 720 at (20, 15). At 600 x 450, whole is only 320 and w stays 600.
  const int whole = w / screen_width * screen_width;
  if (whole > 0 && whole * 8 >= w * 7) w = whole;
  const int h = w * 3 / 4;
  return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

ScreenPoint pointer_to_pixel(PixelRect picture, int x, int y, int screen_width, int screen_height) {
  auto map = [](int at, int start, int length, int pixels) {
    if (length <= 0 || at < start) return 0;
    // The product is taken in 64 bits so it cannot overflow; the min catches points past the far
    // edge.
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

void scale_screen(const ShownScreen& screen, const uint32_t (&colours)[256], PixelRect picture,
                  uint8_t* frame, int pitch_bytes, int bytes_per_pixel) {
  if (picture.w <= 0 || picture.h <= 0 || screen.width <= 0 || screen.height <= 0) return;
  // The screen column under each frame column, worked out once for the picture.
  std::vector<int> column(size_t(picture.w));
  for (int x = 0; x < picture.w; ++x)
    column[size_t(x)] = int(int64_t(x) * screen.width / picture.w);
  const size_t row_bytes = size_t(picture.w) * size_t(bytes_per_pixel);
  const uint8_t* last_row = nullptr;
  // No screen row is -1, so the first frame row is always drawn before last_row is read.
  int last_from = -1;
  for (int y = 0; y < picture.h; ++y) {
    uint8_t* row =
        frame + ptrdiff_t(picture.y + y) * pitch_bytes + ptrdiff_t(picture.x) * bytes_per_pixel;
    const int from_y = int(int64_t(y) * screen.height / picture.h);
    // Frame rows that show the same screen row are copies of the first of them.
    if (from_y == last_from) {
      std::memcpy(row, last_row, row_bytes);
      continue;
    }
    const uint8_t* from = screen.pixels.data() + size_t(from_y) * size_t(screen.width);
    if (bytes_per_pixel == 4) {
      for (int x = 0; x < picture.w; ++x) {
        const uint32_t c = colours[from[column[size_t(x)]]];
        std::memcpy(row + size_t(x) * 4, &c, 4);
      }
    } else {
      for (int x = 0; x < picture.w; ++x) {
        const uint32_t c = colours[from[column[size_t(x)]]];
        // Shifting puts the low byte first whatever the host's byte order: 0x1234 in two bytes is
        // stored as 0x34, 0x12.
        for (int b = 0; b < bytes_per_pixel; ++b)
          row[size_t(x) * size_t(bytes_per_pixel) + size_t(b)] = uint8_t(c >> (8 * b));
      }
    }
    last_row = row;
    last_from = from_y;
  }
}

}  // namespace pc
