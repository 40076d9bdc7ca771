#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "platform/host/snapshot.h"
#include "tests/host/temp_dir.h"

namespace {

// The README's program, run headless with a snapshot while it waits for its key:
// 64 lines fanning out from (0, 0), line i in colour i ending at (319, 3i), and
// the colours a ramp of reds.
TEST(ReadmeExample, DrawsItsFanOfRedLines) {
  pc::test::TempDir dir;
  std::ofstream(dir.file("script.txt")) << "0.5s snap lines.png\n";
  const std::string command = "cd '" + dir.file("") +
                              "' && env -u A000_RECORD -u A000_SPEED A000_DISPLAY=none "
                              "A000_SCRIPT=script.txt '" A000_BIN_DIR "/lines' >out.txt 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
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
