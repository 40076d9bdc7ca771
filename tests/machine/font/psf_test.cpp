/*
 * Builds small PSF1 and PSF2 fonts in memory and checks what parse_psf makes of them: the
 * dimensions, the glyph bytes and the map from characters to glyph numbers. The builders produce a
 * valid file by default, and the tests spoil one by changing a header field, replacing the table
 * or cutting the bytes short. Malformed input has to end in PsfError, while asking a parsed font
 * for a glyph it does not have is std::out_of_range.
 */
#include "machine/font/psf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc {
namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, so 0x416 is stored as 16 04.
void put16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// 256 glyphs two rows high, glyph i filled with i; glyph 1 shows 'A' and 'Ж' and, as a
// sequence only, 'E' with a diaeresis; glyph 2 shows 'A' too and 'B'.
Bytes psf1_font(uint8_t mode = 0x02) {
  Bytes b = {0x36, 0x04, mode, 2};
  for (unsigned g = 0; g < 256; ++g) b.insert(b.end(), 2, uint8_t(g));
  for (unsigned g = 0; g < 256; ++g) {
    if (g == 1) {
      // 0xFFFE starts a sequence, so 'E' and U+0308 after it must not enter the map as characters
      // of their own.
      for (uint16_t u : {0x41, 0x416, 0xFFFE, 0x45, 0x308}) put16(b, u);
    } else if (g == 2) {
      for (uint16_t u : {0x41, 0x42}) put16(b, u);
    }
    // Glyphs without characters get their end mark too: an entry belongs to a glyph by its
    // position in the table alone.
    put16(b, 0xFFFF);
  }
  return b;
}

// The header fields after the magic and the version, with defaults that describe the body
// psf2_font writes. A row of 10 pixels takes 2 bytes, so 3 rows make the 6 bytes per glyph. The
// members stay in file order.
struct Psf2Header {
  uint32_t header_bytes = 32;
  uint32_t flags = 1;
  uint32_t glyph_count = 3;
  uint32_t bytes_per_glyph = 6;
  uint32_t height = 3;
  uint32_t width = 10;
};

// In the table of psf2_font, glyph 0 shows 'Ж', glyph 1 'A' and, as a sequence only, 'E'
// with a diaeresis, glyph 2 '╬' and 'A'.
constexpr std::string_view kPsf2Table =
    "Ж\xFF"
    "A\xFE"
    "E\xCC\x88\xFF"
    "╬A\xFF";

// 3 glyphs 10 pixels wide (two bytes a row) and 3 high, filled with 0, 1, ... 17.
Bytes psf2_font(const Psf2Header& h = {}, std::string_view table = kPsf2Table) {
  Bytes b = {0x72, 0xB5, 0x4A, 0x86};
  for (uint32_t v :
       {0u, h.header_bytes, h.flags, h.glyph_count, h.bytes_per_glyph, h.height, h.width})
    put32(b, v);
  // These 18 bytes do not follow the header, so a test can announce sizes that the body
  // contradicts.
  for (unsigned i = 0; i < 18; ++i) b.push_back(uint8_t(i));
  b.insert(b.end(), table.begin(), table.end());
  return b;
}

TEST(Psf, ReadsPsf1WithItsUnicodeTable) {
  const PsfFont font = parse_psf(psf1_font());
  EXPECT_EQ(font.width, 8u);
  EXPECT_EQ(font.height, 2u);
  EXPECT_EQ(font.glyph_count, 256u);
  // Glyphs 1 and 2 both list 'A', and the first one keeps it.
  const std::unordered_map<char32_t, uint32_t> expected = {{U'A', 1}, {U'Ж', 1}, {U'B', 2}};
  EXPECT_EQ(font.glyphs, expected);
  const auto g = font.glyph(200);
  EXPECT_EQ(Bytes(g.begin(), g.end()), Bytes({200, 200}));
  EXPECT_THROW(font.glyph(256), std::out_of_range);
}

TEST(Psf, ReadsPsf2WithItsUnicodeTable) {
  const PsfFont font = parse_psf(psf2_font());
  EXPECT_EQ(font.width, 10u);
  EXPECT_EQ(font.height, 3u);
  EXPECT_EQ(font.bytes_per_row, 2u);
  const std::unordered_map<char32_t, uint32_t> expected = {{U'Ж', 0}, {U'A', 1}, {U'╬', 2}};
  EXPECT_EQ(font.glyphs, expected);
  const auto g = font.glyph(2);
  EXPECT_EQ(Bytes(g.begin(), g.end()), Bytes({12, 13, 14, 15, 16, 17}));
}

TEST(Psf, FontsWithoutTableHaveNoCharacters) {
  // The table bytes are still in the file; the cleared flag alone makes the parser leave them
  // unread.
  EXPECT_TRUE(parse_psf(psf1_font(0x00)).glyphs.empty());
  EXPECT_TRUE(parse_psf(psf2_font({.flags = 0})).glyphs.empty());
}

TEST(Psf, MalformedFilesAreRejected) {
  // The cuts are measured from the layout: PSF1 glyphs end at 4 + 512 = 516 and PSF2 glyphs at 32
  // + 18 = 50. Some sizes are chosen to overflow: a header of 0xFFFFFFF0 bytes plus 18 glyph bytes
  // is 2 in 32-bit arithmetic, which would seem to fit.
  const Bytes psf1 = psf1_font();
  const Bytes psf2 = psf2_font();
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"unknown magic", {0x37, 0x04, 0x00, 0x08}},
      {"PSF1 header cut", Bytes(psf1.begin(), psf1.begin() + 3)},
      {"PSF1 glyphs cut", Bytes(psf1.begin(), psf1.begin() + 300)},
      {"PSF1 height 0", Bytes({0x36, 0x04, 0x00, 0x00})},
      {"PSF1 512 glyphs announced", psf1_font(0x03)},
      {"PSF1 table cut", Bytes(psf1.begin(), psf1.end() - 1)},
      {"PSF2 header cut", Bytes(psf2.begin(), psf2.begin() + 31)},
      {"PSF2 header size below 32", psf2_font({.header_bytes = 16})},
      {"PSF2 header size beyond the file", psf2_font({.header_bytes = 0xFFFFFFF0})},
      {"PSF2 no glyphs", psf2_font({.glyph_count = 0})},
      {"PSF2 huge glyph count", psf2_font({.glyph_count = 0xFFFFFFFF})},
      {"PSF2 width 0", psf2_font({.width = 0})},
      {"PSF2 huge height", psf2_font({.height = 0x80000000})},
      {"PSF2 bytes per glyph do not match", psf2_font({.bytes_per_glyph = 5})},
      {"PSF2 glyphs cut", Bytes(psf2.begin(), psf2.begin() + 40)},
      {"PSF2 table cut", Bytes(psf2.begin(), psf2.end() - 1)},
      {"PSF2 bad UTF-8 in the table", psf2_font({}, "\xC0\x96\xFF\xFF\xFF")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(parse_psf(c.file), PsfError);
  }
}

}  // namespace
}  // namespace pc
