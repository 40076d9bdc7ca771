// Screens for host tests: a pattern that changes along both axes and a palette
// whose entries all differ, so a transposed, shifted or mis-scaled copy shows.
#pragma once

#include <cstdint>

#include "machine/screen.h"

namespace pc::test {

inline ShownScreen pattern_screen(int width, int height, int colours, int seed = 0) {
  ShownScreen s;
  s.width = width;
  s.height = height;
  s.colours = colours;
  s.pixels.resize(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      s.pixels[size_t(y) * width + x] = uint8_t((x / 3 + 5 * (y / 2) + seed) % colours);
  for (int i = 0; i < colours; ++i)
    s.palette[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7 + seed)};
  return s;
}

}  // namespace pc::test
