// The host of a program in a web page: the shown screen drawn into the page's canvas
// once per virtual retrace, the page's keyboard and mouse, snapshots written into the
// page's file system, and virtual time paced to real time.
//
// Pacing is where the program gives the browser its turn: presenting a retrace sleeps
// (an asynchronous sleep that unwinds to the browser's event loop) while virtual time
// runs ahead of real time, so a waiting program costs the tab almost nothing. When
// virtual time falls more than 100 ms behind, counting starts again from there; and a
// program that runs slower than real time still yields every few frames of real time,
// so the page stays responsive. At full speed (A000_SPEED=max) a retrace never sleeps
// but for those turns, and a key wait sleeps a frame at a time.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/host/script.h"

namespace pc {

class WebHost final : public Host {
 public:
  WebHost(ScriptPlayer script, bool full_speed);

  bool wants_frames() const override { return true; }
  void present(const ShownScreen& screen, uint64_t now_ns, bool changed) override;
  void take_input(uint64_t now_ns, ScreenSize screen, std::vector<InputEvent>& out) override;
  uint64_t next_input_ns() const override;
  bool paced() const override { return true; }
  void idle() override;
  void snapshot(const std::string& path, const ShownScreen& screen) override;
  void end_of_run(const ShownScreen& screen, uint64_t now_ns) override;

 private:
  void draw(const ShownScreen& screen);
  void poll();
  void pace(uint64_t now_ns);
  void sleep_ms(double ms);

  ScriptPlayer script_;
  bool full_speed_;
  std::vector<InputEvent> polled_;
  std::vector<uint8_t> rgba_;
  double pace_real_ms_ = 0;
  uint64_t pace_virtual_ns_ = 0;
  bool pacing_ = false;
  double last_turn_ms_ = 0;  // when the browser last had its turn
};

}  // namespace pc
