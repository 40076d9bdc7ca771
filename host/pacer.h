// Virtual time kept in step with real time, for a host that shows the machine as it
// runs (the window, the web page). At each retrace the host sleeps while virtual time
// runs ahead of real time; when virtual time falls more than 100 ms behind (a stall),
// counting starts again from there instead of racing to catch up. At full speed
// (A000_SPEED=max) a retrace never sleeps, but a key wait sleeps a frame at a time
// rather than spin.
//
// The real clock and the sleep are the host's (RealTime): a thread sleep on the
// desktop, an asynchronous sleep that gives the browser its turn in a web page.
#pragma once

#include <cstdint>

namespace pc {

class RealTime {
 public:
  virtual ~RealTime() = default;
  // Real time in nanoseconds from any fixed start.
  virtual uint64_t now_ns() = 0;
  virtual void sleep_ns(uint64_t ns) = 0;
};

// The desktop's real time: the steady clock and a sleep of the calling thread.
class SteadyTime final : public RealTime {
 public:
  uint64_t now_ns() override;
  void sleep_ns(uint64_t ns) override;
};

struct PacerOptions {
  // A shorter lead of virtual time is not slept off (a sleep that counts in whole
  // milliseconds cannot take it).
  uint64_t shortest_sleep_ns = 1;
  // When nonzero, the host sleeps (for 0 ns if need be) at a retrace at least this
  // often, whatever the speed: a browser tab stays responsive although the program
  // runs slower than real time.
  uint64_t longest_awake_ns = 0;
};

class Pacer {
 public:
  // The clock must outlive the pacer. full_speed: no pacing to real time.
  Pacer(RealTime& clock, bool full_speed, PacerOptions options = {});

  // A virtual retrace began at virtual_ns: sleep until real time has caught up.
  void retrace(uint64_t virtual_ns);
  // A key wait runs on to the next retrace.
  void idle();

  uint64_t real_now_ns() { return clock_->now_ns(); }
  // Where virtual time stands at real time real_ns, in a wait that began at real time
  // wait_start_ns with virtual time at wait_virtual_ns: by the pacing's count, or, at
  // full speed and before the first retrace, as far on from the wait's start as real
  // time is.
  uint64_t virtual_at(uint64_t real_ns, uint64_t wait_start_ns, uint64_t wait_virtual_ns) const;

 private:
  void sleep(uint64_t ns);

  RealTime* clock_;
  bool full_speed_;
  PacerOptions options_;
  bool started_ = false;
  uint64_t start_real_ns_ = 0;     // real time when counting (re)started
  uint64_t start_virtual_ns_ = 0;  // virtual time then
  uint64_t last_sleep_ns_ = 0;     // real time the host last slept
};

}  // namespace pc
