// The font generator on small fonts written here: what it takes, and how it refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp866.h"

namespace pc {
namespace {

struct MkfontRun {
  int exit_code;
  std::string output;
};

// Runs the generator through the shell; `2>&1` folds its error messages into `output`, so the
// tests can search one string for warnings and refusals.
MkfontRun run_mkfont(const std::string& font, const std::string& out) {
  const std::string command = std::string(A000_MKFONT) + " " + font + " " + out + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  MkfontRun run{-1, {}};
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  // The pipe is read to its end first, so the child can finish writing; `pclose` then waits for it
  // and returns a wait status, which still has to be unpacked into an exit code.
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A file that cannot be opened gives an empty string, so a search in it fails the expectation.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An uncompressed PSF1 font of the given height whose glyph c, filled with byte c, shows the
// character of code page 866 byte c, except for `left_out`. The pointers of 10h and 11h are
// given only as the triangles U+25B6 and U+25C0, as in the Debian console fonts.
std::string write_font(const std::string& name, uint8_t height, uint8_t left_out) {
  // The PSF1 header: two magic bytes, a mode byte saying that 256 glyphs and a Unicode table
  // follow, and the bytes per glyph, which equal the height.
  std::vector<uint8_t> b = {0x36, 0x04, 0x02, height};
  for (unsigned c = 0; c < 256; ++c) b.insert(b.end(), height, uint8_t(c));
  for (unsigned c = 0; c < 256; ++c) {
    char32_t u = cp866_to_unicode(uint8_t(c));
    if (c == 0x10) u = 0x25B6;
    if (c == 0x11) u = 0x25C0;
    // Glyph 0 never gets a character, so passing 0 as `left_out` leaves out nothing further.
    if (c != 0 && c != left_out) {
      // Low byte first: U+0416 for 86h is stored as 16 04.
      b.push_back(uint8_t(u));
      b.push_back(uint8_t(u >> 8));
    }
    // FFFFh closes the entry even when it holds no character; without it the later entries would
    // each belong to the glyph before.
    b.push_back(0xFF);
    b.push_back(0xFF);
  }
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), long(b.size()));
  return path;
}

TEST(Mkfont, WritesEveryGlyphFoundThroughTheUnicodeTable) {
  const std::string out = testing::TempDir() + "font_all.cpp";
  const MkfontRun run = run_mkfont(write_font("all.psf", 8, 0), out);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::string source = read_file(out);
  EXPECT_NE(source.find("{{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // 00h\n"),
            std::string::npos);
  // The font offers only U+25B6 here, so this row shows that the substitute was accepted for ►.
  EXPECT_NE(source.find("{{0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},  // 10h '►'\n"),
            std::string::npos);
  EXPECT_NE(source.find("{{0x86, 0x86, 0x86, 0x86, 0x86, 0x86, 0x86, 0x86}},  // 86h 'Ж'\n"),
            std::string::npos);
  EXPECT_NE(source.find("{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // FFh\n"),
            std::string::npos);
}

TEST(Mkfont, LeavesAMissingControlSymbolBlank) {
  const std::string out = testing::TempDir() + "font_no_smile.cpp";
  const MkfontRun run = run_mkfont(write_font("no_smile.psf", 8, 0x01), out);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("01h (U+263A ☺)"), std::string::npos) << run.output;
  // Glyph 1 is in the font as rows of 01h, but no table entry leads to it, so zeros are expected.
  EXPECT_NE(read_file(out).find("{{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // 01h"),
            std::string::npos);
}

TEST(Mkfont, RefusesFontsItCannotUse) {
  struct Case {
    std::string font;
    std::string message;
  } cases[] = {
      {write_font("no_zhe.psf", 8, 0x86), "no glyph for 86h (U+0416 Ж)"},
      {write_font("no_nbsp.psf", 8, 0xFF), "no glyph for FFh (U+00A0"},
      {write_font("tall.psf", 16, 0), "8x16 glyphs, not 8x8"},
      {testing::TempDir() + "no_such_font.psf", "cannot open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    const std::string out = testing::TempDir() + "font_refused.cpp";
    // All cases share this output path, so a file left from before would fail the last check.
    std::remove(out.c_str());
    const MkfontRun run = run_mkfont(c.font, out);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_FALSE(std::ifstream(out).good()) << "no font source is left behind";
  }
}

}  // namespace
}  // namespace pc
