// Pictures written by other programs' PCX writers decode to the indices and the
// palette that those programs' own readers see in them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/test_machine.h"
#include "tests/vga/pcx_files.h"
#include "vga/pcx256.h"
#include "vga/screen256.h"

namespace {

class Interop : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    dir = new pc::test::TempDir;
    const std::string command = std::string("/usr/bin/python3 ") + A000_SOURCE_DIR +
                                "/tests/vga/pcx_writers.py " + dir->file("");
    made = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static inline pc::test::TempDir* dir = nullptr;
  static inline bool made = false;
};

TEST_P(Interop, DecodesWhatTheWritersReaderSees) {
  ASSERT_TRUE(made)
      << "pcx_writers.py failed: it needs /usr/bin/python3 with PIL, /usr/bin/convert "
         "and netpbm (make deps)";
  const std::string name = GetParam();
  const pcx_test::Bytes indices = pcx_test::read_file(dir->file(name + ".idx"));
  const pcx_test::Bytes palette = pcx_test::read_file(dir->file(name + ".pal"));
  const pcx_test::Bytes rgb = pcx_test::read_file(dir->file(name + ".rgb"));
  ASSERT_EQ(indices.size(), 64000u);
  ASSERT_EQ(palette.size(), 768u);
  ASSERT_EQ(rgb.size(), 192000u);

  TestMachine t;
  ASSERT_TRUE(vga::InitScreen256());
  vga::InitVBlocks();
  vga::LoadPcx256(dir->file(name + ".pcx"));
  vga::LoadPalette256(dir->file(name + ".pcx"));
  const uint8_t* screen = t.m.adapter.bytes();
  const vga::Palette256& ours = vga::screen256().ScreenPalette;

  EXPECT_EQ(pcx_test::Bytes(screen, screen + 64000), indices);
  for (size_t i = 0; i < 768; ++i) ASSERT_EQ(ours[i], palette[i] >> 2) << "palette byte " << i;
  // netpbm's reader gives colours, not indices: ours through our palette must match.
  for (size_t i = 0; i < 64000; ++i)
    for (size_t c = 0; c < 3; ++c)
      ASSERT_EQ(ours[screen[i] * 3 + c], rgb[i * 3 + c] >> 2) << "pixel " << i;
}

INSTANTIATE_TEST_SUITE_P(Writers, Interop, ::testing::Values("pillow", "magick", "netpbm"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param);
                         });

}  // namespace
