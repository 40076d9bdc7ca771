/*
 * Decodes small PCX files made for each case and compares video memory or a VBlock byte for byte
 * with pixels computed here. picture_of encodes the pixels, file writes the picture to disk, and
 * load runs the demonstration's decoder while checking that heap and file handles come back.
 * Memory is filled with kUntouched beforehand, so writes outside the picture show as well as
 * missing ones. The last tests turn to colour 0 and the palette, where the cutter's routines and
 * the demonstration's differ.
 */
#include "vga/pcx256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>

#include "cutters/framecut256/mode13h.h"
#include "cutters/framecut256/pcx256_cutter.h"
#include "tests/vga/pcx_files.h"
#include "tests/vga/screen_fixture.h"
#include "vga/pcx256_reader.h"
#include "vga/screen256.h"

namespace {

using pcx_test::Bytes;
using pcx_test::Picture;

constexpr uint8_t kUntouched = 0xEE;

struct Decoder : ::testing::Test, vga_test::Screen {
  // Fills the whole 64 KB, not just the 64000 bytes of the screen, so that a decoder running on
  // past row 199 is caught.
  Decoder() { std::fill_n(video(), 65536, kUntouched); }
  std::string file(const Picture& p, const std::string& name = "pic.pcx") {
    return Screen::file(name, pcx_test::file_bytes(p));
  }
  // The demonstration's decoder, checking that it gives back its buffer and file.
  void load(const std::string& path) {
    const uint32_t heap = pc::memavail();
    vga::LoadPcx256(path);
    EXPECT_EQ(pc::memavail(), heap);
    // DOS gives a program handles 0 to 4 already open, so a file the decoder opens gets 5 or
    // higher.
    for (size_t h = 5; h < m().dos.files.size(); ++h)
      EXPECT_FALSE(m().dos.files[h]) << "handle " << h << " left open";
  }
  Bytes screen() { return screen_bytes(); }
};

// Adding the row number to a sequence that repeats every 191 pixels makes rows differ, so a
// misplaced row shows: pixel 320 is 2240 % 191 + 1 = 140. Sums past 255 wrap in the cast.
Bytes pattern(size_t n, int mod = 191) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 % mod + i / 320);
  return b;
}

// The height comes from the pixel count, so `pixels` should hold whole rows; the division drops a
// remainder.
Picture picture_of(const Bytes& pixels, uint16_t bytes_per_line = 320) {
  Picture p;
  p.bytes_per_line = bytes_per_line;
  p.vres = uint16_t(pixels.size() / bytes_per_line);
  p.data = pcx_test::encode(pixels, bytes_per_line);
  p.palette = pcx_test::test_palette();
  return p;
}

TEST_F(Decoder, AFullPictureFillsTheScreenExactlyAndStopsBeforeThePalette) {
  const Bytes pixels = pattern(64000);
  const std::string path = file(picture_of(pixels));
  load(path);
  EXPECT_EQ(screen(), pixels);
  EXPECT_TRUE(
      std::all_of(video() + 64000, video() + 65536, [](uint8_t v) { return v == kUntouched; }));

  // Into a block with rows to spare: the palette after row 200 is not decoded into them.
  uint8_t b;
  vga::NewVBlock(b, 320, 202);
  pc::fill_far(vga::vblock(b).Data, 64640, kUntouched);
  vga::SetTarget(b);
  load(path);
  // 64640 is below 65536, so the 16-bit index reaches the end without wrapping.
  for (uint16_t i = 0; i < 64640; ++i)
    ASSERT_EQ(pc::peekb(vga::vblock(b).Data + i), i < 64000 ? pixels[i] : kUntouched) << i;
}

TEST_F(Decoder, RowsFollowHResNotTheTargetsWidth) {
  const Bytes pixels = pattern(64000);
  for (uint16_t hres : {640, 300}) {
    std::fill_n(video(), 65536, kUntouched);
    Picture p = picture_of(pixels);
    p.hres = hres;
    load(file(p));
    // Later rows overwrite earlier ones where they overlap; rows past the screen's
    // memory are not written.
    Bytes want(65536, kUntouched);
    // With HRes 640, rows from 100 on start at 64000 or beyond and are dropped. With 300, each row
    // covers the last 20 pixels of the one before; this loop runs in file order so that the later
    // row wins here too.
    for (size_t r = 0; r < 200; ++r)
      for (size_t c = 0; c < 320; ++c)
        if (r * hres + c < 64000) want[r * hres + c] = pixels[r * 320 + c];
    EXPECT_EQ(Bytes(video(), video() + 65536), want) << "HRes " << hres;
  }
}

