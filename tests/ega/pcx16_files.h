// 16-colour PCX files made by the tests: a header with the fields the loader reads,
// and run-length data of four plane lines of 80 bytes per scan line.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace pcx16_test {

using Bytes = std::vector<uint8_t>;
using Planes = std::array<Bytes, 4>;  // plane p: rows x 80 bytes, as the page holds them

struct Picture {
  uint16_t vres = 350;
  uint16_t ymax = 349;
  uint8_t nplanes = 4;
  uint16_t bytes_per_line = 80;
  std::array<uint8_t, 48> palette{};
};

inline void put_word(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

inline Bytes file_bytes(const Picture& p, const Bytes& data) {
  Bytes b(128);
  b[0] = 10;
  b[1] = 5;
  b[2] = 1;
  b[3] = 1;
  put_word(b, 8, 639);
  put_word(b, 10, p.ymax);
  put_word(b, 12, 640);
  put_word(b, 14, p.vres);
  for (size_t i = 0; i < 48; ++i) b[16 + i] = p.palette[i];
  b[65] = p.nplanes;
  put_word(b, 66, p.bytes_per_line);
  b[68] = 1;
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Plane lines with long runs, short ones and values of C0h and above.
inline Planes sample_planes(uint32_t rows) {
  Planes out;
  for (uint32_t p = 0; p < 4; ++p) {
    out[p].resize(rows * 80);
    for (uint32_t i = 0; i < rows * 80; ++i) {
      const uint32_t row = i / 80, col = i % 80;
      out[p][i] = row % 5 == 0 ? uint8_t(0xC0 + (row + p) % 64)
                               : uint8_t((col / (p + 3)) * 37 + row * 11 + p * 91);
    }
  }
  return out;
}

// Each plane line on its own, as the writers of the period encode it.
inline Bytes encode(const Planes& planes, uint32_t rows) {
  Bytes out;
  for (uint32_t row = 0; row < rows; ++row)
    for (const Bytes& plane : planes) {
      const uint8_t* line = &plane[row * 80];
      for (uint32_t i = 0; i < 80;) {
        uint32_t n = 1;
        while (n < 63 && i + n < 80 && line[i + n] == line[i]) ++n;
        if (n == 1 && line[i] < 0xC0) {
          out.push_back(line[i]);
        } else {
          out.push_back(uint8_t(0xC0 + n));
          out.push_back(line[i]);
        }
        i += n;
      }
    }
  return out;
}

// The bytes of a 350-line picture in file order (scan line, plane, column): literal
// values below C0h for the first `literal` bytes, runs of 37 equal bytes after them.
inline uint8_t stream_byte(uint32_t i, uint32_t literal) {
  return i < literal ? uint8_t(i * 7 % 0xC0) : uint8_t(0x40 + (i - literal) / 37 % 150);
}

inline Planes boundary_planes(uint32_t literal) {
  Planes out;
  for (Bytes& p : out) p.resize(28000);
  for (uint32_t i = 0; i < 112000; ++i)
    out[i % 320 / 80][i / 320 * 80 + i % 80] = stream_byte(i, literal);
  return out;
}

// The stream above encoded with `literal` single bytes first, then runs that cross
// plane and scan lines.
inline Bytes encode_literal_then_runs(uint32_t literal) {
  Bytes out;
  for (uint32_t i = 0; i < literal; ++i) out.push_back(stream_byte(i, literal));
  for (uint32_t i = literal; i < 112000;) {
    uint32_t n = 1;
    while (n < 63 && i + n < 112000 && stream_byte(i + n, literal) == stream_byte(i, literal)) ++n;
    out.push_back(uint8_t(0xC0 + n));
    out.push_back(stream_byte(i, literal));
    i += n;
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

}  // namespace pcx16_test
