// Pictures written by netpbm load into the planes as netpbm's and Pillow's readers
// see them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ega/egapages.h"
#include "ega/pcx16.h"
#include "tests/bgi/bgi_fixture.h"
#include "tests/ega/pcx16_files.h"

namespace {

struct Written {
  const char* name;
  uint8_t planes;
};

class Interop : public bgi::test::Bgi, public ::testing::WithParamInterface<Written> {
 protected:
  static void SetUpTestSuite() {
    dir = new pc::test::TempDir;
    const std::string command = std::string("/usr/bin/python3 ") + A000_SOURCE_DIR +
                                "/tests/ega/pcx16_writers.py " + dir->file("");
    made = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static inline pc::test::TempDir* dir = nullptr;
  static inline bool made = false;
};

TEST_P(Interop, LoadsWhatTheOtherReadersSee) {
  ASSERT_TRUE(made) << "pcx16_writers.py failed: it needs /usr/bin/python3 with PIL and netpbm "
                       "(make deps)";
  const Written w = GetParam();
  const std::string name = w.name;
  const pcx16_test::Bytes rgb = pcx16_test::read_file(dir->file(name + ".rgb"));
  ASSERT_EQ(rgb.size(), 640u * 350 * 3);
  start();
  paint_page(0, 0);
  paint_page(1, 0);
  // Into the test's own directory: the loader takes names of up to 79 characters.
  std::filesystem::copy_file(dir->file(name + ".pcx"), "PIC.PCX");
  ega::LoadPcx16("PIC.PCX", 1);
  EXPECT_EQ(ega::pcx16().Header.NPlanes, w.planes);
  EXPECT_EQ(page(0), std::vector<uint8_t>(640 * 350, 0)) << "the other page";
  const std::vector<uint8_t> ours = page(1);
  const auto& dac = adapter().dac;
  for (size_t i = 0; i < ours.size(); ++i) {
    ASSERT_LT(ours[i], 1 << w.planes) << "pixel " << i;
    for (size_t c = 0; c < 3; ++c)
      ASSERT_EQ(dac[ega::EgaPaletteMap[ours[i]] * 3 + c], rgb[i * 3 + c] >> 2) << "pixel " << i;
  }
  if (std::filesystem::exists(dir->file(name + ".idx")))
    EXPECT_EQ(ours, pcx16_test::read_file(dir->file(name + ".idx")));
  else
    EXPECT_EQ(w.planes, 3) << "Pillow reads every layout but three planes";
}

INSTANTIATE_TEST_SUITE_P(Netpbm, Interop,
                         ::testing::Values(Written{"planes4", 4}, Written{"planes3", 3},
                                           Written{"planes1", 1}, Written{"packed1", 1}),
                         [](const auto& written) { return std::string(written.param.name); });

}  // namespace