TEST_F(Decoder, ARunAcrossALineEndGoesOnAtTheNextRow) {
  Picture p;
  p.vres = 2;
  p.data.assign(315, 1);                   // columns 0..314 of row 0
  p.data.insert(p.data.end(), {0xCA, 7});  // ten pixels of colour 7 from column 315
  load(file(p));
  for (int x = 0; x < 320; ++x) EXPECT_EQ(video()[x], x < 315 ? 1 : 7) << x;
  // Ten pixels from column 315 leave five for row 1. The data ends there, so column 5 onwards
  // keeps its fill.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(video()[320 + x], x < 5 ? 7 : kUntouched) << x;
}

TEST_F(Decoder, ACountByteEndingALoadGivesTheSamePicture) {
  // Pixel i has value p(i) except pixels 9999..10003, a run of five 33h. In file A
  // that run's count byte is the 10000th byte of the first load; in file B it is
  // the first byte of the second.
  Bytes pixels(64000);
  // Values from 1 to 180 stay below C0h and can stand in the data as themselves, one byte a pixel,
  // which makes load positions easy to count.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % 180 + 1);
  std::fill_n(pixels.begin() + 9999, 5, 0x33);
  Picture a, b;
  for (size_t i = 0; i < 9999; ++i) a.data.push_back(pixels[i]);
  for (size_t i = 0; i < 9998; ++i) b.data.push_back(pixels[i]);
  // A run of one spends two bytes on one pixel: 9998 + 2 = 10000, one more than in file A for the
  // same pixels, which pushes the next count byte into the second load.
  b.data.insert(b.data.end(), {0xC1, pixels[9998]});
  ASSERT_EQ(a.data.size(), 9999u);
  ASSERT_EQ(b.data.size(), 10000u);
  for (Picture* p : {&a, &b}) {
    p->data.insert(p->data.end(), {0xC5, 0x33});
    p->data.insert(p->data.end(), pixels.begin() + 10004, pixels.end());
  }
  load(file(a, "a.pcx"));
  EXPECT_EQ(screen(), pixels);
  // Colour 0 does not occur in `pixels`, so what file A left cannot pass for file B's picture.
  std::fill_n(video(), 64000, 0);
  load(file(b, "b.pcx"));
  EXPECT_EQ(screen(), pixels);
}

TEST_F(Decoder, C0hPairsWriteNothing) {
  Picture p;
  p.vres = 1;
  // C0h is a run of zero: its colour byte is read and dropped. What remains is 3, then 4 twice,
  // then 317 nines, 320 pixels in all; taking 55h or 66h for a pixel would shift the rest.
  p.data = {0xC0, 0x55, 3, 0xC0, 0x66, 0xC2, 4};
  p.data.insert(p.data.end(), 317, 9);
  load(file(p));
  EXPECT_EQ(video()[0], 3);
  EXPECT_EQ(video()[1], 4);
  EXPECT_EQ(video()[2], 4);
  EXPECT_EQ(std::count(video(), video() + 320, 9), 317);
  EXPECT_EQ(video()[320], kUntouched);
}

TEST_F(Decoder, AFileEndingWithACountByteStopsThere) {
  // Inside a short load, and as the last byte of a full load that ends the file.
  for (size_t literals : {100, 9999}) {
    std::fill_n(video(), 65536, kUntouched);
    Picture p;
    p.data.assign(literals, 5);
    // C9h asks for nine pixels whose colour is missing. After 9999 literals it is byte 10000, so a
    // decoder that goes back to it for the next load finds nothing behind it and must stop, not
    // try again.
    p.data.push_back(0xC9);
    load(file(p));
    EXPECT_EQ(std::count(video(), video() + 65536, 5), std::ptrdiff_t(literals)) << literals;
    EXPECT_EQ(std::count(video(), video() + 65536, kUntouched), std::ptrdiff_t(65536 - literals));
  }
}

