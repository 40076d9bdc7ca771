// Palette files of every format, as the tools that write them wrote them
// (tests/fixtures/make-palettes), and the files that are none of them.
#include "tools/pcxfile/palette_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace pcxfile {
namespace {

// The colours the fixtures are expected to hold, in file order. Sixteen entries are the whole
// palette in the formats that record their length; the fixed 256-entry tables are compared through
// padded().
const std::vector<Rgb> kTimber = {{0, 0, 0},     {0, 0, 128},    {68, 34, 14},   {98, 52, 22},
                                  {128, 72, 34}, {158, 96, 50},  {186, 122, 68}, {212, 154, 96},
                                  {44, 22, 8},   {84, 124, 255}, {84, 232, 84},  {84, 232, 232},
                                  {255, 84, 84}, {255, 96, 255}, {255, 255, 84}, {255, 255, 255}};

std::string fixture(const std::string& name) {
  return std::string(A000_SOURCE_DIR) + "/tests/fixtures/" + name;
}

// A fixed table comes back with its unused tail, so the expected list grows to match: entries 16
// to 255 become value-initialised Rgb. The parameter is a copy, which leaves kTimber as it was.
std::vector<Rgb> padded(std::vector<Rgb> colours) {
  colours.resize(256);
  return colours;
}

// 6-bit values widened as the DAC shows them: 0 stays 0, 63 becomes 255.
std::vector<Rgb> six_bit(const std::vector<Rgb>& colours) {
  std::vector<Rgb> out;
  // Drops the two low bits, then repeats the top two of the six left at the bottom: 98 gives 24,
  // then 96 | 1 = 97.
  auto widen = [](uint8_t v) { return uint8_t((v >> 2) << 2 | (v >> 2) >> 4); };
  for (const Rgb& c : colours) out.push_back({widen(c.r), widen(c.g), widen(c.b)});
  return out;
}

TEST(PaletteFile, EveryFormatGivesItsColoursInItsOrder) {
  struct Case {
    const char* file;
    std::vector<Rgb> colours;
  };
  const Case cases[] = {
      {"palette.gpl", kTimber},
      {"palette-jasc.pal", kTimber},
      {"palette-riff.pal", kTimber},
      {"palette.hex", kTimber},
      {"palette.act", kTimber},  // the count after the table says 16
      {"palette-raw.pal", padded(kTimber)},
      {"palette-6bit.pal", padded(six_bit(kTimber))},
      {"palette.png", padded(kTimber)},
      {"palette256.pcx", padded(kTimber)},
  };
  // Comparing whole vectors checks the length as well as the order, so a reader that pads a
  // 16-colour file or trims a 256-entry one fails here.
  for (const Case& c : cases) EXPECT_EQ(read_palette_file(fixture(c.file)), c.colours) << c.file;
  // netpbm numbers the colours its own way: the sixteen are all there.
  std::vector<Rgb> header = read_palette_file(fixture("palette16.pcx"));
  ASSERT_EQ(header.size(), 16u);
  auto by_value = [](const Rgb& a, const Rgb& b) {
    return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b);
  };
  std::vector<Rgb> expected = kTimber;
  // With both sides sorted the order no longer counts, yet a missing, altered or doubled colour
  // still shows.
  std::sort(header.begin(), header.end(), by_value);
  std::sort(expected.begin(), expected.end(), by_value);
  EXPECT_EQ(header, expected);
}

TEST(PaletteFile, WhatIsNoPaletteIsRefusedInOneLine) {
  const std::string path = testing::TempDir() + "bad_palette";
  std::string many_hex;
  // The last digit repeats every 16 lines, so these 257 entries hold only 16 different colours.
  // The expected message says 257: entries are counted, not distinct colours.
  for (int i = 0; i < 257; ++i)
    many_hex += "00000" + std::string(1, "0123456789abcdef"[i % 16]) + "\n";
  // One byte short of a raw table of 256 * 3 = 768.
  std::vector<uint8_t> table_cut(767, 1);
  std::vector<uint8_t> act_one(772, 9);
  // The count after the 768-byte table has its high byte first: 0, 1 means one colour, where the
  // other order would give 256.
  act_one[768] = 0, act_one[769] = 1;
  std::vector<uint8_t> riff = read_file(fixture("palette-riff.pal"));
  riff.resize(riff.size() - 10);
  struct Bad {
    std::string content;
    const char* says;
  };
  // The JASC file that announces 300 colours holds just one, yet the message must name the limit,
  // so the range of the count is checked before the missing lines are.
  const std::vector<Bad> cases = {
      {"hello, world\n", "not a palette: expected a PCX or indexed PNG picture"},
      {"", "not a palette"},
      {std::string(table_cut.begin(), table_cut.end()), "not a palette"},
      {"GIMP Palette\nName: one\n255 255 255 white\n", "a palette of 1 colour: 2 to 256"},
      {"GIMP Palette\n255 255 white\n", "line 2 of a GIMP palette is not red, green and blue"},
      {"JASC-PAL\n0100\n16\n0 0 0\n255 255 255\n", "a JASC palette cut short: 2 of its 16"},
      {"JASC-PAL\n0100\n300\n0 0 0\n", "a palette of 300 colours: 2 to 256"},
      {"JASC-PAL\n16\n", "a JASC palette needs \"0100\""},
      {std::string(riff.begin(), riff.end()), "a RIFF palette cut short"},
      {"RIFF\x04\0\0\0WAVE", "a RIFF file, but not a palette"},
      {many_hex, "a palette of 257 colours: 2 to 256"},
      {std::string(act_one.begin(), act_one.end()), "a palette of 1 colour"},
      {"\xFF\xD8\xFF\xE0", "a JPEG picture, which brings no palette of its own"},
      {"\x0A\x05\x01\x08", "shorter than a header"},
  };
  for (const Bad& c : cases) {
    write_file(path, std::vector<uint8_t>(c.content.begin(), c.content.end()));
    // Caught by hand instead of with EXPECT_THROW because the text of the message is checked too.
    // An exception of another type is not caught and fails the test.
    try {
      read_palette_file(path);
      ADD_FAILURE() << "read: " << c.says;
    } catch (const FormatError& e) {
      const std::string message = e.what();
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
  std::remove(path.c_str());
  // The file has just been removed: one that cannot be opened must give the same exception type as
  // a malformed one.
  EXPECT_THROW(read_palette_file(path), FormatError);
}

}  // namespace
}  // namespace pcxfile
