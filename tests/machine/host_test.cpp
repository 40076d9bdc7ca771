// The machine's side of its host interface, checked on a fake host: presentations
// at the virtual retraces, key waits paced or not, input and snapshots at interrupt
// points, and the end of the run.
#include <gtest/gtest.h>

#include "tests/support/test_machine.h"

namespace {

using pc::InputEvent;
using pc::kFramePeriodNs;

InputEvent key_event(uint8_t ch) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = {ch, 0};
  return e;
}

pc::ScriptEvent at(uint64_t time_ns, InputEvent e) {
  pc::ScriptEvent s;
  s.time_ns = time_ns;
  s.event = std::move(e);
  return s;
}

// Port reads until virtual time reaches end_ns.
void poll_ports_until(pc::Machine& m, uint64_t end_ns) {
  while (m.clock.now_ns < end_ns) pc::inp(pc::port::kInputStatus1);
}

TEST(HostInterface, OnePresentationAtEachVirtualRetrace) {
  TestMachine t;
  t.host.frames = true;
  t.m.attach_host(t.host);
  set_video_mode(0x13);
  poll_ports_until(t.m, 5 * kFramePeriodNs + 1000);
  // The first presentation comes at the first interrupt point, then one per retrace.
  ASSERT_EQ(t.host.presented_ns.size(), 6u);
  for (size_t i = 1; i < t.host.presented_ns.size(); ++i) {
    EXPECT_GE(t.host.presented_ns[i], i * kFramePeriodNs);
    EXPECT_LT(t.host.presented_ns[i], i * kFramePeriodNs + 2000);
  }
  EXPECT_EQ(t.host.last_presented.width, 320);
  EXPECT_EQ(t.host.last_presented.height, 200);
}

TEST(HostInterface, NoPresentationsForAHostThatWantsNone) {
  TestMachine t;
  poll_ports_until(t.m, 3 * kFramePeriodNs);
  EXPECT_TRUE(t.host.presented_ns.empty());
}

TEST(HostInterface, PacedKeyWaitRunsOnRetraceByRetraceUntilAKeyArrives) {
  TestMachine t;
  t.host.frames = true;
  t.host.pace = true;
  t.host.at_presentation.push_back({4, key_event('k')});
  t.m.attach_host(t.host);
  EXPECT_EQ(pc::crt_readkey(), 'k');
  // The first retrace is presented at the keyboard call, then the wait runs on to
  // each following one.
  ASSERT_EQ(t.host.presented_ns.size(), 4u);
  EXPECT_LT(t.host.presented_ns[0], pc::kRetracePulseNs);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(t.host.presented_ns[i], i * kFramePeriodNs);
  EXPECT_EQ(t.host.idles, 3);
  EXPECT_EQ(t.m.clock.now_ns, 3 * kFramePeriodNs);
}

// A paced key wait whose host sleeps until the next script line, beside one that runs
// on retrace by retrace: the same key at the same virtual time, the mouse event routine
// run at the same times, and each changed screen presented at the same retrace. The
// sleeping one presents only where something changed or came in.
TEST(HostInterface, PacedKeyWaitSleepsThroughRetracesWithNothingToPresent) {
  struct Run {
    uint64_t end_ns;
    std::vector<uint64_t> routine_ns, changed_ns, presented_ns;
    std::vector<std::pair<uint64_t, uint64_t>> slept;
  };
  auto run = [](bool sleeps) {
    TestMachine t;
    t.host.frames = true;
    t.host.pace = true;
    t.host.sleeps = sleeps;
    InputEvent move;
    move.kind = InputEvent::Kind::MouseMove;
    move.x = 100;
    t.set_script({at(2 * kFramePeriodNs + 5, move), at(10 * kFramePeriodNs + 5, key_event('q'))});
    set_video_mode(0x13);
    // The program's own pointer: the event routine draws it, changing the screen.
    std::vector<uint64_t> routine_ns;
    pc::mouse_call(pc::int33::kReset);
    const pc::FarPtr routine = t.m.far_routine([&](pc::Regs&) {
      routine_ns.push_back(t.m.clock.now_ns);
      pc::pokeb(pc::FarPtr{0xA000, uint16_t(t.m.mouse.x)}, 15);
    });
    pc::mouse_call(pc::int33::kSetEventRoutine, pc::int33::kMoved, routine.off, routine.seg);
    EXPECT_EQ(pc::crt_readkey(), 'q');
    return Run{t.m.clock.now_ns, routine_ns, t.host.changed_ns, t.host.presented_ns, t.host.slept};
  };
  const Run every = run(false), slept = run(true);
  EXPECT_EQ(every.end_ns, 11 * kFramePeriodNs);
  EXPECT_EQ(slept.end_ns, every.end_ns);
  EXPECT_EQ(slept.routine_ns, every.routine_ns);
  EXPECT_EQ(slept.routine_ns, (std::vector<uint64_t>{3 * kFramePeriodNs}));
  EXPECT_EQ(slept.changed_ns, every.changed_ns);
  EXPECT_EQ(every.presented_ns.size(), 12u);
  // Beside the first: the retrace that shows the mode set, the one the move came in
  // at, the one that shows the pointer drawn, and the one the key came in at.
  const std::vector<uint64_t> presented(slept.presented_ns.begin() + 1, slept.presented_ns.end());
  EXPECT_EQ(presented, (std::vector<uint64_t>{1 * kFramePeriodNs, 3 * kFramePeriodNs,
                                              4 * kFramePeriodNs, 11 * kFramePeriodNs}));
  using Sleep = std::pair<uint64_t, uint64_t>;
  EXPECT_EQ(slept.slept, (std::vector<Sleep>{{1 * kFramePeriodNs, 2 * kFramePeriodNs + 5},
                                             {4 * kFramePeriodNs, 10 * kFramePeriodNs + 5}}));
}