TEST_F(Decoder, AFileEndingEarlyLeavesTheOtherRowsAlone) {
  Picture p = picture_of(pattern(3200));
  p.vres = 200;
  // The header promises 200 rows, so palette bytes in the file would be decoded as row 10 and on.
  p.palette.reset();
  load(file(p));
  EXPECT_EQ(Bytes(video(), video() + 3200), pattern(3200));
  EXPECT_TRUE(
      std::all_of(video() + 3200, video() + 65536, [](uint8_t v) { return v == kUntouched; }));
}

TEST_F(Decoder, APictureLargerThanTheTargetIsClippedToIt) {
  // A 16x6 picture into a 10x4 block between two others: rows 4 and 5 and columns
  // 10 to 15 stay outside, and so do the neighbours' bytes.
  uint8_t before, canvas, after;
  vga::NewVBlock(before, 8, 1);
  vga::NewVBlock(canvas, 10, 4);
  vga::NewVBlock(after, 64, 1);
  for (uint8_t b : {before, canvas, after})
    pc::fill_far(vga::vblock(b).Data, uint16_t(vga::vblock(b).Width * vga::vblock(b).Height),
                 kUntouched);
  Bytes pixels(16 * 6);
  std::iota(pixels.begin(), pixels.end(), uint8_t(1));
  Picture p = picture_of(pixels, 16);
  // Rows lie 10 bytes apart but have 16 coded pixels. Unclipped, columns 10 to 15 of row 3 would
  // land in bytes 40 to 45, past the block; in earlier rows the next row would hide the fault.
  p.hres = 10;
  vga::SetTarget(canvas);
  load(file(p));
  for (uint16_t i = 0; i < 40; ++i) {
    const int x = i % 10, y = i / 10;
    EXPECT_EQ(pc::peekb(vga::vblock(canvas).Data + i), pixels[size_t(y * 16 + x)]) << x << "," << y;
  }
  for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(pc::peekb(vga::vblock(before).Data + i), kUntouched);
  for (uint16_t i = 0; i < 64; ++i) EXPECT_EQ(pc::peekb(vga::vblock(after).Data + i), kUntouched);
}

TEST_F(Decoder, HResPastTheTargetsMemoryIsClipped) {
  Picture p = picture_of(pattern(64000));
  p.hres = 0xFFFF;  // the 16-bit row address wraps back into the screen
  load(file(p));
  Bytes want(65536, kUntouched);
  // Row 1 would start at 65535, and after a wrap its second pixel would overwrite pixel 0. Row 0
  // alone is expected.
  std::copy_n(pattern(320).begin(), 320, want.begin());
  EXPECT_EQ(Bytes(video(), video() + 65536), want);
}

TEST_F(Decoder, PlaneLinesOfARowOverwriteEachOther) {
  Picture p;
  p.vres = 2;
  p.nplanes = 3;
  p.bytes_per_line = 4;
  // Two rows of three plane lines, four bytes each. The lines of a row go to the same place, so
  // the last one stays: 3 in row 0, 6 in row 1.
  p.data = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6};
  load(file(p));
  EXPECT_EQ(Bytes(video(), video() + 4), (Bytes{3, 3, 3, 3}));
  EXPECT_EQ(Bytes(video() + 320, video() + 324), (Bytes{6, 6, 6, 6}));
  EXPECT_EQ(video()[4], kUntouched);
}

TEST_F(Decoder, NonsensicalHeadersDecodeNothing) {
  struct Case {
    uint8_t nplanes;
    uint16_t bytes_per_line, vres;
  };
  for (const Case& c : {Case{0, 320, 200}, Case{1, 0, 200}, Case{1, 320, 0}, Case{0, 0, 0}}) {
    // The data is a complete picture, so it is the header fields that must keep the decoder from
    // writing.
    Picture p = picture_of(pattern(64000));
    p.nplanes = c.nplanes;
    p.bytes_per_line = c.bytes_per_line;
    p.vres = c.vres;
    load(file(p));
    EXPECT_TRUE(std::all_of(video(), video() + 65536, [](uint8_t v) { return v == kUntouched; }))
        << int(c.nplanes) << " " << c.bytes_per_line << " " << c.vres;
  }
}

