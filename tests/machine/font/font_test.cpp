#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>

#include "machine/cp866.h"

namespace pc {
namespace {

using Glyph = std::array<uint8_t, 8>;

const Glyph& glyph_of(char32_t u) {
  return font8x8[*unicode_to_cp866(u)];
}

bool blank(const Glyph& g) {
  return std::all_of(g.begin(), g.end(), [](uint8_t row) { return row == 0; });
}

// The glyph reflected within its leftmost `width` columns.
Glyph mirrored(Glyph g, int width = 8) {
  for (uint8_t& row : g) {
    uint8_t m = 0;
    for (int x = 0; x < width; ++x)
      if (row & (0x80 >> x)) m |= uint8_t(0x80 >> (width - 1 - x));
    row = m;
  }
  return g;
}

TEST(Font8x8, BlankOnlyForNulSpaceAndNoBreakSpace) {
  EXPECT_TRUE(blank(font8x8[0x00]));
  EXPECT_TRUE(blank(font8x8[0x20]));
  EXPECT_TRUE(blank(font8x8[0xFF]));
  std::set<Glyph> seen;
  for (unsigned c = 0x01; c < 0xFF; ++c) {
    if (c == 0x20) continue;
    SCOPED_TRACE(c);
    EXPECT_FALSE(blank(font8x8[c]));
    EXPECT_TRUE(seen.insert(font8x8[c]).second) << "glyph shared with another character";
  }
}

TEST(Font8x8, RowZeroIsTheTopAndBitSevenTheLeft) {
  EXPECT_EQ(glyph_of(U'█'), Glyph({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(glyph_of(U'▀'), Glyph({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(glyph_of(U'▄'), Glyph({0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(glyph_of(U'▌'), Glyph({0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}));
  EXPECT_EQ(glyph_of(U'▐'), Glyph({0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}));
  EXPECT_EQ(mirrored(glyph_of(U'┐')), glyph_of(U'┌'));
}

TEST(Font8x8, LettersLookLikeThemselves) {
  // 'A': an apex narrower than the crossbar, two legs apart at the bottom.
  const Glyph& a = glyph_of(U'A');
  EXPECT_LT(std::popcount(a[0]), std::popcount(a[3]));
  EXPECT_TRUE((a[5] & 0xC0) && (a[5] & 0x06) && !(a[5] & 0x38));
  // 'Т': a wide bar over a narrow stem.
  const Glyph& te = glyph_of(U'Т');
  EXPECT_GE(std::popcount(te[0]), 6);
  for (int row = 2; row < 7; ++row) EXPECT_LE(std::popcount(te[size_t(row)]), 2);
  // 'Г': a bar, and below it pixels in the left half only.
  const Glyph& ge = glyph_of(U'Г');
  EXPECT_GE(std::popcount(ge[0]), 5);
  for (int row = 1; row < 8; ++row) EXPECT_EQ(ge[size_t(row)] & 0x0F, 0);
  EXPECT_NE(glyph_of(U'Ж'), glyph_of(U'Х'));
  EXPECT_NE(glyph_of(U'ж'), glyph_of(U'Ж'));
}

TEST(Font8x8, SymbolsOfTheControlCodes) {
  // The pointers at 10h and 11h come from triangles of the same shape in the console font.
  // Both pairs are drawn in the seven columns left of the gap between characters.
  EXPECT_EQ(mirrored(font8x8[0x10], 7), font8x8[0x11]);
  EXPECT_EQ(mirrored(font8x8[0x1A], 7), font8x8[0x1B]);
}

}  // namespace
}  // namespace pc
