/*
 * Drives write_png and read_png through files in a temporary directory. Pictures that are written
 * must read back equal, and what either side refuses must arrive as a PngError whose text names
 * the reason. Two tests make their input by hand, one by patching the header of a written file and
 * one by assembling the chunks with zlib, so that the reader meets headers and packing the test
 * controls byte by byte.
 */
#include "common/png_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/temp_dir.h"

namespace pc {
namespace {

std::vector<Rgb8> palette(int colours) {
  std::vector<Rgb8> p;
  // Blue counts up, so entries stay different even where red wraps: entry 16 is {0, 239, 16},
  // since 16 * 16 is cut to a byte.
  for (int i = 0; i < colours; ++i) p.push_back({uint8_t(i * 16), uint8_t(255 - i), uint8_t(i)});
  return p;
}

// What the snapshots and the picture tools do not reach: the pHYs chunk and alpha read
// back, a side limit other than theirs, and the writer refusing sizes that do not add up.
TEST(PngCodec, RoundTripKeepsPixelsPaletteAlphaAndPhys) {
  test::TempDir dir;
  const PngPicture pictures[] = {
      {3, 2, {0, 1, 2, 2, 1, 0}, {{1, 2, 3}, {40, 50, 60}, {255, 0, 128}}, PngPhys{48, 35}},
      {2, 1, {9, 8, 7, 6, 5, 4}, {}, std::nullopt},
      {1, 1, {200, 100, 0}, {}, PngPhys{1, 2}},
      // Transparency: a palette's tRNS values, and an alpha byte per truecolour pixel.
      {2, 1, {1, 0}, {{1, 2, 3}, {4, 5, 6}}, std::nullopt, {0, 255}},
      {2, 1, {9, 8, 7, 6, 5, 4}, {}, std::nullopt, {0, 128}},
      // Fewer bits a pixel, rows that end inside a byte.
      {5,
       3,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15},
       palette(16),
       PngPhys{48, 35},
       {},
       4},
      {3, 2, {3, 2, 1, 0, 1, 3}, palette(4), std::nullopt, {}, 2},
      {9, 1, {1, 0, 1, 1, 0, 0, 0, 1, 1}, palette(2), std::nullopt, {}, 1},
  };
  for (const PngPicture& picture : pictures) {
    SCOPED_TRACE(picture.pixels.size());
    const std::string path = dir.file("codec.png");
    write_png(path, picture, IfWriteFails::keep_file);
    // The longest side above is 9, so a limit of 16 refuses none of them. indexed_only is off
    // because some of the pictures have no palette and hold three bytes a pixel.
    EXPECT_EQ(read_png(path, {.max_side = 16, .indexed_only = false}), picture);
  }
}

TEST(PngCodec, RefusesASideBeyondTheLimitFromTheHeader) {
  test::TempDir dir;
  const std::string path = dir.file("wide.png");
  write_png(path, {5, 1, {0, 0, 0, 0, 0}, {{0, 0, 0}}, std::nullopt}, IfWriteFails::keep_file);
  // A side equal to the limit is still read; the same file is refused below when the limit drops
  // to 4.
  EXPECT_EQ(read_png(path, {.max_side = 5, .indexed_only = true}).width, 5);
  try {
    read_png(path, {.max_side = 4, .indexed_only = true});
    ADD_FAILURE() << "read past the limit";
  } catch (const PngError& e) {
    EXPECT_EQ(e.cause, PngError::Cause::other);
    EXPECT_EQ(std::string(e.what()), path + ": Invalid IHDR data");
  }
}

TEST(PngCodec, AHeaderAskingForMorePixelsThanTheFileCanHoldIsRefusedFirst) {
  // A 2x2 picture whose header is rewritten to claim 16000x16000 truecolour pixels:
  // 768 MB that a 100-byte file cannot hold.
  test::TempDir dir;
  const std::string path = dir.file("claims.png");
  write_png(path, {2, 2, std::vector<uint8_t>(12, 7), {}, std::nullopt}, IfWriteFails::keep_file);
  std::string bytes;
  {
    // The block closes the reader before the same path is written again.
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Eight bytes of signature and four of chunk length come first, so the type stands at 12, the
  // width at 16, the height at 20 and the CRC at 29.
  ASSERT_EQ(bytes.substr(12, 4), "IHDR");
  for (size_t at : {16u, 20u}) {
    // Big-endian: 16000 is 0x3E80, so the four bytes become 0, 0, 0x3E, 0x80.
    bytes[at] = 0, bytes[at + 1] = 0, bytes[at + 2] = char(16000 >> 8),
    bytes[at + 3] = char(16000 & 0xFF);
  }
  // The CRC covers the type and the 13 data bytes, 17 in all. Left stale, it would be an error of
  // its own and could hide the one looked for here.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17);
  for (int i = 0; i < 4; ++i) bytes[29 + size_t(i)] = char(crc >> (24 - 8 * i));
  std::ofstream(path, std::ios::binary) << bytes;
  try {
    // The limit lies above 16000, so the refusal has to come from the pixel count and not from a
    // side.
    read_png(path, {.max_side = 16384, .indexed_only = false});
    ADD_FAILURE() << "a damaged header was read";
  } catch (const PngError& e) {
    EXPECT_NE(std::string(e.what()).find("more than the file can hold"), std::string::npos)
        << e.what();
  }
}

// A screenshot of a blank screen, as ImageMagick writes it: 1-bit grey, a few hundred
// bytes for 1280x1024 pixels, which widen 32 times to the four bytes a pixel is read as.
TEST(PngCodec, ReadsAOneBitGreyPictureThatPacksFarBelowItsPixels) {
  test::TempDir dir;
  const uint32_t width = 1280, height = 1024;
  // Each row is a filter byte of 0 and 160 bytes of pixels, 161 * 1024 = 164864 bytes in all; zero
  // bits are black.
  std::string rows(height * (1 + width / 8), '\0');
  uLongf packed_size = compressBound(uLong(rows.size()));
  std::string packed(packed_size, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                      reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()), 9),
            Z_OK);
  // compress2 has replaced the bound in packed_size with the length really used; the rest of the
  // buffer must not get into the chunk.
  packed.resize(packed_size);
  const auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  const auto chunk = [&](const std::string& type, const std::string& data) {
    const std::string body = type + data;
    return be32(uint32_t(data.size())) + body +
           be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  };
  // After the sides come bit depth 1, colour type 0 (grey), and zeros for compression, filter and
  // interlace.
  const std::string ihdr = be32(width) + be32(height) + std::string{1, 0, 0, 0, 0};
  const std::string path = dir.file("blank.png");
  std::ofstream(path, std::ios::binary)
      << "\x89PNG\r\n\x1a\n" + chunk("IHDR", ihdr) + chunk("IDAT", packed) + chunk("IEND", "");
  // Guards the premise: under 1 KB on disk must stand for the 3932160 bytes of pixels expected
  // below.
  ASSERT_LT(std::filesystem::file_size(path), 1024u);
  const PngPicture picture = read_png(path, {.max_side = 16384, .indexed_only = false});
  EXPECT_EQ(picture.width, int(width));
  EXPECT_EQ(picture.height, int(height));
  ASSERT_EQ(picture.pixels.size(), size_t(width) * height * 3);
  EXPECT_EQ(std::count(picture.pixels.begin(), picture.pixels.end(), 0),
            std::ptrdiff_t(picture.pixels.size()));
}

