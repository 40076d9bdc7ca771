/*
 * Checks how PNG files become indexed pictures. Indexed files must keep their numbers and palette
 * through write_png() and read_png(). Truecolour files have no numbers, so the reader assigns them
 * against a default palette, and PngNotes reports how each colour got its number. Other tests
 * cover the limit on colours, the mapping of transparent pixels to 0, and damaged files, which
 * must end in a FormatError.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "common/png_codec.h"
#include "tools/pcxfile/png_io.h"

namespace pcxfile {
namespace {

std::string temp(const char* name) {
  return testing::TempDir() + name;
}

// Green equals the index, so all entries differ even where red wraps: i * 3 is 258 at entry 86 and
// is stored as 2.
IndexedImage pattern(int w, int h, int colours) {
  std::vector<Rgb> palette;
  for (int i = 0; i < colours; ++i) palette.push_back({uint8_t(i * 3), uint8_t(i), uint8_t(~i)});
  IndexedImage image(w, h, palette);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.at(x, y) = uint8_t((x * 5 + y * 11) % colours);
  return image;
}

TEST(Png, IndexedRoundTripKeepsIndicesAndPalette) {
  // Palettes of 2, 16 and 256 colours fill 1, 4 and 8 bits exactly, and the odd widths 7 and 33
  // end rows off a byte boundary at the smaller depths.
  for (const IndexedImage& image : {pattern(7, 3, 2), pattern(33, 9, 16), pattern(320, 200, 256)}) {
    const std::string path = temp("png_round_trip.png");
    write_png(path, image);
    const IndexedImage back = read_png(path);
    EXPECT_EQ(back.width, image.width);
    EXPECT_EQ(back.height, image.height);
    EXPECT_EQ(back.pixels, image.pixels);
    // The palette must come back at its own length, with no padding to 16 or 256 entries.
    EXPECT_EQ(back.palette, image.palette);
    std::remove(path.c_str());
  }
}

constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kEgaRed{0xAA, 0, 0};
constexpr Rgb kOdd{9, 9, 9}, kOther{200, 0, 0}, kCubeRed{51, 0, 0};
constexpr uint8_t kClear = 0, kSolid = 255;

// A truecolour picture of one row and the numbers it should get. Each opaque colour falls under
// one of three counts: kept for an exact match in the default palette, near for a close match,
// added for a new number. In the 6-bit case black is kept, two colours are near and one is added.
struct Numbering {
  const char* what;
  std::vector<Rgb> pixels;
  std::vector<uint8_t> alpha;  // empty: an RGB file
  std::vector<uint8_t> numbers;
  std::vector<std::pair<uint8_t, Rgb>> palette;  // entries that must hold these colours
  size_t palette_size;
  int kept, added;
  int near = 0;
};

// Colours the default palette holds keep their numbers there, the rest take the free
// numbers from 1 up, 0 last; a transparent pixel has 0 to itself.
TEST(Png, TruecolourIsNumberedOnTheDefaultPalette) {
  std::vector<Rgb> many = {kWhite, kBlack, kCubeRed};
  // With white, black and the cube red this makes 20 colours, too many for 16 numbers.
  for (int i = 0; i < 17; ++i) many.push_back({uint8_t(i + 100), 30, 2});
  std::vector<uint8_t> many_numbers = {15, 0, 68};
  // The 17 new colours take 1 to 14, step over 15, which white holds, and go on with 16, 17 and
  // 18.
  for (uint8_t i = 1; i < 15; ++i) many_numbers.push_back(i);
  for (uint8_t i : {16, 17, 18}) many_numbers.push_back(i);
  const Numbering cases[] = {
      {"a frame exported as RGB",
       {kWhite, kOdd, kBlack, kEgaRed, kOther, kWhite},
       {},
       {15, 1, 0, 4, 2, 15},
       {{15, kWhite}, {0, kBlack}, {4, kEgaRed}, {1, kOdd}, {2, kOther}, {3, {0, 0xAA, 0xAA}}},
       16,
       3,
       2},
      {"transparent pixels take 0, black moves",
       {kWhite, kOdd, kBlack, kWhite},
       {kSolid, kClear, kSolid, kSolid},
       {15, 0, 1, 15},
       {{15, kWhite}, {1, kBlack}},
       16,
       1,
       1},
      {"without black, 0 is not handed out",
       {kWhite, kOdd},
       {},
       {15, 1},
       {{1, kOdd}, {0, kBlack}},
       16,
       1,
       1},
      {"more than 16 colours go on the 256-colour palette",
       many,
       {},
       many_numbers,
       {{68, kCubeRed}, {1, {100, 30, 2}}, {16, {114, 30, 2}}},
       256,
       3,
       17},
      {"6-bit DAC values widened by four are the entries they were",
       {{252, 252, 252}, {168, 0, 0}, kBlack, {252, 0, 0}},
       {},
       {15, 4, 0, 1},
       {{15, kWhite}, {4, kEgaRed}, {1, {252, 0, 0}}},
       16,
       1,
       1,
       2},
  };
  for (const Numbering& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> rgb;
    for (const Rgb& p : c.pixels) rgb.insert(rgb.end(), {p.r, p.g, p.b});
    const std::string path = temp("png_truecolour.png");
    write_rgb_png(path, int(c.pixels.size()), 1, rgb, c.alpha);
    PngNotes notes;
    const IndexedImage image = read_png(path, {}, &notes);
    EXPECT_EQ(image.pixels, c.numbers);
    // Stops this test before the numbers below index a palette that came back too short.
    ASSERT_EQ(image.palette.size(), c.palette_size);
    for (const auto& [number, colour] : c.palette)
      EXPECT_EQ(image.palette[number], colour) << int(number);
    EXPECT_TRUE(notes.numbered);
    EXPECT_EQ(notes.kept, c.kept);
    EXPECT_EQ(notes.added, c.added);
    EXPECT_EQ(notes.near, c.near);
    // Pixels are counted here, not colours. An RGB file has an empty alpha list and so expects 0.
    EXPECT_EQ(notes.transparent, size_t(std::count(c.alpha.begin(), c.alpha.end(), kClear)));
    std::remove(path.c_str());
  }
}

TEST(Png, TruecolourBeyondTheColoursAskedForIsRefused) {
  const std::string path = temp("png_sixteen.png");
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 16; ++i) rgb.insert(rgb.end(), {uint8_t(i * 7), 3, 3});
  write_rgb_png(path, 16, 1, rgb);
  // Sixteen colours fit only if 0 is handed out as well, after 1 to 15 are gone.
  EXPECT_EQ(read_png(path, {.colours = 16}).highest_index(), 15);
  // The same sixteen colours and one transparent pixel need seventeen numbers.
  std::vector<uint8_t> alpha(17, kSolid);
  // The extra pixel repeats the first one's colour, so it adds no new colour. It needs a number of
  // its own only because 0 is then reserved for transparency, leaving 15 numbers for 16 colours.
  alpha[16] = kClear;
  rgb.insert(rgb.end(), {0, 3, 3});
  write_rgb_png(path, 17, 1, rgb, alpha);
  EXPECT_THROW(read_png(path, {.colours = 16}), FormatError);
  // With the mapping off, the transparent pixel shares the first one's number and sixteen are
  // enough again.
  EXPECT_EQ(read_png(path, {.colours = 16, .transparent_to_zero = false}).highest_index(), 15);
  EXPECT_EQ(read_png(path).palette.size(), 256u);
  std::remove(path.c_str());
}

TEST(Png, IndexedTransparentEntriesBecomeColourZero) {
  const std::string path = temp("png_trns.png");
  // The last list holds the alpha of entries 0 and 1. Entry 2 has none and counts as opaque, so
  // only the two pixels of colour 1 are transparent.
  pc::write_png(path,
                {4, 1, {0, 1, 2, 1}, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, std::nullopt, {255, 0}},
                pc::IfWriteFails::keep_file);
  PngNotes notes;
  EXPECT_EQ(read_png(path, {}, &notes).pixels, (std::vector<uint8_t>{0, 0, 2, 0}));
  EXPECT_EQ(notes.transparent, 2u);
  // Once mapped, these pixels can't be told from those that were 0 before, so the reader reports
  // the clash.
  EXPECT_EQ(notes.opaque_zero, 1u);  // the first pixel was colour 0 all along
  EXPECT_EQ(read_png(path, {.transparent_to_zero = false}).pixels,
            (std::vector<uint8_t>{0, 1, 2, 1}));
  std::remove(path.c_str());
}

TEST(Png, DamagedFilesFailWithAMessage) {
  const std::string path = temp("png_damaged.png");
  write_png(path, pattern(40, 40, 256));
  // Read before the loop below overwrites the same path with the damaged versions.
  std::vector<uint8_t> bytes = read_file(path);
  // An empty file, a wrong signature, and two cuts: 40 bytes end 7 bytes into the chunk after
  // IHDR, and dropping the last 100 takes away the 12-byte IEND and data before it.
  const std::vector<std::vector<uint8_t>> damaged = {
      {},
      {'n', 'o', 't', ' ', 'p', 'n', 'g', '!', 0, 0},
      std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40),
      std::vector<uint8_t>(bytes.begin(), bytes.end() - 100),
  };
  for (const std::vector<uint8_t>& file : damaged) {
    write_file(path, file);
    EXPECT_THROW(read_png(path), FormatError) << file.size();
  }
  std::remove(path.c_str());
  EXPECT_THROW(read_png(path), FormatError);
}

}  // namespace
}  // namespace pcxfile
