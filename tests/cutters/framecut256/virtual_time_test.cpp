// The virtual duration of a whole cut, to the microsecond: decoding a busy sheet,
// its palette, and four frames cut and written. Faster host code must leave it as
// it is: the model charges the same work whatever the host does.
#include <gtest/gtest.h>

#include <filesystem>

#include "cutters/framecut256/framecut256.h"
#include "tests/cutters/framecut256/sheets.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_machine.h"

namespace {

TEST(Framecut256VirtualTime, ACutOfABusySheetTakesItsVirtualTime) {
  framecut_test::Sheet sheet;
  // Below the frames: single pixels, short runs and long ones, as drawn pictures have.
  for (int y = 40; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      sheet.set(x, y, uint8_t(y < 120 ? (x * 7 + y) % 251 : x / 40 + y / 8));
  sheet.frame(0, 31, 31);
  sheet.frame(33, 64, 20);
  sheet.frame(66, 70, 35);
  sheet.frame(72, 200, 38);
  const pc::test::TempDir dir;
  sheet.write(dir.file("SHEET.PCX"));
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  uint64_t now_ns = 0;
  {
    TestMachine t;
    char picture[] = "sheet", target[] = "spr";
    char* args[] = {picture, target};
    EXPECT_EQ(framecut256::Main(args), 0);
    now_ns = t.m.clock.now_ns;
  }
  std::filesystem::current_path(previous);
  EXPECT_TRUE(std::filesystem::exists(dir.file("D_spr")));
  EXPECT_NEAR(double(now_ns), 24392376.0, 1000.0);
}

}  // namespace
