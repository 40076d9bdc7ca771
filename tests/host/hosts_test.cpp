// The headless and window hosts on a window, a recorder and a real clock of the test's
// own: script lines as they fall due, polled input after them, frames to the
// recording, the end of the run, and virtual time paced to real time.
#include "host/hosts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include "machine/api.h"
#include "machine/clock.h"

namespace {

using pc::InputEvent;

constexpr pc::ScreenSize kScreen{320, 200};

struct Log {
  std::vector<uint64_t> frames_ns;
  int shown = 0;
  int refreshed = 0;
  int finished = 0;
  uint64_t finished_ns = 0;
  std::vector<InputEvent> to_poll;
  int waits = 0;  // the times the window's wait was entered
  // Input that the wait of that number (1 = the first) finds at once.
  std::vector<std::pair<int, InputEvent>> at_wait;
};

class FakeWindow : public pc::Window {
 public:
  explicit FakeWindow(Log& log) : log_(log) {}
  void present(const pc::ShownScreen&) override { ++log_.shown; }
  void refresh() override { ++log_.refreshed; }
  void poll(std::vector<InputEvent>& out) override {
    out.insert(out.end(), log_.to_poll.begin(), log_.to_poll.end());
    log_.to_poll.clear();
  }
  // Sleeps out the timeout, as a window with no event does, unless input comes.
  void wait(std::chrono::milliseconds timeout, std::vector<InputEvent>& out) override {
    ++log_.waits;
    for (auto& [n, e] : log_.at_wait)
      if (n == log_.waits) log_.to_poll.push_back(e);
    if (log_.to_poll.empty()) std::this_thread::sleep_for(timeout);
    poll(out);
  }

 private:
  Log& log_;
};

class FakeRecorder : public pc::Recorder {
 public:
  explicit FakeRecorder(Log& log) : log_(log) {}
  void add_frame(const pc::ShownScreen&, uint64_t now_ns) override {
    log_.frames_ns.push_back(now_ns);
  }
  void finish(uint64_t now_ns) override {
    ++log_.finished;
    log_.finished_ns = now_ns;
  }

 private:
  Log& log_;
};

// Real time that passes only when the test moves it on or the host sleeps.
class FakeTime : public pc::RealTime {
 public:
  uint64_t now_ns() override { return now; }
  void sleep_ns(uint64_t ns) override {
    slept.push_back(ns);
    now += ns;
  }
  uint64_t now = 1'000'000'000;
  std::vector<uint64_t> slept;
};

// The desktop's clock, counting the pacer's sleeps.
class CountedSleeps : public pc::RealTime {
 public:
  uint64_t now_ns() override { return steady_.now_ns(); }
  void sleep_ns(uint64_t ns) override {
    ++sleeps;
    steady_.sleep_ns(ns);
  }
  int sleeps = 0;

