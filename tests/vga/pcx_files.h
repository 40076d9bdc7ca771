// 256-colour PCX files made by the tests: a header with the fields the decoder
// reads, run-length data, and the palette after its marker byte.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace pcx_test {

using Bytes = std::vector<uint8_t>;
using Palette8 = std::array<uint8_t, 768>;

struct Picture {
  uint16_t hres = 320, vres = 200;
  uint8_t nplanes = 1;
  uint16_t bytes_per_line = 320;
  Bytes data;                       // run-length data as it stands in the file
  std::optional<Palette8> palette;  // appended after the marker 0Ch
  uint8_t marker = 0x0C;
};

inline void put_word(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

inline Bytes file_bytes(const Picture& p) {
  Bytes b;
  b.reserve(128 + p.data.size() + 769);
  b.resize(128);
  b[0] = 10;
  b[1] = 5;
  b[2] = 1;
  b[3] = 8;
  put_word(b, 8, uint16_t(p.bytes_per_line - 1));
  put_word(b, 10, uint16_t(p.vres - 1));
  put_word(b, 12, p.hres);
  put_word(b, 14, p.vres);
  b[65] = p.nplanes;
  put_word(b, 66, p.bytes_per_line);
  b[68] = 1;
  b.insert(b.end(), p.data.begin(), p.data.end());
  if (p.palette) {
    b.push_back(p.marker);
    b.insert(b.end(), p.palette->begin(), p.palette->end());
  }
  return b;
}

// Runs of equal pixels within each line, at most 63 long; a single pixel below C0h
// stands for itself.
inline Bytes encode(const Bytes& pixels, size_t line) {
  Bytes out;
  for (size_t start = 0; start < pixels.size(); start += line) {
    for (size_t i = start; i < start + line;) {
      size_t n = 1;
      while (n < 63 && i + n < start + line && pixels[i + n] == pixels[i]) ++n;
      if (n == 1 && pixels[i] < 0xC0) {
        out.push_back(pixels[i]);
      } else {
        out.push_back(uint8_t(0xC0 + n));
        out.push_back(pixels[i]);
      }
      i += n;
    }
  }
  return out;
}

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

inline Palette8 test_palette() {
  Palette8 p;
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 37 + 11);
  return p;
}

}  // namespace pcx_test
