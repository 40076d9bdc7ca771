// Both variants of the decoder against a reading of the run-length scheme one byte
// at a time, on random pictures: any plane-line width, plane count, row distance and
// target size, with single pixels, runs of every length and colour 0 among them,
// files of several buffer loads and count bytes at the ends of loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "cutters/framecut256/mode13h.h"
#include "cutters/framecut256/pcx256_cutter.h"
#include "tests/vga/pcx_files.h"
#include "tests/vga/screen_fixture.h"
#include "vga/pcx256.h"
#include "vga/screen256.h"

namespace {

using pcx_test::Bytes;

constexpr size_t kLoadBytes = 10000;

struct Header {
  uint16_t hres, vres, bytes_per_line;
  uint8_t nplanes;
};

// What the decoder leaves in a target of width x height bytes: every code read in
// turn from loads of 10000 bytes, every pixel written on its own.
void reference_decode(const Header& h, const Bytes& data, bool cutter, Bytes& target,
                      uint32_t width, uint32_t height) {
  if (h.nplanes == 0 || h.bytes_per_line == 0 || h.vres == 0) return;
  const uint32_t size = width * height;
  uint32_t column = 0, plane = 0, lines = 0, row_offset = 0;
  size_t file_pos = 0;
  for (;;) {
    const size_t fill = std::min(kLoadBytes, data.size() - file_pos);
    if (fill == 0) return;
    const uint8_t* load = data.data() + file_pos;
    file_pos += fill;
    for (size_t pos = 0; pos < fill;) {
      const uint8_t b = load[pos++];
      uint32_t run = 1;
      uint8_t value = b;
      if (b >= 0xC0) {
        run = b - 0xC0u;
        if (pos == fill) {
          if (fill < kLoadBytes) return;
          --file_pos;  // the next load starts at the count byte again
          break;
        }
        value = load[pos++];
      }
      while (run > 0) {
        const bool line_end = run + column >= h.bytes_per_line;
        const uint32_t chunk = line_end ? h.bytes_per_line - column : run;
        run -= chunk;
        for (uint32_t k = 0; k < chunk; ++k) {
          const uint32_t x = column + k;
          const bool inside =
              lines < height && row_offset < size && x < width && x < size - row_offset;
          if (inside && !(cutter && value == 0)) target[row_offset + x] = value;
        }
        column += chunk;
        if (line_end) {
          column = 0;
          if (++plane == h.nplanes) {
            plane = 0;
            ++lines;
            row_offset += h.hres;
          }
          if (lines == h.vres) return;
        }
      }
    }
  }
}

struct Case {
  Header header;
  Bytes data;
  uint32_t width, height;  // the demonstration's VBlock
};

Case random_case(std::mt19937& rng) {
  const auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  Case c;
  constexpr uint16_t kWidths[] = {1, 2, 7, 8, 9, 15, 16, 17, 63, 64, 65, 320, 321};
  c.header.bytes_per_line = pick(2) ? kWidths[pick(std::size(kWidths))] : uint16_t(1 + pick(500));
  c.header.nplanes = uint8_t(pick(4) ? 1 : 1 + pick(3));
  const uint16_t hres[] = {c.header.bytes_per_line, 320, 0, uint16_t(pick(700))};
  c.header.hres = hres[pick(4)];
  c.header.vres = uint16_t(1 + pick(260));
  c.width = 1 + pick(400);
  c.height = std::min<uint32_t>(1 + pick(250), 65528 / c.width);
  // Literal pixels, runs of any length and the colour 0 in both, in a proportion that
  // changes from case to case.
  const uint32_t runs = 1 + pick(60), zeros = 1 + pick(40);
  const size_t length = pick(3) ? pick(32000) : kLoadBytes * (1 + pick(3)) - pick(2);
  while (c.data.size() < length) {
    const uint8_t value = pick(100) < zeros ? 0 : uint8_t(pick(256));
    if (pick(100) < runs || value >= 0xC0) {
      c.data.push_back(uint8_t(0xC0 + pick(64)));
      c.data.push_back(value);
    } else {
      c.data.push_back(value);
    }
  }
  c.data.resize(length);
  // Some loads end with a count byte.
  for (size_t at = kLoadBytes - 1; at < c.data.size(); at += kLoadBytes)
    if (pick(2)) c.data[at] = uint8_t(0xC0 + pick(64));
  return c;
}

Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(1 + i * 13 % 251);
  return b;
}

std::string write_picture(const Case& c, const pc::test::TempDir& dir) {
  pcx_test::Picture p;
  p.hres = c.header.hres;
  p.vres = c.header.vres;
  p.nplanes = c.header.nplanes;
  p.bytes_per_line = c.header.bytes_per_line;
  p.data = c.data;
  p.palette.reset();
  const std::string path = dir.file("random.pcx");
  pcx_test::write_file(path, pcx_test::file_bytes(p));
  return path;
}

TEST(DecoderOnRandomPictures, BothVariantsWriteWhatAByteByByteReadingWrites) {
  std::mt19937 rng(2024);
  for (int n = 0; n < 300; ++n) {
    const Case c = random_case(rng);
    const std::string where =
        "case " + std::to_string(n) + ": " + std::to_string(c.header.bytes_per_line) +
        " bytes a line, " + std::to_string(c.header.nplanes) + " planes, HRes " +
        std::to_string(c.header.hres) + ", VRes " + std::to_string(c.header.vres) + ", " +
        std::to_string(c.data.size()) + " data bytes";
    {
      vga_test::Screen s;
      const std::string path = write_picture(c, s.dir);
      uint8_t b = 0;
      vga::NewVBlock(b, uint16_t(c.width), uint16_t(c.height));
      vga::SetTarget(b);
      const uint32_t size = c.width * c.height;
      Bytes want = pattern(size);
      std::copy(want.begin(), want.end(), s.ram(vga::vblock(b).Data));
      reference_decode(c.header, c.data, false, want, c.width, c.height);
      vga::LoadPcx256(path);
      const uint8_t* got = s.ram(vga::vblock(b).Data);
      ASSERT_EQ(Bytes(got, got + size), want)
          << where << ", a VBlock of " << c.width << "x" << c.height;
    }
    {
      TestMachine t;
      ASSERT_TRUE(framecut256::InitMode13h());
      const pc::test::TempDir dir;
      const std::string path = write_picture(c, dir);
      Bytes want = pattern(64000);
      std::copy(want.begin(), want.end(), t.m.adapter.bytes());
      reference_decode(c.header, c.data, true, want, 320, 200);
      framecut256::LoadPcx256(path);
      ASSERT_EQ(Bytes(t.m.adapter.bytes(), t.m.adapter.bytes() + 64000), want)
          << where << ", the cutter";
    }
  }
}

}  // namespace
