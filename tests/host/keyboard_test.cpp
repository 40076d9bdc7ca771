#include "host/keyboard.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(UsScanCode, RowsShiftedAndPlain) {
  struct Case {
    char c;
    uint8_t scan;
  };
  const Case cases[] = {
      {'1', 0x02},  {'!', 0x02}, {'0', 0x0B},  {'=', 0x0D},  {'+', 0x0D}, {'q', 0x10},
      {'P', 0x19},  {']', 0x1B}, {'a', 0x1E},  {'L', 0x26},  {'"', 0x28}, {'~', 0x29},
      {'\\', 0x2B}, {'|', 0x2B}, {'z', 0x2C},  {'M', 0x32},  {'?', 0x35}, {' ', 0x39},
      {'\r', 0x1C}, {27, 0x01},  {'\b', 0x0E}, {'\t', 0x0F}, {1, 0},      {127, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(us_scan_code(uint8_t(c.c)), c.scan) << int(c.c);
  EXPECT_EQ(us_scan_code(0x80), 0);
  EXPECT_EQ(us_scan_code(0xFF), 0);
}

TEST(NamedKey, NamesAndFunctionKeys) {
  EXPECT_EQ(named_key("Escape"), (KeyStroke{27, 0x01}));
  EXPECT_EQ(named_key("escape"), (KeyStroke{27, 0x01}));
  EXPECT_EQ(named_key("PGDN"), (KeyStroke{0, 0x51}));
  EXPECT_EQ(named_key("F1"), (KeyStroke{0, 0x3B}));
  EXPECT_EQ(named_key("f10"), (KeyStroke{0, 0x44}));
  EXPECT_EQ(named_key("F11"), (KeyStroke{0, 0x85}));
  EXPECT_EQ(named_key("F12"), (KeyStroke{0, 0x86}));
  for (const char* bad : {"F0", "F13", "F01", "F", "F1x", "Esc", "", "Page"})
    EXPECT_EQ(named_key(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace pc
