/*
 * Checks the two sprite record formats, planar with a mask and one byte per pixel. Sprites are
 * encoded one by one, the records are joined into one buffer, and the parser has to split them
 * again by the lengths they carry. Exact sizes and head bytes are compared as well, and records
 * whose length, size and data disagree must raise FormatError.
 */
#include "tools/pcxfile/sprite_file.h"

#include <gtest/gtest.h>

namespace pcxfile {
namespace {

// Colour and opacity follow different patterns, so a reader that mixes up the two is caught. One
// pixel in three along each row is transparent, starting with (0, 0).
Sprite checker(int w, int h, int colours) {
  Sprite s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.set(x, y, uint8_t((x + 3 * y) % colours), (x + y) % 3 != 0);
  return s;
}

TEST(PlanarSprite, RecordLayout) {
  // 16 x 9: N = 2, Lth = 5 * 2 * 9 + 4 = 94. The leftmost pixel of colour 9 (1001b)
  // sets bit 7 in the mask and in planes 0 and 3 only.
  Sprite s(16, 9);
  s.set(0, 0, 9, true);
  const std::vector<uint8_t> r = encode_planar_sprite(s);
  ASSERT_EQ(r.size(), 94u);
  // The length is stored low byte first and counts the whole record, its own four-byte head
  // included.
  EXPECT_EQ(r[0] | r[1] << 8, 94);
  EXPECT_EQ(r[2], 2);
  EXPECT_EQ(r[3], 9);
  // The first five bytes after the head belong to one group of 8 pixels: mask, then planes 0 to 3.
  // Were the row's masks stored together, the second byte would be 0.
  EXPECT_EQ(std::vector<uint8_t>(r.begin() + 4, r.begin() + 9),
            (std::vector<uint8_t>{0x80, 0x80, 0x00, 0x00, 0x80}));
}

TEST(PlanarSprite, JoinedSetRoundTrip) {
  // A width of 10 takes two groups; the 6 pixels past it come back transparent.
  const Sprite sprites[] = {checker(10, 4, 16), checker(16, 16, 16), Sprite(0, 0)};
  std::vector<uint8_t> file;
  for (const Sprite& s : sprites) {
    const std::vector<uint8_t> r = encode_planar_sprite(s);
    file.insert(file.end(), r.begin(), r.end());
  }
  const std::vector<Sprite> back = parse_planar_sprites(file);
  ASSERT_EQ(back.size(), 3u);
  // The record stores the width in groups of 8, so 10 cannot be told from 16 on reading.
  EXPECT_EQ(back[0].width, 16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(back[0].drawn(x, y), x < 10 && sprites[0].drawn(x, y)) << x << "," << y;
      EXPECT_EQ(back[0].colour(x, y), x < 10 ? sprites[0].colour(x, y) : 0);
    }
  EXPECT_EQ(back[1].colours, sprites[1].colours);
  EXPECT_EQ(back[1].opaque, sprites[1].opaque);
  EXPECT_EQ(back[2].width, 0);
}

TEST(BppSprite, JoinedSetRoundTrip) {
  const Sprite a = checker(7, 3, 256), b = checker(1, 20, 200);
  std::vector<uint8_t> file = encode_bpp_sprite(a);
  ASSERT_EQ(file.size(), 6u + 21u);
  // Unlike the planar length, this one leaves out its own two bytes: 6 + 21 - 2 = 25.
  EXPECT_EQ(file[0] | file[1] << 8, 25);
  const std::vector<uint8_t> rb = encode_bpp_sprite(b);
  file.insert(file.end(), rb.begin(), rb.end());
  const std::vector<Sprite> back = parse_bpp_sprites(file);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].colours, a.colours);
  EXPECT_EQ(back[1].colours, b.colours);
  // This format has no mask. Colour 0 means transparent, so the opacity given to checker() is lost
  // and is rebuilt from the colours.
  for (size_t i = 0; i < b.colours.size(); ++i) EXPECT_EQ(back[1].opaque[i], b.colours[i] != 0);
}

TEST(SpriteFiles, DamagedRecordsFailWithAMessage) {
  const std::vector<uint8_t> planar = encode_planar_sprite(checker(8, 2, 16));  // 14 bytes
  const std::vector<uint8_t> bpp = encode_bpp_sprite(checker(3, 2, 256));       // 12 bytes
  auto joined = [](std::vector<uint8_t> a, std::initializer_list<uint8_t> tail) {
    a.insert(a.end(), tail);
    return a;
  };
  auto patched = [](std::vector<uint8_t> a, size_t at, uint8_t v) {
    a[at] = v;
    return a;
  };
  struct Case {
    SpriteFormat format;
    std::vector<uint8_t> file;
  };
  // Changing N to 3 asks for 5 * 3 * 2 + 4 = 34 bytes in a record of 14. A length of 32768 is one
  // past the largest signed 16-bit value. In the other format, a height of 3 needs a length word
  // of 3 * 3 + 4 = 13 where 10 is stored.
  const std::vector<Case> cases = {
      {SpriteFormat::Planar, joined(planar, {1})},  // a stray byte
      {SpriteFormat::Planar, std::vector<uint8_t>(planar.begin(), planar.end() - 1)},
      {SpriteFormat::Planar, patched(planar, 2, 3)},  // N disagrees
      {SpriteFormat::Planar, {0x00, 0x80, 0, 0}},     // Lth 32768
      {SpriteFormat::Planar, {2, 0, 0, 0}},           // Lth below the head
      {SpriteFormat::BytePerPixel, joined(bpp, {4, 0, 0})},
      {SpriteFormat::BytePerPixel, std::vector<uint8_t>(bpp.begin(), bpp.end() - 1)},
      {SpriteFormat::BytePerPixel, patched(bpp, 4, 3)},  // Height disagrees
      {SpriteFormat::BytePerPixel, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_THROW(parse_sprites(cases[i].file, cases[i].format), FormatError) << "case " << i;
  // No bytes at all is a valid set of no sprites, not a damaged file.
  EXPECT_TRUE(parse_planar_sprites({}).empty());
}

}  // namespace
}  // namespace pcxfile