TEST(HostInterface, UnpacedKeyWaitRunsOnToTheNextKnownInputOrEndsWithEnter) {
  TestMachine t;
  t.host.frames = true;
  t.set_script({at(2 * kFramePeriodNs + 5, key_event('a'))});
  EXPECT_EQ(pc::crt_readkey(), 'a');
  EXPECT_EQ(t.m.clock.now_ns, 2 * kFramePeriodNs + 5);
  // The retraces passed on the way were presented, none was slept through.
  EXPECT_EQ(t.host.presented_ns.size(), 3u);
  EXPECT_EQ(t.host.idles, 0);
  EXPECT_EQ(pc::crt_readkey(), 13);
}

TEST(HostInterface, SnapshotsAreTakenWithInterruptsOffButKeysWait) {
  TestMachine t;
  InputEvent snap;
  snap.kind = InputEvent::Kind::Snapshot;
  snap.path = "shot.png";
  t.set_script({at(1000, snap), at(1000, key_event('z')), at(1000, snap)});
  pc::cli();
  poll_ports_until(t.m, 5000);
  EXPECT_EQ(t.host.snapshots.count("shot.png"), 1u);
  t.host.snapshots.clear();
  EXPECT_TRUE(t.m.keyboard.empty());
  pc::sti();
  EXPECT_FALSE(t.m.keyboard.empty());
  // The second snapshot came after the key, so it waited with it.
  EXPECT_EQ(t.host.snapshots.count("shot.png"), 1u);
}

// A host with no use for the last screen is handed an empty one, and the machine does
// not build it.
TEST(HostInterface, AHostThatWantsNoEndScreenGetsAnEmptyOne) {
  TestMachine t;
  t.host.end_screen = false;
  set_video_mode(0x13);
  t.m.shut_down();
  ASSERT_EQ(t.host.ends.size(), 1u);
  EXPECT_EQ(t.host.ends[0].first, t.m.clock.now_ns);
  EXPECT_EQ(t.host.ends[0].second.width, 0);
  EXPECT_TRUE(t.host.ends[0].second.pixels.empty());
  EXPECT_EQ(t.m.adapter.mode, pc::VideoMode::Text);  // the screen still returns to text
}

TEST(HostInterface, TheEndOfTheRunIsHandedOutOnceWithTheTextScreen) {
  TestMachine t;
  set_video_mode(0x13);
  t.m.shut_down();
  t.m.shut_down();
  ASSERT_EQ(t.host.ends.size(), 1u);
  EXPECT_EQ(t.host.ends[0].first, t.m.clock.now_ns);
  EXPECT_EQ(t.host.ends[0].second.width, 640);
  EXPECT_EQ(t.host.ends[0].second.height, 400);
}

TEST(HostInterface, WithoutAHostASnapshotFails) {
  pc::Machine m;
  EXPECT_THROW(m.snapshot("x.png"), pc::HostError);
}

TEST(HostInterfaceDeathTest, ReachingTheMachineWithNoneCurrentEndsTheProcess) {
  EXPECT_DEATH(pc::machine(), "no machine current");
}

}  // namespace
