// A machine in a directory of its own that holds the driver file, with helpers to
// read back what the library drew.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "bgi/graphics.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_machine.h"

namespace bgi::test {

namespace fs = std::filesystem;

inline constexpr int W = 640, H = 350;

class Bgi : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    fs::current_path(dir_.file(""));
    fs::copy_file(fs::path(A000_RUN_DIR) / "EGAVGA.BGI", "EGAVGA.BGI");
  }
  void TearDown() override { fs::current_path(old_cwd_); }

  void start() {
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, nullptr);
    ASSERT_EQ(graphresult(), grOk);
  }
  pc::Adapter& adapter() { return pc::machine().adapter; }  // of the current machine
  uint8_t pixel(int page, int x, int y) {
    return adapter().planar_pixel(uint16_t(page * 0x8000), x, y);
  }
  std::vector<uint8_t> page(int p) {
    std::vector<uint8_t> out(W * H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) out[size_t(y * W + x)] = pixel(p, x, y);
    return out;
  }
  // Fills page p with one colour straight into the planes, bypassing the library.
  void paint_page(int p, uint8_t colour) {
    for (uint32_t off = 0; off < 0x8000; ++off)
      adapter().planes[p * 0x8000 + off] = pc::plane_mask32(colour);
  }
  // Registers as the library must leave them between calls.
  void expect_rest_state(const char* what) {
    const auto& gc = adapter().gc.reg;
    EXPECT_EQ(gc[0], 0) << what << ": set/reset";
    EXPECT_EQ(gc[1], 0) << what << ": enable set/reset";
    EXPECT_EQ(gc[3], 0) << what << ": rotate/function";
    EXPECT_EQ(gc[4], 0) << what << ": read map";
    EXPECT_EQ(gc[5], 0) << what << ": mode";
    EXPECT_EQ(gc[8], 0xFF) << what << ": bit mask";
    EXPECT_EQ(adapter().seq[2], 0xFF) << what << ": map mask";
  }
  // Every pixel of page p that differs from before, as (x, y) pairs.
  static std::vector<std::pair<int, int>> changes(const std::vector<uint8_t>& before,
                                                  const std::vector<uint8_t>& after) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < W * H; ++i)
      if (before[size_t(i)] != after[size_t(i)]) out.push_back({i % W, i / W});
    return out;
  }

  pc::test::TempDir dir_;
  fs::path old_cwd_;
  TestMachine t_;
};

}  // namespace bgi::test
