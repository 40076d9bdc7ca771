// The 320x200 256-colour pictures of bench_peers and bench_limit: a drawn one of
// flat areas, a photograph whose neighbouring pixels rarely share a colour index and
// a gradient,
// each written by a000's test writer and, through bench/peers/pillow_side.py, by
// Pillow, ImageMagick and netpbm. The including target defines A000_SOURCE_DIR.
#pragma once

#include <stdio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/vga/pcx_files.h"

namespace bench {

inline uint8_t flat_at(int x, int y) {
  const int dx = x - 160, dy = y - 100;
  if (dx * dx + dy * dy < 60 * 60) return uint8_t(0xC8 + (y / 10) % 8);  // indices of C0h and up
  if (y % 13 == 0 && x % 17 == 0) return 7;                              // single pixels
  if ((x / 40) % 2 == (y / 50) % 2) return uint8_t(10 + y / 25);
  return uint8_t(100 + x / 64);
}

inline uint8_t photo_at(int x, int y) {
  uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
  h = (h ^ (h >> 13)) * 1274126177u;
  const double v = 128 + 50 * std::sin(x / 19.0) * std::cos(y / 23.0) +
                   30 * std::sin((x + y) / 41.0) + double(int(h >> 24) % 49 - 24);
  const int level = std::clamp(int(v), 0, 255);
  return uint8_t(level * 167 + 13);  // a photograph's palette is in no order of brightness
}

// Two gradients crossing: neighbouring pixels share a colour for one to three pixels,
// so that most codes are short runs and single pixels in no fixed pattern.
inline uint8_t gradient_at(int x, int y) {
  return uint8_t((x * 0.61 + y * 0.37 + 20 * std::sin(y / 31.0)) * 1.3);
}

struct Source {
  std::string name;
  pcx_test::Bytes pixels;
  pcx_test::Palette8 palette;
};

inline Source make_source(const std::string& name, uint8_t (*at)(int, int)) {
  Source s{name, pcx_test::Bytes(64000), {}};
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) s.pixels[size_t(y * 320 + x)] = at(x, y);
  // Distinct colours, so that no writer merges two indices.
  for (int i = 0; i < 256; ++i) {
    s.palette[size_t(i) * 3] = uint8_t(i);
    s.palette[size_t(i) * 3 + 1] = uint8_t(255 - i / 2);
    s.palette[size_t(i) * 3 + 2] = uint8_t(i * 7);
  }
  return s;
}

// Runs pillow_side.py with the arguments; its standard output. Throws when it fails.
inline std::string pillow_side(const std::string& args) {
  const std::string command =
      "/usr/bin/python3 " A000_SOURCE_DIR "/bench/peers/pillow_side.py " + args;
  FILE* p = popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  if (pclose(p) != 0) throw std::runtime_error("failed: " + command);
  return out;
}

// The two source pictures and their files in dir, NAME-WRITER.pcx, each with the
// source it shows.
struct Pictures {
  std::array<Source, 3> sources{make_source("flat", flat_at), make_source("photo", photo_at),
                                make_source("gradient", gradient_at)};
  std::vector<std::pair<std::string, const Source*>> files;
};

inline std::unique_ptr<Pictures> write_pictures(const std::string& dir) {
  auto pictures = std::make_unique<Pictures>();
  for (const Source& s : pictures->sources) {
    pcx_test::Picture p;
    p.data = pcx_test::encode(s.pixels, 320);
    p.palette = s.palette;
    const std::string ours = dir + "/" + s.name + "-a000.pcx";
    pcx_test::write_file(ours, pcx_test::file_bytes(p));
    pillow_side("write " + ours + " " + dir + "/" + s.name);
    for (const char* writer : {"a000", "pillow", "magick", "netpbm"})
      pictures->files.emplace_back(dir + "/" + s.name + "-" + writer + ".pcx", &s);
  }
  return pictures;
}

}  // namespace bench
