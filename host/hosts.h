// The hosts a program runs on: headless, or showing the machine as it runs (a window
// on the desktop, the canvas of the web page). Every one plays an input script
// (ScriptPlayer, which checks the screen where the script says), keeps a recording and
// a recording of its input (InputRecording) when asked, and writes snapshots as PNG
// files.
//
// Headless, nothing sleeps and a run repeats exactly. A showing host presents every
// retrace and keeps virtual time in step with real time (Pacer); over retraces that
// show nothing new it lets virtual time run ahead up to 100 ms and then waits in the
// window's wait for input, which input ends (taken at the retrace it ends at).
// A key wait with nothing to show sleeps in the window's wait for input, until the
// input script's next line is due (at full speed: as much later in real time as it is
// in virtual time), and wakes four times a second so that Ctrl+C ends it.
#pragma once

#include <memory>
#include <vector>

#include "host/input_recording.h"
#include "host/pacer.h"
#include "host/recorder.h"
#include "host/script_player.h"
#include "host/window.h"
#include "machine/host_interface.h"

namespace pc {

class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(ScriptPlayer script = {}, std::unique_ptr<Recorder> recorder = nullptr);

  // Records the run's input from now on.
  void record_input(std::unique_ptr<InputRecording> recording);

  bool wants_frames() const override { return recorder_ != nullptr; }
  void present(const ShownScreen& screen, uint64_t now_ns, bool changed) override;
  void take_input(uint64_t now_ns, ScreenSize screen, std::vector<InputEvent>& out) override;
  uint64_t next_input_ns() const override;
  bool paced() const override { return false; }
  void idle() override {}
  void snapshot(const std::string& path, const ShownScreen& screen) override;
  void check_screen(uint64_t check, const ShownScreen& screen) override;
  void end_of_run(const ShownScreen& screen, uint64_t now_ns) override;
  // Only a recording takes the last screen.
  bool wants_end_screen() const override { return recorder_ != nullptr; }

 protected:
  // Input of the host's own, taken after the script's lines.
  virtual void take_own_input(std::vector<InputEvent>&) {}

 private:
  ScriptPlayer script_;
  std::unique_ptr<Recorder> recorder_;
  std::unique_ptr<InputRecording> input_recording_;
};

// The window's input follows the script lines due at the same retrace.
class WindowHost : public HeadlessHost {
 public:
  WindowHost(std::unique_ptr<Window> window, Pacer pacer, ScriptPlayer script = {},
             std::unique_ptr<Recorder> recorder = nullptr);

  bool wants_frames() const override { return true; }
  void present(const ShownScreen& screen, uint64_t now_ns, bool changed) override;
  bool paced() const override { return true; }
  void idle() override;
  uint64_t idle_until(uint64_t now_ns, uint64_t until_ns) override;

 protected:
  Window& window() { return *window_; }
  void take_own_input(std::vector<InputEvent>& out) override;

 private:
  std::unique_ptr<Window> window_;
  Pacer pacer_;
  std::vector<InputEvent> polled_;
};

}  // namespace pc
