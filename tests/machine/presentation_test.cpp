// The machine tells its host whether a presented screen changed since the last one:
// video memory, the palette, the display start and the mode each change it, and a
// retrace with none of them does not.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/test_machine.h"

namespace {

struct Presenting : ::testing::Test {
  Presenting() {
    t.host.frames = true;
    t.m.attach_host(t.host);
  }
  // Runs on to the next retrace and serves it; whether the screen changed.
  bool next_retrace_changed() {
    const int before = t.host.changes;
    const size_t presented = t.host.presented_ns.size();
    t.m.clock.now_ns = t.m.clock.next_retrace_ns();
    t.m.interrupt_point();
    EXPECT_EQ(t.host.presented_ns.size(), presented + 1);
    return t.host.changes != before;
  }
  TestMachine t;
};

TEST_F(Presenting, OnlyWhatIsShownChangesTheScreen) {
  const std::function<void()> vga_changes[] = {
      [] {
        pc::pokeb({0xA000, 63999}, 9);
      },
      [] {
        pc::outp(pc::port::kDacWriteIndex, 9);
        pc::outp(pc::port::kDacData, 63);
      },
      [] {
        pc::move_far({0x1000, 0}, {0xA000, 100}, 50);
      },
  };
  pc::pokeb({0x1000, 0}, 1);
  set_video_mode(0x13);
  EXPECT_TRUE(next_retrace_changed()) << "the first screen";
  EXPECT_FALSE(next_retrace_changed());
  pc::pokeb({0x2000, 5}, 1);  // conventional memory is not shown
  EXPECT_FALSE(next_retrace_changed());
  for (const auto& change : vga_changes) {
    change();
    EXPECT_TRUE(next_retrace_changed());
    EXPECT_FALSE(next_retrace_changed());
  }
  EXPECT_EQ(t.host.last_presented.pixels[63999], 9);
  EXPECT_EQ(t.host.last_presented.pixels[100], 1);

  set_video_mode(0x10);
  EXPECT_TRUE(next_retrace_changed()) << "the mode";
  EXPECT_FALSE(next_retrace_changed());
  pc::pokeb({0xA000, 0}, 0xFF);
  EXPECT_TRUE(next_retrace_changed());
  pc::write_crtc(pc::crtc::kStartAddressLow, 80);  // the first row is no longer shown
  EXPECT_TRUE(next_retrace_changed()) << "the display start";
  pc::pokeb({0xA000, 28079}, 0xFF);  // the last address shown
  EXPECT_TRUE(next_retrace_changed());
  pc::pokeb({0xA000, 28080}, 0xFF);
  pc::pokeb({0xA000, 79}, 0xFF);
  EXPECT_FALSE(next_retrace_changed());
  // Attaching a host again shows it the screen anew.
  t.m.attach_host(t.host);
  EXPECT_TRUE(next_retrace_changed());
}

}  // namespace
