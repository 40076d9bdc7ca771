// The hosts a program runs on: headless, or in a window. Both play an input script
// and keep a recording when asked, and write snapshots as PNG files.
//
// Headless, nothing sleeps and a run repeats exactly. In a window, presenting a
// retrace keeps virtual time in step with real time: the host sleeps while virtual
// time runs ahead, and when it falls more than 100 ms behind (a stall) it starts
// counting again from there instead of racing to catch up. At full speed it never
// sleeps on a retrace, but a key wait sleeps a frame at a time rather than spin.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "platform/host.h"
#include "platform/host/recorder.h"
#include "platform/host/script.h"
#include "platform/host/window.h"

namespace pc {

class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(ScriptPlayer script = {}, std::unique_ptr<Recorder> recorder = nullptr);

  bool wants_frames() const override { return recorder_ != nullptr; }
  void present(const ShownScreen& screen, uint64_t now_ns, bool changed) override;
  void take_input(uint64_t now_ns, ScreenSize screen, std::vector<InputEvent>& out) override;
  uint64_t next_input_ns() const override;
  bool paced() const override { return false; }
  void idle() override {}
  void snapshot(const std::string& path, const ShownScreen& screen) override;
  void end_of_run(const ShownScreen& screen, uint64_t now_ns) override;

 private:
  ScriptPlayer script_;
  std::unique_ptr<Recorder> recorder_;
};

class WindowHost final : public HeadlessHost {
 public:
  // full_speed: no pacing to real time (A000_SPEED=max).
  WindowHost(std::unique_ptr<Window> window, bool full_speed, ScriptPlayer script = {},
             std::unique_ptr<Recorder> recorder = nullptr);

  bool wants_frames() const override { return true; }
  void present(const ShownScreen& screen, uint64_t now_ns, bool changed) override;
  void take_input(uint64_t now_ns, ScreenSize screen, std::vector<InputEvent>& out) override;
  bool paced() const override { return true; }
  void idle() override;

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
