// Sprite sheets as the tests draw them, a small 16-colour PCX writer of our own for
// fixtures, and the planar sprite record read back into pixels.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace framecut16::test {

// The default EGA colours, 8 bits per primary.
inline std::array<uint8_t, 48> ega_palette() {
  const std::array<uint8_t, 16> dac{0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  std::array<uint8_t, 48> p{};
  for (size_t i = 0; i < 16; ++i) {
    const int e = dac[i];
    auto level = [e](int hi, int lo) { return uint8_t(((e >> hi & 1) * 2 + (e >> lo & 1)) * 85); };
    p[i * 3] = level(2, 5);
    p[i * 3 + 1] = level(1, 4);
    p[i * 3 + 2] = level(0, 3);
  }
  return p;
}

struct Picture {
  int width = 640, height = 350;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(640 * 350), 0);
  std::array<uint8_t, 48> palette = ega_palette();

  Picture() = default;
  Picture(int w, int h) : width(w), height(h), pixels(size_t(w * h), 0) {}
  uint8_t& at(int x, int y) { return pixels[size_t(y * width + x)]; }
  uint8_t at(int x, int y) const { return pixels[size_t(y * width + x)]; }

  // A frame as an artist draws it: the four edges in colour 15 and the dividing row.
  void frame(int x1, int x2, int y2) {
    for (int x = x1; x <= x2; ++x) at(x, 0) = at(x, y2) = 15;
    for (int y = 0; y <= y2; ++y) at(x1, y) = at(x2, y) = 15;
    for (int x = x1; x <= x2; ++x) at(x, y2 / 2) = 15;
  }
};

// Outcome-length encoding of one plane line, as PCX writers do it.
inline void encode_line(const std::vector<uint8_t>& line, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < line.size();) {
    size_t run = 1;
    while (i + run < line.size() && line[i + run] == line[i] && run < 63) ++run;
    if (run > 1 || (line[i] & 0xC0) == 0xC0) out.push_back(uint8_t(0xC0 | run));
    out.push_back(line[i]);
    i += run;
  }
}

// A version 5 picture: `planes` planes of one bit (colour bit p in plane p), or with
// packed one plane of 4 bits.
inline std::vector<uint8_t> encode_pcx16(const Picture& pic, bool packed = false, int xmin = 0,
                                         int ymin = 0, int planes = 4) {
  // Plane lines of an even number of bytes.
  const int bpl = packed ? ((pic.width + 1) / 2 + 1) & ~1 : (pic.width + 15) / 16 * 2;
  std::vector<uint8_t> out(128, 0);
  auto word = [&](size_t at, int v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
  };
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = packed ? 4 : 1;
  word(4, xmin);
  word(6, ymin);
  word(8, xmin + pic.width - 1);
  word(10, ymin + pic.height - 1);
  word(12, 640);
  word(14, 350);
  std::copy(pic.palette.begin(), pic.palette.end(), out.begin() + 16);
  out[65] = uint8_t(packed ? 1 : planes);
  word(66, bpl);
  word(68, 1);
  for (int y = 0; y < pic.height; ++y) {
    if (packed) {
      std::vector<uint8_t> line(size_t(bpl), 0);
      for (int x = 0; x < pic.width; ++x)
        line[size_t(x / 2)] |= uint8_t(x % 2 ? pic.at(x, y) : pic.at(x, y) << 4);
      encode_line(line, out);
      continue;
    }
    for (int p = 0; p < planes; ++p) {
      std::vector<uint8_t> line(size_t(bpl), 0);
      for (int x = 0; x < pic.width; ++x)
        if (pic.at(x, y) >> p & 1) line[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      encode_line(line, out);
    }
  }
  return out;
}

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A planar sprite record read back: per pixel, drawn or not and its colour.
struct Sprite {
  int lth = 0, n = 0, m = 0;
  std::vector<bool> drawn;  // n * 8 columns, m rows
  std::vector<uint8_t> colour;
  bool is_drawn(int x, int y) const { return drawn[size_t(y * n * 8 + x)]; }
  uint8_t colour_at(int x, int y) const { return colour[size_t(y * n * 8 + x)]; }
};

inline Sprite read_sprite(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 4) throw std::runtime_error("record shorter than its head");
  Sprite s;
  s.lth = bytes[0] | bytes[1] << 8;
  s.n = bytes[2];
  s.m = bytes[3];
  if (size_t(5 * s.n * s.m + 4) != bytes.size()) throw std::runtime_error("record size");
  s.drawn.resize(size_t(s.n * 8 * s.m));
  s.colour.resize(s.drawn.size());
  for (int y = 0; y < s.m; ++y)
    for (int g = 0; g < s.n; ++g) {
      const uint8_t* group = &bytes[size_t(4 + 5 * (y * s.n + g))];
      for (int k = 0; k < 8; ++k) {
        const int bit = 7 - k;
        const size_t i = size_t(y * s.n * 8 + g * 8 + k);
        s.drawn[i] = group[0] >> bit & 1;
        s.colour[i] = uint8_t((group[1] >> bit & 1) | (group[2] >> bit & 1) << 1 |
                              (group[3] >> bit & 1) << 2 | (group[4] >> bit & 1) << 3);
      }
    }
  return s;
}

// What the sprite of the frame (x1, x2, y2) of a picture must hold, pixel by pixel:
// checks every pixel of the record against the picture; returns "" or the first fault.
inline std::string compare_with_picture(const Sprite& s, const Picture& pic, int x1, int x2,
                                        int y2) {
  const int inside = x2 - x1 - 1, h = y2 / 2;
  if (s.n != (inside + 7) / 8 || s.m != h - 1) return "N or M";
  if (s.lth != 5 * s.n * s.m + 4) return "Lth";
  for (int y = 0; y < s.m; ++y)
    for (int x = 0; x < s.n * 8; ++x) {
      const std::string where = " at " + std::to_string(x) + "," + std::to_string(y);
      if (x >= inside) {
        if (s.is_drawn(x, y) || s.colour_at(x, y)) return "beyond the width" + where;
        continue;
      }
      const uint8_t image = pic.at(x1 + 1 + x, 1 + y), mask = pic.at(x1 + 1 + x, h + 1 + y);
      const bool drawn = !(image == 0 && mask == 15);
      if (s.is_drawn(x, y) != drawn) return "mask bit" + where;
      if (s.colour_at(x, y) != (drawn ? image : 0)) return "colour" + where;
    }
  return "";
}

}  // namespace framecut16::test
