#include "ega/pcx16.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "ega/egapages.h"
#include "tests/bgi/bgi_fixture.h"
#include "tests/ega/pcx16_files.h"

namespace {

using bgi::test::Bgi;
using pcx16_test::Bytes;
using pcx16_test::Picture;

constexpr uint32_t kPlaneWords = 0x8000;
constexpr uint32_t kUntouched = 0x5A5A5A5A;

// Takes heap blocks until the largest free block has n bytes.
void leave_largest_block(uint32_t n) {
  while (pc::maxavail() > n) pc::getmem(std::min(pc::maxavail() - n, pc::kMaxBlockBytes));
}

class Load : public Bgi {
 protected:
  void SetUp() override {
    Bgi::SetUp();
    start();
    for (uint32_t& w : adapter().planes) w = kUntouched;
  }
  uint32_t word(int page, uint32_t off) { return adapter().planes[page * kPlaneWords + off]; }
  uint8_t plane_byte(int page, int plane, uint32_t off) {
    return uint8_t(word(page, off) >> (8 * plane));
  }
  // The planes of `page` hold `planes` (plane lines as the picture has them) in
  // offsets 0 .. rows * 80 - 1 and nothing was written anywhere else.
  void expect_page(int page, const pcx16_test::Planes& planes, uint32_t rows) {
    for (int pg = 0; pg < 2; ++pg)
      for (uint32_t off = 0; off < kPlaneWords; ++off)
        for (int p = 0; p < 4; ++p) {
          const bool decoded = pg == page && off < rows * 80;
          const uint8_t expected = decoded ? planes[size_t(p)][off] : uint8_t(kUntouched);
          ASSERT_EQ(plane_byte(pg, p, off), expected)
              << "page " << pg << " plane " << p << " offset " << off;
        }
  }
  void expect_rest() {
    EXPECT_EQ(adapter().seq[2], 0x0F);
    EXPECT_EQ(adapter().gc.reg[5], 0);
  }
};

TEST_F(Load, AWholePictureFillsTheVisibleRowsOfAllFourPlanesOfTheChosenPage) {
  const pcx16_test::Planes planes = pcx16_test::sample_planes(350);
  pcx16_test::write_file("PIC.PCX",
                         pcx16_test::file_bytes(Picture{}, pcx16_test::encode(planes, 350)));
  const uint32_t heap_before = pc::maxavail();
  for (uint8_t page : {uint8_t(0), uint8_t(1)}) {
    for (uint32_t& w : adapter().planes) w = kUntouched;
    ega::LoadPcx16("PIC.PCX", page);
    expect_page(page, planes, 350);
    expect_rest();
    EXPECT_EQ(pc::maxavail(), heap_before) << "the buffer is released";
  }
  EXPECT_EQ(ega::pcx16().Header.VRes, 350);
}

TEST_F(Load, HeaderPaletteGoesToTheDacThroughTheMap) {
  Picture pic;
  for (int i = 0; i < 48; ++i) pic.palette[size_t(i)] = uint8_t(i * 5 + 7);
  pic.palette[18] = 255, pic.palette[19] = 128, pic.palette[20] = 3;  // colour 6
  pcx16_test::write_file("PAL.PCX", pcx16_test::file_bytes(pic, {}));
  ega::LoadPcx16("PAL.PCX", 1);
  const auto& dac = adapter().dac;
  EXPECT_EQ(dac[20 * 3], 63);
  EXPECT_EQ(dac[20 * 3 + 1], 32);
  EXPECT_EQ(dac[20 * 3 + 2], 0);
  for (size_t i = 0; i < 16; ++i)
    for (size_t c = 0; c < 3; ++c)
      EXPECT_EQ(dac[ega::EgaPaletteMap[i] * 3 + c], pic.palette[i * 3 + c] >> 2) << i;
}

TEST_F(Load, ARunFromPlaneThreeGoesOnInPlaneZeroOfTheNextLine) {
  Picture pic;
  pic.vres = 2;
  Bytes data;
  for (int p = 0; p < 3; ++p) data.insert(data.end(), {0xC0 + 40, 0x11, 0xC0 + 40, 0x11});
  data.insert(data.end(), {0xC0 + 40, 0x22, 0xC0 + 35, 0x22});  // plane 3 to column 75
  data.insert(data.end(), {0xC0 + 10, 0x33});                   // 5 + 5 bytes
  pcx16_test::write_file("RUN.PCX", pcx16_test::file_bytes(pic, data));
  ega::LoadPcx16("RUN.PCX", 0);
  EXPECT_EQ(plane_byte(0, 3, 74), 0x22);
  for (uint32_t off = 75; off < 80; ++off) EXPECT_EQ(plane_byte(0, 3, off), 0x33) << off;
  for (uint32_t off = 80; off < 85; ++off) EXPECT_EQ(plane_byte(0, 0, off), 0x33) << off;
  EXPECT_EQ(plane_byte(0, 0, 85), uint8_t(kUntouched));
  EXPECT_EQ(plane_byte(0, 1, 80), uint8_t(kUntouched));
  expect_rest();
}

TEST_F(Load, ARunOfCountZeroWritesNothing) {
  Picture pic;
  pic.vres = 1;
  pic.bytes_per_line = 2;
  pic.nplanes = 1;
  pcx16_test::write_file("ZERO.PCX", pcx16_test::file_bytes(pic, {0xC0, 0x77, 0x01, 0x02}));
  ega::LoadPcx16("ZERO.PCX", 0);
  EXPECT_EQ(plane_byte(0, 0, 0), 0x01);
  EXPECT_EQ(plane_byte(0, 0, 1), 0x02);
  EXPECT_EQ(plane_byte(0, 0, 2), uint8_t(kUntouched));
}

TEST_F(Load, TheHeaderLineCountEndsTheLoadWhateverTheWindowSays) {
  const pcx16_test::Planes planes = pcx16_test::sample_planes(480);
  Picture pic;
  pic.ymax = 479;  // a window 480 lines high, 350 scan lines in the header
  pcx16_test::write_file("TALL.PCX", pcx16_test::file_bytes(pic, pcx16_test::encode(planes, 480)));
  ega::LoadPcx16("TALL.PCX", 1);
  expect_page(1, planes, 350);
}

TEST_F(Load, OnlyTheFirst79CharactersOfTheNameCount) {
  const std::string name79 = std::string(75, 'N') + ".PCX";
  const std::string name90 = name79 + std::string(11, 'X');
  const pcx16_test::Planes planes = pcx16_test::sample_planes(4);
  Picture pic;
  pic.vres = 4;
  pcx16_test::write_file(name79, pcx16_test::file_bytes(pic, pcx16_test::encode(planes, 4)));
  ega::LoadPcx16(name90, 0);
  expect_page(0, planes, 4);

  const std::string missing = std::string(79, 'M') + std::string(11, 'Y');
  EXPECT_EQ(exit_code_of([&] { ega::LoadPcx16(missing, 0); }), 1);
  EXPECT_EQ(t_.m.output(), "File not found :" + std::string(79, 'M') + "\r\n");
  EXPECT_EQ(adapter().mode, pc::VideoMode::Text);
}

// The picture is opened for reading and writing, so a read-only one is not found.
TEST_F(Load, AReadOnlyPictureIsNotFound) {
  pcx16_test::write_file("RO.PCX", pcx16_test::file_bytes(Picture{}, {}));
  ::chmod("RO.PCX", 0444);
  EXPECT_EQ(exit_code_of([] { ega::LoadPcx16("RO.PCX", 1); }), 1);
  EXPECT_EQ(t_.m.output(), "File not found :RO.PCX\r\n");
}

// The buffer is the heap's largest block, which is never more than 65528 bytes; a
// count byte that ends it is read again at the start of the next buffer.
struct BufferCase {
  uint32_t heap_bytes;
  uint32_t buffer_bytes;
};

class Buffer : public Bgi, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(Buffer, ARunWhoseCountByteEndsTheBufferIsDecodedWhole) {
  const BufferCase c = GetParam();
  pc::MachineConfig s;
  s.heap_bytes = c.heap_bytes;
  TestMachine t(s);
  start();
  if (c.buffer_bytes < pc::kMaxBlockBytes) leave_largest_block(c.buffer_bytes);
  ASSERT_EQ(std::min(pc::maxavail(), pc::kMaxBlockBytes), c.buffer_bytes);
  const uint32_t heap_before = pc::maxavail();
  // Literal bytes up to the last byte of the first buffer, which is a count byte.
  const Bytes data = pcx16_test::encode_literal_then_runs(c.buffer_bytes - 1);
  ASSERT_GE(data[c.buffer_bytes - 1], 0xC0);
  pcx16_test::write_file("BIG.PCX", pcx16_test::file_bytes(Picture{}, data));
  ega::LoadPcx16("BIG.PCX", 0);
  const pcx16_test::Planes planes = pcx16_test::boundary_planes(c.buffer_bytes - 1);
  for (uint32_t off = 0; off < ega::PageBytes; ++off)
    for (int p = 0; p < 4; ++p)
      ASSERT_EQ(uint8_t(adapter().planes[off] >> (8 * p)), planes[size_t(p)][off])
          << "plane " << p << " offset " << off;
  EXPECT_EQ(pc::maxavail(), heap_before);
}

INSTANTIATE_TEST_SUITE_P(HeapSizes, Buffer,
                         ::testing::Values(BufferCase{560 * 1024, pc::kMaxBlockBytes},
                                           BufferCase{65536, pc::kMaxBlockBytes},
                                           BufferCase{40000, 20000}, BufferCase{40000, 8}));

// ---- damaged files ----

TEST_F(Load, AFileCutOffAfterACountByteEndsTheLoad) {
  const pcx16_test::Planes planes = pcx16_test::sample_planes(350);
  Bytes data = pcx16_test::encode(planes, 350);
  data.resize(data.size() / 2);
  while (data.back() < 0xC0) data.pop_back();  // the last byte a count byte
  pcx16_test::write_file("CUT.PCX", pcx16_test::file_bytes(Picture{}, data));
  for (uint32_t buffer : {pc::kMaxBlockBytes, 8u}) {
    TestMachine t;
    start();
    if (buffer < pc::kMaxBlockBytes) leave_largest_block(buffer);
    const uint32_t heap_before = pc::maxavail();
    ega::LoadPcx16("CUT.PCX", 0);
    EXPECT_EQ(pc::machine().adapter.seq[2], 0x0F) << buffer;
    EXPECT_EQ(pc::maxavail(), heap_before) << buffer;
    EXPECT_EQ(pc::machine().adapter.planes[27999], 0u) << "later lines keep their content";
    EXPECT_EQ(uint8_t(pc::machine().adapter.planes[0]), planes[0][0]);
  }
}

TEST_F(Load, AnEmptyOrShortFileDecodesNothing) {
  pcx16_test::write_file("EMPTY.PCX", {});
  pcx16_test::write_file("SHORT.PCX", Bytes(60, 0xFF));
  ega::LoadPcx16("EMPTY.PCX", 0);
  ega::LoadPcx16("SHORT.PCX", 0);
  expect_page(0, {}, 0);
  expect_rest();
  EXPECT_EQ(ega::pcx16().Header.NPlanes, 0) << "the rest of the header is cleared";
}

struct HeaderCase {
  uint8_t nplanes;
  uint16_t bytes_per_line;
  uint16_t vres;
  uint32_t rows;  // rows of the page that receive bytes
};

// Header values outside what a page holds decode and drop what lies outside it: no
// byte lands past column 80, past plane 3, past row 350 or on the other page.
TEST_F(Load, HeaderValuesNeverReachPastTheVisibleRowsOfThePage) {
  const HeaderCase cases[] = {{0, 80, 350, 0},     {4, 0, 350, 0},    {4, 80, 0, 0},
                              {5, 80, 350, 350},   {255, 80, 20, 20}, {4, 81, 350, 350},
                              {4, 200, 100, 100},  {4, 65535, 2, 2},  {4, 80, 351, 350},
                              {4, 80, 65535, 350}, {1, 80, 350, 350}, {3, 40, 350, 350}};
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.nplanes) << " planes, " << c.bytes_per_line
                                    << " bytes a line, " << c.vres << " lines");
    Picture pic;
    pic.nplanes = c.nplanes;
    pic.bytes_per_line = c.bytes_per_line;
    pic.vres = c.vres;
    // Every plane line holds its plane number in each byte, one byte a run item.
    const uint32_t lines = std::min<uint32_t>(c.vres, 400);
    Bytes data;
    for (uint32_t line = 0; line < lines && data.size() < 600000; ++line)
      for (uint32_t p = 0; p < c.nplanes; ++p)
        for (uint32_t left = c.bytes_per_line; left > 0;) {
          const uint8_t n = uint8_t(std::min<uint32_t>(left, 63));
          data.push_back(uint8_t(0xC0 + n));
          data.push_back(uint8_t(0x10 + p));
          left -= n;
        }
    pcx16_test::write_file("BAD.PCX", pcx16_test::file_bytes(pic, data));
    for (uint32_t& w : adapter().planes) w = kUntouched;
    ega::LoadPcx16("BAD.PCX", 1);
    expect_rest();
    const uint32_t columns = std::min<uint32_t>(c.bytes_per_line, 80);
    for (uint32_t off = 0; off < kPlaneWords; ++off) {
      ASSERT_EQ(word(0, off), kUntouched) << "page 0 offset " << off;
      const bool row_done = off / 80 < c.rows;
      for (int p = 0; p < 4; ++p) {
        const bool written = row_done && p < c.nplanes && off % 80 < columns;
        ASSERT_EQ(plane_byte(1, p, off), written ? uint8_t(0x10 + p) : uint8_t(kUntouched))
            << "plane " << p << " offset " << off;
      }
    }
  }
}

}  // namespace
