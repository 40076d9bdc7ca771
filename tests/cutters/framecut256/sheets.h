// Sprite sheets for the cutter tests: a 320x200 picture with frames of colour 15
// standing on the top edge, written as a 256-colour PCX file.
#pragma once

#include <string>

#include "tests/vga/pcx_files.h"

namespace framecut_test {

using pcx_test::Bytes;

// The colour of an inside pixel: every value 0..39 turns up, 0 among them.
inline uint8_t inside_colour(int x, int y) {
  return uint8_t((x * 3 + y * 5) % 40);
}

struct Sheet {
  Bytes pixels = Bytes(64000, 0);

  void set(int x, int y, uint8_t c) { pixels[size_t(y * 320 + x)] = c; }
  uint8_t at(int x, int y) const { return pixels[size_t(y * 320 + x)]; }
  // A frame from column x1 to x2 and row 0 to y2, its inside filled.
  void frame(int x1, int x2, int y2) {
    for (int x = x1; x <= x2; ++x) set(x, 0, 15), set(x, y2, 15);
    for (int y = 0; y <= y2; ++y) set(x1, y, 15), set(x2, y, 15);
    for (int y = 1; y < y2; ++y)
      for (int x = x1 + 1; x < x2; ++x) set(x, y, inside_colour(x, y));
  }
  // The sprite record the cutter writes for that frame.
  Bytes record(int x1, int x2, int y2) const {
    const int w = x2 - x1 - 1, h = y2 - 1;
    const int lth = w * h + 4;
    Bytes r{uint8_t(lth),    uint8_t(lth >> 8), uint8_t(w),
            uint8_t(w >> 8), uint8_t(h),        uint8_t(h >> 8)};
    for (int y = 1; y < y2; ++y)
      for (int x = x1 + 1; x < x2; ++x) r.push_back(at(x, y));
    return r;
  }
  void write(const std::string& path) const {
    pcx_test::Picture p;
    p.data = pcx_test::encode(pixels, 320);
    p.palette = pcx_test::test_palette();
    pcx_test::write_file(path, pcx_test::file_bytes(p));
  }
};

}  // namespace framecut_test
