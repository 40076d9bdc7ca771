// The guide's programs, run headless in the run directory as the guide tells a reader
// to run them: the mouse moved onto the screen, a snapshot taken while the program
// waits for its key, the run ended by the script's end (Enter). Each snapshot must be
// the one kept beside this test, pixel for pixel and colour for colour; a changed one
// is left in this test's build folder to look at (and to copy here when the change
// is meant).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/snapshot.h"
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

struct Example {
  const char* program;
  const char* script;  // its snapshot is PROGRAM.png
};

class GuideExample : public testing::TestWithParam<Example> {};

TEST_P(GuideExample, ItsSnapshotIsTheKeptOne) {
  const Example& e = GetParam();
  const std::string name = e.program;
  const fs::path shot = fs::current_path() / (name + ".png");
  fs::remove(shot);
  pc::test::TempDir dir;
  std::ofstream(dir.file("script.txt")) << e.script << " snap " << shot.string() << "\n";
  const pc::test::Outcome r = pc::test::run(
      pc::test::built_program(name), {}, {A000_RUN_DIR, {{"A000_SCRIPT", dir.file("script.txt")}}});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const pc::ShownScreen got = pc::read_snapshot(shot.string());
  const pc::ShownScreen kept =
      pc::read_snapshot(std::string(A000_SOURCE_DIR) + "/tests/examples/" + name + ".png");
  ASSERT_EQ(got.width, kept.width);
  ASSERT_EQ(got.height, kept.height);
  size_t differing = 0;
  for (size_t i = 0; i < got.pixels.size(); ++i) differing += got.pixels[i] != kept.pixels[i];
  EXPECT_EQ(differing, 0u) << "pixels differ from the kept snapshot; this run's is " << shot;
  EXPECT_EQ(got.palette, kept.palette) << "the colours differ; this run's snapshot is " << shot;
}

// The pointer moved well after the program has installed it; the snapshot half a
// second later, while the program waits for its key.
INSTANTIATE_TEST_SUITE_P(Programs, GuideExample,
                         testing::Values(Example{"vgatour", "1 mouse 200 60\n1.5"},
                                         Example{"egatour", "1 mouse 400 150\n1.5"}),
                         [](const testing::TestParamInfo<Example>& p) {
                           return std::string(p.param.program);
                         });

}  // namespace
