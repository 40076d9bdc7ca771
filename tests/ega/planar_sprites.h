// Planar sprites as the tests make them, their records, and an EGA screen with a
// pattern on both pages against which a drawing is checked word by word: every
// address of both pages, all four planes, the rows past the visible ones included.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/bgi/bgi_fixture.h"

namespace sprite16_test {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint32_t>;

inline constexpr uint32_t kPageWords = 0x8000;

// A sprite of n bytes per row and m rows; colour -1 marks a transparent pixel.
struct Sprite {
  int n = 0, m = 0;
  std::vector<int> pixels;  // 8 * n per row
  int at(int x, int y) const { return pixels[size_t(y * 8 * n + x)]; }
};

inline Sprite make_sprite(int n, int m, const std::function<int(int, int)>& colour) {
  Sprite s{n, m, std::vector<int>(size_t(8 * n * m))};
  for (int y = 0; y < m; ++y)
    for (int x = 0; x < 8 * n; ++x) s.pixels[size_t(y * 8 * n + x)] = colour(x, y);
  return s;
}

// The record as the cutter writes it; `length` overrides its length word, and the
// record is cut to `keep` bytes after the length word when given.
inline Bytes record(const Sprite& s, std::optional<uint16_t> length = {},
                    std::optional<size_t> keep = {}) {
  const uint16_t lth = length.value_or(uint16_t(5 * s.n * s.m + 4));
  Bytes out = {uint8_t(lth), uint8_t(lth >> 8), uint8_t(s.n), uint8_t(s.m)};
  for (int y = 0; y < s.m; ++y)
    for (int g = 0; g < s.n; ++g) {
      uint8_t item[5] = {};
      for (int k = 0; k < 8; ++k) {
        const int c = s.at(8 * g + k, y);
        if (c < 0) continue;
        const uint8_t bit = uint8_t(0x80 >> k);
        item[0] |= bit;
        for (int p = 0; p < 4; ++p)
          if (c >> p & 1) item[1 + p] |= bit;
      }
      out.insert(out.end(), item, item + 5);
    }
  if (keep) out.resize(2 + *keep);
  return out;
}

inline Bytes joined(const std::vector<Bytes>& records) {
  Bytes out;
  for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A different byte in every plane of every address, so that a stale latch, a byte
// in the wrong plane or column shows.
inline uint32_t pattern(uint32_t address) {
  const uint32_t v = (address + 77) * 2654435761u;
  return v ^ (v >> 15);
}

// Sets pixel (x, y) of the page held in words to colour c.
inline void set_pixel(Words& words, int x, int y, int c) {
  uint32_t& w = words[size_t(y * 80 + x / 8)];
  const int bit = 7 - x % 8;
  for (int p = 0; p < 4; ++p) {
    const uint32_t b = uint32_t(1) << (8 * p + bit);
    w = (c >> p & 1) ? (w | b) : (w & ~b);
  }
}

struct Window {
  int x1 = 0, y1 = 0, x2 = 639, y2 = 349;
};

// The page after s is drawn at (x, y) with the window w: every opaque pixel inside
// the window takes the sprite's colour, every other pixel keeps its own.
inline Words with_sprite(Words page, const Sprite& s, int x, int y, Window w = {}) {
  for (int sy = 0; sy < s.m; ++sy)
    for (int sx = 0; sx < 8 * s.n; ++sx) {
      const int px = x + sx, py = y + sy, c = s.at(sx, sy);
      if (c >= 0 && px >= w.x1 && px <= w.x2 && py >= w.y1 && py <= w.y2)
        set_pixel(page, px, py, c);
    }
  return page;
}

// A machine in the EGA mode through the BGI, both pages holding the pattern.
class SpriteScreen : public bgi::test::Bgi {
 protected:
  void SetUp() override {
    Bgi::SetUp();
    start();
    for (uint32_t a = 0; a < 2 * kPageWords; ++a) adapter().planes[a] = pattern(a);
    background = {words(0), words(1)};
  }
  Words words(int page) {
    const uint32_t* p = &adapter().planes[size_t(page) * kPageWords];
    return {p, p + kPageWords};
  }
  std::string file(const std::string& name, const Bytes& contents) {
    write_file(dir_.file(name), contents);
    return dir_.file(name);
  }
  // The registers as every routine of the package leaves them; the pointer's
  // routines save rectangles, which leave the read map select at 3.
  void expect_at_rest(const std::string& what, bool read_map_3 = false) {
    const auto& gc = adapter().gc.reg;
    EXPECT_EQ(gc[1], 0) << what << ": enable set/reset";
    EXPECT_EQ(gc[3], 0) << what << ": rotate/function";
    EXPECT_EQ(gc[4], read_map_3 ? 3 : 0) << what << ": read map";
    EXPECT_EQ(gc[5], 0) << what << ": mode";
    EXPECT_EQ(gc[8], 0xFF) << what << ": bit mask";
    EXPECT_EQ(adapter().seq[2], 0xFF) << what << ": map mask";
  }
  // Whether no DOS file is left open.
  bool no_open_files() {
    const auto& files = pc::machine().dos.files;
    return std::all_of(files.begin() + 5, files.end(), [](const auto& f) { return !f; });
  }
  std::array<Words, 2> background;
};

}  // namespace sprite16_test