TEST(PngCodec, RefusesToWriteAPictureWhoseSizesDoNotAddUp) {
  test::TempDir dir;
  const std::string path = dir.file("bad.png");
  struct Case {
    PngPicture picture;
    const char* fault;
  };
  // The texts say which sum fails: a 3x2 indexed picture needs 6 bytes and gets 5, and a 2x1 one
  // with a palette needs 2 and gets the 6 of a truecolour picture.
  const Case cases[] = {
      {{3, 2, {0, 0, 0, 0, 0}, {{0, 0, 0}}, std::nullopt}, "a 3x2 picture from 5 bytes"},
      {{2, 1, {0, 0, 0, 0, 0, 0}, {{0, 0, 0}}, std::nullopt}, "a 2x1 picture from 6 bytes"},
      {{0, 1, {}, {}, std::nullopt}, "a 0x1 picture"},
      {{1, 1, {0}, std::vector<Rgb8>(257), std::nullopt}, "a palette of 257 colours"},
      {{1, 1, {0}, {{0, 0, 0}}, std::nullopt, {0, 0}}, "a 1x1 picture with 2 alpha values"},
      {{1, 1, {0}, palette(2), std::nullopt, {}, 3}, "a picture of 3 bits a pixel"},
      {{1, 1, {0}, palette(17), std::nullopt, {}, 4}, "a palette of 17 colours in 4 bits"},
      {{2, 1, {3, 16}, palette(16), std::nullopt, {}, 4},
       "a picture of 4 bits a pixel with index 16"},
  };
  for (const Case& c : cases) {
    try {
      write_png(path, c.picture, IfWriteFails::remove_file);
      ADD_FAILURE() << c.fault;
    } catch (const PngError& e) {
      EXPECT_EQ(std::string(e.what()), path + ": cannot write a PNG of " + c.fault);
    }
    // The cases share one path, so a file left behind by one refusal would show here.
    EXPECT_FALSE(std::filesystem::exists(path)) << c.fault;
  }
}

}  // namespace
}  // namespace pc
