// The virtual duration of a whole headless run, to the microsecond. Faster host code
// must leave it as it is: the model charges the same work whatever the host does.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/script.h"
#include "tests/support/test_machine.h"
#include "tests/vga/vgademo/demo_files.h"
#include "vga/vgademo/vgademo.h"

namespace {

TEST(VgademoVirtualTime, AWholeRunWithThePointerMovedTakesItsVirtualTime) {
  demo_test::DemoFolder folder;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  uint64_t now_ns = 0;
  {
    TestMachine t;
    t.set_script(
        pc::parse_script("12s mouse 100 80\n14s mouse 250 150\n20s mouse 5 5\n", "script"));
    EXPECT_EQ(vgademo::Main(), 0);
    now_ns = t.m.clock.now_ns;
  }
  std::filesystem::current_path(previous);
  EXPECT_NEAR(double(now_ns), 41321114224.0, 1000.0);
}

}  // namespace
