#include <gtest/gtest.h>

#include <fstream>

#include "host/snapshot.h"
#include "tests/support/run.h"

namespace {

// The README's program, run headless with a snapshot while it waits for its key:
// 64 lines fanning out from (0, 0), line i in colour i ending at (319, 3i), and
// the colours a ramp of reds.
TEST(ReadmeExample, DrawsItsFanOfRedLines) {
  pc::test::TempDir dir;
  std::ofstream(dir.file("script.txt")) << "0.5s snap lines.png\n";
  const pc::test::Outcome r =
      pc::test::run(pc::test::built_program("lines"), {},
                    {dir.file(""), {{"A000_SCRIPT", "script.txt"}}, /*merge_err=*/true});
  ASSERT_EQ(r.code, 0) << r.out;
  const pc::ShownScreen shot = pc::read_snapshot(dir.file("lines.png"));
  ASSERT_EQ(shot.width, 320);
  ASSERT_EQ(shot.height, 200);
  auto at = [&shot](int x, int y) { return shot.pixels[size_t(y) * 320 + size_t(x)]; };
  for (int i = 1; i < 64; ++i) EXPECT_EQ(at(319, 3 * i), i) << "the end of line " << i;
  EXPECT_EQ(at(319, 199), 0);  // below the widest line
  EXPECT_EQ(at(0, 199), 0);
  EXPECT_EQ(shot.palette[63], (pc::Rgb8{255, 0, 0}));
  EXPECT_EQ(shot.palette[32], (pc::Rgb8{130, 0, 0}));  // 32 widened: 128 | 2
}

}  // namespace
