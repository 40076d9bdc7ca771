// The font generator on small fonts written here: what it takes, and how it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "machine/cp866.h"
#include "tests/support/run.h"
#include "tests/support/temp_dir.h"

namespace pc {
namespace {

pc::test::Outcome run_mkfont(const std::string& font, const std::string& out) {
  return pc::test::run(A000_MKFONT, {font, out}, {{}, {}, /*merge_err=*/true});
}

// An uncompressed PSF1 font of the given height whose glyph c, filled with byte c, shows the
// character of code page 866 byte c, except for `left_out`. The pointers of 10h and 11h are
// given only as the triangles U+25B6 and U+25C0, as in the Debian console fonts.
std::string write_font(const pc::test::TempDir& dir, const std::string& name, uint8_t height,
                       uint8_t left_out) {
  std::vector<uint8_t> b = {0x36, 0x04, 0x02, height};
  for (unsigned c = 0; c < 256; ++c) b.insert(b.end(), height, uint8_t(c));
  for (unsigned c = 0; c < 256; ++c) {
    char32_t u = cp866_to_unicode(uint8_t(c));
    if (c == 0x10) u = 0x25B6;
    if (c == 0x11) u = 0x25C0;
    if (c != 0 && c != left_out) {
      b.push_back(uint8_t(u));
      b.push_back(uint8_t(u >> 8));
    }
    b.push_back(0xFF);
    b.push_back(0xFF);
  }
  const std::string path = dir.file(name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), long(b.size()));
  return path;
}

TEST(Mkfont, WritesEveryGlyphFoundThroughTheUnicodeTable) {
  const pc::test::TempDir dir;
  const std::string out = dir.file("font_all.cpp");
  const pc::test::Outcome run = run_mkfont(write_font(dir, "all.psf", 8, 0), out);
  ASSERT_EQ(run.code, 0) << run.out;
  const std::string source = pc::test::contents_of(out);
  EXPECT_NE(source.find("{{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // 00h\n"),
            std::string::npos);
  EXPECT_NE(source.find("{{0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},  // 10h '►'\n"),
            std::string::npos);
  EXPECT_NE(source.find("{{0x86, 0x86, 0x86, 0x86, 0x86, 0x86, 0x86, 0x86}},  // 86h 'Ж'\n"),
            std::string::npos);
  EXPECT_NE(source.find("{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // FFh\n"),
            std::string::npos);
}

TEST(Mkfont, LeavesAMissingControlSymbolBlank) {
  const pc::test::TempDir dir;
  const std::string out = dir.file("font_no_smile.cpp");
  const pc::test::Outcome run = run_mkfont(write_font(dir, "no_smile.psf", 8, 0x01), out);
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("01h (U+263A ☺)"), std::string::npos) << run.out;
  EXPECT_NE(pc::test::contents_of(out).find(
                "{{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // 01h"),
            std::string::npos);
}

TEST(Mkfont, RefusesFontsItCannotUse) {
  const pc::test::TempDir dir;
  struct Case {
    std::string font;
    std::string message;
  } cases[] = {
      {write_font(dir, "no_zhe.psf", 8, 0x86), "no glyph for 86h (U+0416 Ж)"},
      {write_font(dir, "no_nbsp.psf", 8, 0xFF), "no glyph for FFh (U+00A0"},
      {write_font(dir, "tall.psf", 16, 0), "8x16 glyphs, not 8x8"},
      {dir.file("no_such_font.psf"), "cannot open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    const std::string out = dir.file("font_refused.cpp");
    std::remove(out.c_str());
    const pc::test::Outcome run = run_mkfont(c.font, out);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    EXPECT_FALSE(std::ifstream(out).good()) << "no font source is left behind";
  }
}

}  // namespace
}  // namespace pc