TEST_F(Decoder, EmptyShortAndMissingFilesDecodeNothing) {
  pcx_test::write_file(dir.file("empty.pcx"), {});
  Bytes header = pcx_test::file_bytes(picture_of(pattern(320)));
  // A PCX header has 128 bytes, so this file ends in the middle of it.
  header.resize(70);
  pcx_test::write_file(dir.file("short.pcx"), header);
  for (const char* name : {"empty.pcx", "short.pcx", "missing.pcx"}) {
    load(dir.file(name));
    EXPECT_TRUE(std::all_of(video(), video() + 65536, [](uint8_t v) { return v == kUntouched; }))
        << name;
  }
}

TEST_F(Decoder, OnlyTheCuttersVariantSkipsColourZero) {
  Bytes pixels(640);
  // Two pixels in three are 0. The demonstration writes them; the cutter leaves what lies beneath,
  // here kUntouched.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 3 ? 0 : uint8_t(i % 50 + 1);
  const std::string path = file(picture_of(pixels));
  vga::LoadPcx256(path);
  EXPECT_EQ(Bytes(video(), video() + 640), pixels);

  std::fill_n(video(), 65536, kUntouched);
  framecut256::LoadPcx256(path);
  for (size_t i = 0; i < pixels.size(); ++i)
    ASSERT_EQ(video()[i], pixels[i] ? pixels[i] : kUntouched) << i;
  EXPECT_EQ(video()[640], kUntouched);
}

TEST_F(Decoder, ScalePalette256ShiftsEveryByteRightByTwo) {
  auto& palette = vga::screen256().ScreenPalette;
  palette.fill(0);
  palette[0] = 0xFF;
  palette[1] = 0x80;
  palette[2] = 0x03;
  palette[767] = 0xFC;
  // The VGA's DAC takes 6 bits a component, so 255 becomes 63. The low bits are dropped, not
  // rounded, which turns 3 into 0.
  vga::ScalePalette256();
  EXPECT_EQ(palette[0], 0x3F);
  EXPECT_EQ(palette[1], 0x20);
  EXPECT_EQ(palette[2], 0x00);
  EXPECT_EQ(palette[767], 0x3F);
}

TEST_F(Decoder, LoadPalette256ReadsTheEndOfTheFile) {
  Picture p = picture_of(pattern(640));
  p.marker = 0;  // not examined
  const std::string path = file(p);
  // Both loaders store the file's 8-bit components already scaled to 6 bits.
  vga::Palette256 want;
  for (size_t i = 0; i < 768; ++i) want[i] = uint8_t((*p.palette)[i] >> 2);

  const auto dac = m().adapter.dac;
  vga::LoadPalette256(path);
  EXPECT_EQ(vga::screen256().ScreenPalette, want);
  EXPECT_EQ(m().adapter.dac, dac);  // the demonstration shows it through Screen256

  framecut256::LoadPalette256(path);
  EXPECT_EQ(framecut256::mode13h().ScreenPalette, want);
  EXPECT_EQ(m().adapter.dac, want);  // the cutter loads the DAC itself
}

TEST_F(Decoder, AFileWithoutRoomForAPaletteLeavesItAsItWas) {
  Picture p;
  p.vres = 1;
  // 128 bytes of header and 640 of data are exactly the size of a palette, so comparing the length
  // with 768 alone would let the header be taken for colours.
  p.data.assign(640, 1);  // 768 bytes in all
  const std::string path = file(p);
  // One comparison after the loads is enough, as a change made by any of them shows against an
  // even fill.
  vga::screen256().ScreenPalette.fill(0x2A);
  framecut256::mode13h().ScreenPalette.fill(0x2A);
  const auto dac = m().adapter.dac;
  vga::LoadPalette256(path);
  vga::LoadPalette256(dir.file("missing.pcx"));
  framecut256::LoadPalette256(path);
  EXPECT_TRUE(std::all_of(vga::screen256().ScreenPalette.begin(),
                          vga::screen256().ScreenPalette.end(),
                          [](uint8_t v) { return v == 0x2A; }));
  EXPECT_TRUE(std::all_of(framecut256::mode13h().ScreenPalette.begin(),
                          framecut256::mode13h().ScreenPalette.end(),
                          [](uint8_t v) { return v == 0x2A; }));
  EXPECT_EQ(m().adapter.dac, dac);
}

}  // namespace
