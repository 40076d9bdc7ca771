// A polling loop run through poll_until ends at the same virtual time, and the machine
// presents the same retraces and takes the same input on the way, as the loop that
// runs every poll.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/test_machine.h"

namespace {

uint32_t read_ticks() {
  return uint32_t(pc::peekw({0x0040, 0x006C})) | uint32_t(pc::peekw({0x0040, 0x006E})) << 16;
}
bool in_retrace() {
  return pc::inp(pc::port::kInputStatus1) & pc::kStatusVerticalRetrace;
}

// A wait: polls until the poll gives true. A set of loops: what a program waits for.
using Wait = std::function<void(const std::function<bool()>&)>;
using Loops = std::function<void(const Wait&)>;

struct Outcome {
  uint64_t end_ns;
  std::vector<uint64_t> event_routine_ns;  // when the mouse event routine ran
  std::vector<uint64_t> presented_ns;
  size_t keys;
  int mouse_x;
};

// Runs `loops` on a fresh machine in mode 13h whose host wants every frame (or,
// headless, none) and hands in a key and mouse moves on the way; each poll either
// runs or is skipped.
Outcome run(bool skipping, bool frames,
            const std::function<void(const std::function<void(std::function<bool()>)>&)>& loops) {
  TestMachine t;
  t.host.frames = frames;
  set_video_mode(0x13);
  pc::KeyStroke key{'a', 0x1E};
  std::vector<pc::ScriptEvent> script(3);
  script[0].time_ns = 70'000'000;
  script[0].event.key = key;
  script[1].time_ns = 90'000'000;
  script[1].event.kind = pc::InputEvent::Kind::MouseMove;
  script[1].event.x = 100;
  script[2] = script[1];
  script[2].time_ns = 250'000'000;
  script[2].event.x = 17;
  t.set_script(script);
  // The mouse event routine notes when it runs, and takes time of its own.
  std::vector<uint64_t> event_routine_ns;
  pc::mouse_call(pc::int33::kReset);
  const pc::FarPtr routine = t.m.far_routine([&](pc::Regs&) {
    event_routine_ns.push_back(t.m.clock.now_ns);
    pc::charge(40'000);
  });
  pc::mouse_call(pc::int33::kSetEventRoutine, pc::int33::kMoved, routine.off, routine.seg);
  t.m.clock.charge(1234);  // off any edge
  loops([&](const std::function<bool()>& poll) {
    if (skipping)
      pc::poll_until(poll);
    else
      while (!poll()) {
      }
  });
  return {t.m.clock.now_ns, event_routine_ns, t.host.presented_ns,
          size_t(t.m.keyboard.tail - t.m.keyboard.head), t.m.mouse.x};
}

TEST(PollUntil, EndsWhereEveryPollWouldHaveEndedAndServesTheSameOnTheWay) {
  const Loops ticks = [](const Wait& wait) {
    for (int n = 0; n < 6; ++n) {
      const uint32_t start = read_ticks();
      wait([&] { return read_ticks() != start; });
    }
  };
  const Loops retraces = [](const Wait& wait) {
    for (int n = 0; n < 25; ++n) {
      wait([] { return !in_retrace(); });
      wait([] { return in_retrace(); });
    }
  };
  // The retrace bit is read only once the tick has come: the polls before it skip
  // past retrace edges, the ones after it stop at them.
  const Loops tick_then_retrace = [](const Wait& wait) {
    for (int n = 0; n < 6; ++n) {
      const uint32_t start = read_ticks();
      wait([&] { return read_ticks() != start && in_retrace(); });
    }
  };
  for (const bool frames : {true, false})
    for (const Loops& loops : {ticks, retraces, tick_then_retrace}) {
      const Outcome every = run(false, frames, loops), skipped = run(true, frames, loops);
      EXPECT_EQ(skipped.end_ns, every.end_ns);
      EXPECT_EQ(skipped.event_routine_ns, every.event_routine_ns);
      EXPECT_EQ(skipped.event_routine_ns.size(), 2u);
      EXPECT_EQ(skipped.presented_ns, every.presented_ns);
      EXPECT_EQ(skipped.keys, 1u);
      EXPECT_EQ(skipped.mouse_x, every.mouse_x);
      EXPECT_GT(every.end_ns, 250'000'000u) << "the loops outlast the script";
    }
}

}  // namespace