 private:
  pc::SteadyTime steady_;
};

pc::ScriptEvent key_at(uint64_t time_ns, uint8_t ch) {
  pc::ScriptEvent e;
  e.time_ns = time_ns;
  e.event.kind = InputEvent::Kind::Key;
  e.event.key = {ch, 0};
  return e;
}

uint32_t read_ticks() {
  return uint32_t(pc::peekw({0x0040, 0x006C})) | uint32_t(pc::peekw({0x0040, 0x006E})) << 16;
}

void set_video_mode(uint8_t mode) {
  pc::Regs r;
  r.ax = mode;
  pc::intr(0x10, r);
}

std::vector<uint8_t> keys_of(const std::vector<InputEvent>& events) {
  std::vector<uint8_t> out;
  for (const InputEvent& e : events) out.push_back(e.key.ascii);
  return out;
}

TEST(HeadlessHost, HandsOutScriptLinesAsTheyFallDueAndRecordsWhenAsked) {
  Log log;
  pc::HeadlessHost host(
      pc::ScriptPlayer({key_at(100, 'a'), key_at(100, 'b'), key_at(300, 'c')}, "s"),
      std::make_unique<FakeRecorder>(log));
  EXPECT_TRUE(host.wants_frames());
  EXPECT_FALSE(host.paced());
  std::vector<InputEvent> got;
  host.take_input(99, kScreen, got);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(host.next_input_ns(), 100u);
  host.take_input(250, kScreen, got);
  EXPECT_EQ(keys_of(got), (std::vector<uint8_t>{'a', 'b'}));
  EXPECT_EQ(host.next_input_ns(), 300u);
  host.take_input(1000, kScreen, got);
  EXPECT_EQ(host.next_input_ns(), UINT64_MAX);
  host.present({}, 5, true);
  host.present({}, 6, false);  // unchanged: nothing to record
  host.end_of_run({}, 700);
  EXPECT_EQ(log.frames_ns, (std::vector<uint64_t>{5, 700}));
  EXPECT_EQ(log.finished, 1);
  EXPECT_EQ(log.finished_ns, 700u);
}

TEST(HeadlessHost, WithoutARecordingWantsNoFrames) {
  pc::HeadlessHost host;
  EXPECT_FALSE(host.wants_frames());
  host.end_of_run({}, 1);
  EXPECT_EQ(host.next_input_ns(), UINT64_MAX);
}

// Headless, the last screen is built only for a recording to take.
TEST(HeadlessHost, WantsTheEndScreenOnlyForARecording) {
  Log log;
  EXPECT_FALSE(pc::HeadlessHost().wants_end_screen());
  EXPECT_TRUE(pc::HeadlessHost({}, std::make_unique<FakeRecorder>(log)).wants_end_screen());
}

TEST(WindowHost, PolledInputFollowsTheScriptLinesDueAtTheSameRetrace) {
  Log log;
  FakeTime time;
  pc::WindowHost host(std::make_unique<FakeWindow>(log), pc::Pacer(time, /*full_speed=*/true),
                      pc::ScriptPlayer({key_at(10, 's')}, "s"),
                      std::make_unique<FakeRecorder>(log));
  EXPECT_TRUE(host.wants_frames());
  EXPECT_TRUE(host.paced());
  log.to_poll.push_back(key_at(0, 'w').event);
  host.present({}, 20, true);
  std::vector<InputEvent> got;
  host.take_input(20, kScreen, got);
  EXPECT_EQ(keys_of(got), (std::vector<uint8_t>{'s', 'w'}));
  got.clear();
  host.take_input(30, kScreen, got);
  EXPECT_TRUE(got.empty());  // each polled event is handed out once
  EXPECT_EQ(log.shown, 1);
  EXPECT_EQ(log.frames_ns, (std::vector<uint64_t>{20}));
  // The same screen again is not shown anew; the window only draws it again if it must.
  host.present({}, 40, false);
  EXPECT_EQ(log.shown, 1);
  EXPECT_EQ(log.refreshed, 1);
  EXPECT_EQ(log.frames_ns, (std::vector<uint64_t>{20}));
}

constexpr uint64_t kMs = 1'000'000;

// Virtual time ahead is slept off; a stall restarts the count instead of racing; full
// speed never sleeps on a retrace but a key wait sleeps a frame.
TEST(Pacer, SleepsOffTheLeadOfVirtualTimeAndForgetsAStall) {
  FakeTime time;
  pc::Pacer pacer(time, /*full_speed=*/false);
  pacer.retrace(500 * kMs);  // counting starts here
  pacer.retrace(514 * kMs);
  time.now += 4 * kMs;
  pacer.retrace(528 * kMs);
  EXPECT_EQ(time.slept, (std::vector<uint64_t>{14 * kMs, 10 * kMs}));
  time.now += 300 * kMs;  // the program stalled
  pacer.retrace(542 * kMs);
  pacer.retrace(556 * kMs);  // 14 ms on from the stall, not 286 ms behind
  EXPECT_EQ(time.slept.back(), 14 * kMs);
  pacer.idle();  // paced: a key wait runs retrace by retrace
  EXPECT_EQ(time.slept.size(), 3u);

  FakeTime fast_time;
  pc::Pacer fast(fast_time, /*full_speed=*/true);
  for (uint64_t t = 0; t < 10; ++t) fast.retrace(t * 100 * kMs);
  EXPECT_TRUE(fast_time.slept.empty());
  fast.idle();
  EXPECT_EQ(fast_time.slept, (std::vector<uint64_t>{pc::kFramePeriodNs}));
}

// A sleep that counts in whole milliseconds leaves a shorter lead alone, and a host
// that must yield now and then sleeps at least that often, also at full speed.
TEST(Pacer, ShortestSleepAndLongestAwake) {
  for (bool full_speed : {false, true}) {
    FakeTime time;
    pc::Pacer pacer(time, full_speed, {.shortest_sleep_ns = kMs, .longest_awake_ns = 50 * kMs});
    pacer.retrace(0);
    time.now += 10 * kMs;
    pacer.retrace(10 * kMs + kMs / 2);  // half a millisecond ahead
    EXPECT_TRUE(time.slept.empty()) << full_speed;
    time.now += 60 * kMs;  // far behind, and awake for 70 ms
    pacer.retrace(20 * kMs);
    EXPECT_EQ(time.slept, (std::vector<uint64_t>{0})) << full_speed;
    time.now += 20 * kMs;
    pacer.retrace(40 * kMs);  // awake for only 20 ms since
    EXPECT_EQ(time.slept.size(), 1u) << full_speed;
  }
}

// Retraces that show nothing new let virtual time run ahead, unslept, up to the
// longest lead, which the host then waits out; a changed screen after them sleeps off
// what is beyond one frame before it is shown and the rest after, as a retrace slept
// up to every time would.
TEST(Pacer, UnchangedRetracesRunAheadUpToTheLongestLead) {
  FakeTime time;
  pc::Pacer pacer(time, /*full_speed=*/false, {.longest_lead_ns = 50 * kMs});
  pacer.retrace(0);
  const uint64_t frame = pc::kFramePeriodNs;
  for (uint64_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(pacer.retrace(n * frame, false), 0u) << n;
    EXPECT_TRUE(pacer.running_ahead()) << n;
  }
  EXPECT_EQ(pacer.retrace(4 * frame, false), 4 * frame);  // the lead to wait out
  EXPECT_FALSE(pacer.running_ahead());
  EXPECT_TRUE(time.slept.empty());
  time.now += 4 * frame;
  pacer.waited();
  EXPECT_EQ(pacer.retrace(5 * frame, false), 0u);
  EXPECT_EQ(pacer.retrace(6 * frame, false), 0u);
  time.now += kMs;  // computing
  pacer.before_frame(7 * frame);
  EXPECT_EQ(time.slept, (std::vector<uint64_t>{2 * frame - kMs}));
  EXPECT_EQ(pacer.retrace(7 * frame), 0u);
  EXPECT_FALSE(pacer.running_ahead());
  EXPECT_EQ(time.slept.back(), frame);
  pacer.before_frame(8 * frame);  // a lead of one frame: shown at once
  EXPECT_EQ(time.slept.size(), 2u);

  FakeTime fast_time;
  pc::Pacer fast(fast_time, /*full_speed=*/true, {.longest_lead_ns = 50 * kMs});
  for (uint64_t n = 0; n < 10; ++n) EXPECT_EQ(fast.retrace(n * frame, n % 2 == 0), 0u);
  fast.before_frame(20 * frame);
  EXPECT_TRUE(fast_time.slept.empty());
}

// A program polling the tick count in a window while its screen stays the same: the
// window waits a few times, not once a retrace, and the script's key comes in at the
// virtual time it does headless.
TEST(WindowHost, APollingLoopOverAnUnchangedScreenWaitsAFewTimes) {
  constexpr uint64_t line_ns = 400'000'000;
  const auto poll_then_read = [] {
    set_video_mode(0x13);
    const uint32_t end = read_ticks() + 9;  // half a second
    pc::poll_until([&] { return read_ticks() >= end; });
    const uint64_t polled_ns = pc::machine().clock.now_ns;
    const uint8_t key = pc::crt_readkey();
    return std::tuple(polled_ns, key, pc::machine().clock.now_ns);
  };
  std::tuple<uint64_t, uint8_t, uint64_t> headless, windowed;
  {
    Log log;
    pc::HeadlessHost host(pc::ScriptPlayer({key_at(line_ns, 'k')}, "s"),
                          std::make_unique<FakeRecorder>(log));
    pc::Machine m;
    pc::MachineScope scope(m);
    m.attach_host(host);
    headless = poll_then_read();
  }
  Log log;
  CountedSleeps time;
  pc::WindowHost host(std::make_unique<FakeWindow>(log), pc::Pacer(time, /*full_speed=*/false),
                      pc::ScriptPlayer({key_at(line_ns, 'k')}, "s"));
  pc::Machine m;
  pc::MachineScope scope(m);
  m.attach_host(host);
  windowed = poll_then_read();
  EXPECT_EQ(windowed, headless);
  EXPECT_EQ(std::get<1>(windowed), 'k');
  // About 35 retraces of polling; the text screen and then the mode's shown once each,
  // and the lead of 100 ms waited out about five times.
  EXPECT_EQ(log.shown, 2);
  EXPECT_LE(log.waits + time.sleeps, 8);
}

// A program waiting for a key in a window: the window's loop sleeps in the window's wait
// for input, not once a retrace, and the key comes in at the virtual time it would
// retrace by retrace: the first retrace at or after the script line.
TEST(WindowHost, AKeyWaitSleepsUntilTheScriptLineRatherThanWakeEachRetrace) {
  Log log;
  constexpr uint64_t line_ns = 300'000'000;
  pc::SteadyTime time;
  pc::WindowHost host(std::make_unique<FakeWindow>(log), pc::Pacer(time, /*full_speed=*/false),
                      pc::ScriptPlayer({key_at(line_ns, 'k')}, "s"));
  pc::Machine m;
  pc::MachineScope scope(m);
  m.attach_host(host);
  EXPECT_EQ(pc::crt_readkey(), 'k');
  const uint64_t retraces = (line_ns + pc::kFramePeriodNs - 1) / pc::kFramePeriodNs;
  EXPECT_EQ(m.clock.now_ns, retraces * pc::kFramePeriodNs);
  // 21 retraces passed; the loop woke to let Ctrl+C in four times a second.
  EXPECT_LE(log.waits, 6);
  EXPECT_LE(log.shown + log.refreshed, 12);
}

// Input from the window ends the sleep at once, and comes in at a retrace.
TEST(WindowHost, WindowInputEndsAKeyWaitsSleep) {
  Log log;
  pc::SteadyTime time;
  pc::WindowHost host(std::make_unique<FakeWindow>(log), pc::Pacer(time, /*full_speed=*/true),
                      pc::ScriptPlayer({}, "s"));
  log.at_wait.push_back({2, key_at(0, 'w').event});
  pc::Machine m;
  pc::MachineScope scope(m);
  m.attach_host(host);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(pc::crt_readkey(), 'w');
  EXPECT_EQ(log.waits, 2);
  EXPECT_EQ(m.clock.now_ns % pc::kFramePeriodNs, 0u);
  // The first wait slept a quarter of a second; at full speed virtual time kept to
  // real time.
  const auto slept = std::chrono::steady_clock::now() - start;
  EXPECT_GE(m.clock.now_ns, 200'000'000u);
  EXPECT_LE(m.clock.now_ns,
            uint64_t(std::chrono::nanoseconds(slept).count()) + 2 * pc::kFramePeriodNs);
}

}  // namespace
