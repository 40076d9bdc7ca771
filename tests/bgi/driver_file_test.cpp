/*
 * Checks the driver file codec from both ends: the file in the run directory must decode to the
 * built-in EGA/VGA driver, encoded drivers must decode back to equal values, and bytes that are
 * altered, cut, lengthened or without modes must give an empty result.
 */
#include "bgi/driver_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace bgi {
namespace {

TEST(DriverFile, TheBuiltFileIsTheEgaDriver) {
  std::ifstream in(std::string(A000_RUN_DIR) + "/EGAVGA.BGI", std::ios::binary);
  // A missing file reads as no bytes, so the size check below stops the test before the seven-byte
  // slice is taken.
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(bytes.size(), 44u);
  const auto file = decode_driver_file(bytes);
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, ega_vga_driver());
  EXPECT_EQ(file->modes[0].bios_mode, 0x10);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 7), "a000BGI");
}

TEST(DriverFile, EveryDamageIsRefused) {
  const std::vector<uint8_t> good = encode_driver_file(ega_vga_driver());
  ASSERT_TRUE(decode_driver_file(good));
  // Any single changed byte breaks the signature, a size, the count or the checksum.
  for (size_t i = 0; i < good.size(); ++i) {
    std::vector<uint8_t> bad = good;
    // XOR flips bit 6 alone, so the byte is sure to differ; a fixed replacement could equal the
    // good one.
    bad[i] ^= 0x40;
    EXPECT_FALSE(decode_driver_file(bad)) << i;
  }
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_FALSE(decode_driver_file(std::span(good).first(n))) << n;
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_FALSE(decode_driver_file(longer));
  DriverFile none = ega_vga_driver();
  none.modes.clear();
  EXPECT_FALSE(decode_driver_file(encode_driver_file(none)));
}

TEST(DriverFile, SeveralModesRoundTrip) {
  DriverFile f = ega_vga_driver();
  f.modes.push_back({.number = 0,
                     .bios_mode = 0x0E,
                     .width = 640,
                     .height = 200,
                     .colours = 16,
                     .pages = 4,
                     .page_segment_step = 0x400,
                     .bytes_per_row = 80});
  const auto back = decode_driver_file(encode_driver_file(f));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, f);
}

}  // namespace
}  // namespace bgi
