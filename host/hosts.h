// The hosts a program runs on: headless, or in a window. Both play an input script
// and keep a recording when asked, and write snapshots as PNG files.
//
// Headless, nothing sleeps and a run repeats exactly. In a window, presenting a
// retrace keeps virtual time in step with real time: the host sleeps while virtual
// time runs ahead, and when it falls more than 100 ms behind (a stall) it starts
// counting again from there instead of racing to catch up. At full speed it never
// sleeps on a retrace, but a key wait sleeps rather than spin. A key wait with nothing
// to show sleeps in the window's wait for input, until the input script's next line
// is due (at full speed: as much later in real time as it is in virtual time), and
// wakes four times a second so that Ctrl+C ends it.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "host/recorder.h"
#include "host/window.h"
#include "machine/host_interface.h"

namespace pc {

class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(std::vector<ScriptEvent> script = {},
                        std::unique_ptr<Recorder> recorder = nullptr);

  bool wants_frames() const override { return recorder_ != nullptr; }
  void present(const ShownScreen& screen, uint64_t now_ns, bool changed) override;
  void take_input(uint64_t now_ns, std::vector<InputEvent>& out) override;
  uint64_t next_input_ns() const override;
  bool paced() const override { return false; }
  void idle() override {}
  void snapshot(const std::string& path, const ShownScreen& screen) override;
  void end_of_run(const ShownScreen& screen, uint64_t now_ns) override;

 private:
  std::vector<ScriptEvent> script_;
  size_t script_pos_ = 0;
  std::unique_ptr<Recorder> recorder_;
};

class WindowHost final : public HeadlessHost {
 public:
  // full_speed: no pacing to real time (A000_SPEED=max).
  WindowHost(std::unique_ptr<Window> window, bool full_speed, std::vector<ScriptEvent> script = {},
             std::unique_ptr<Recorder> recorder = nullptr);

  bool wants_frames() const override { return true; }
  void present(const ShownScreen& screen, uint64_t now_ns, bool changed) override;
  void take_input(uint64_t now_ns, std::vector<InputEvent>& out) override;
  bool paced() const override { return true; }
  void idle() override;
  uint64_t idle_until(uint64_t now_ns, uint64_t until_ns) override;

 private:
  void pace(uint64_t now_ns);

  std::unique_ptr<Window> window_;
  bool full_speed_;
  std::vector<InputEvent> polled_;
  std::chrono::steady_clock::time_point pace_real_{};
  uint64_t pace_virtual_ = 0;
  bool pacing_ = false;
};

}  // namespace pc
