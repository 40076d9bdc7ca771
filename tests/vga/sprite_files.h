// Byte-per-pixel sprite records made by the tests, sound or broken, and the mode-13h
// screen they are drawn on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/vga/screen_fixture.h"

namespace sprite_test {

using Bytes = std::vector<uint8_t>;

// A sprite as pixels, row after row.
struct Sprite {
  uint16_t width = 0, height = 0;
  Bytes pixels;
  uint8_t at(int x, int y) const { return pixels[size_t(y) * width + size_t(x)]; }
};

// A sprite whose pixel (x, y) is colour(x, y).
inline Sprite make_sprite(uint16_t w, uint16_t h, const std::function<uint8_t(int, int)>& colour) {
  Sprite s{w, h, Bytes(size_t(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.pixels[size_t(y) * w + size_t(x)] = colour(x, y);
  return s;
}

// The record as the cutter writes it; `length` overrides its length word, and the
// body is cut to `keep` bytes when given.
inline Bytes record(const Sprite& s, std::optional<uint16_t> length = {},
                    std::optional<size_t> keep = {}) {
  const uint16_t lth = length.value_or(uint16_t(4 + s.pixels.size()));
  Bytes out = {uint8_t(lth),          uint8_t(lth >> 8), uint8_t(s.width),
               uint8_t(s.width >> 8), uint8_t(s.height), uint8_t(s.height >> 8)};
  out.resize(6 + s.pixels.size());
  std::copy(s.pixels.begin(), s.pixels.end(), out.begin() + 6);
  if (keep) out.resize(2 + *keep);
  return out;
}

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes joined(const std::vector<Bytes>& records) {
  Bytes out;
  for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

using vga_test::Screen;

}  // namespace sprite_test
