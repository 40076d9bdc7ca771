// Virtual time kept in step with real time, for a host that shows the machine as it
// runs (the window, the web page). At a retrace whose screen changed the host sleeps
// while virtual time runs ahead of real time; a retrace that shows nothing new lets
// virtual time run on ahead, up to a longest lead, and the host then waits the lead out
// in its window's wait for input, so a program polling while nothing changes wakes the
// host a few times a second rather than at every retrace. The next changed screen is
// shown when it would have been had every retrace been slept up to. When virtual time
// falls more than 100 ms behind (a stall), counting starts again from there instead of
// racing to catch up. At full speed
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
  // A key wait gives the machine its turn at least this often: on the desktop Ctrl+C
  // is a signal, which does not end the window's wait for input.
  uint64_t longest_idle_ns = 250'000'000;
  // How far virtual time may run ahead of real time over retraces that show nothing
  // new before the host waits: input that comes during the wait is taken at the retrace
  // that follows it, at most this much later in virtual time than at a retrace slept up
  // to.
  uint64_t longest_lead_ns = 100'000'000;
};

class Pacer {
 public:
  // The clock must outlive the pacer. full_speed: no pacing to real time.
  Pacer(RealTime& clock, bool full_speed, PacerOptions options = {});

  // A virtual retrace that shows a changed screen begins at virtual_ns: before it is
  // shown, sleeps off any lead of virtual time beyond one frame.
  void before_frame(uint64_t virtual_ns);
  // A virtual retrace began at virtual_ns: sleeps until real time has caught up, and
  // returns 0. Unchanged: the retrace showed nothing new, and the pacer sleeps not; it
  // returns the lead for the host to wait out (woken by input) once that is the
  // longest lead or more, else 0.
  uint64_t retrace(uint64_t virtual_ns, bool changed = true);
  // The host waited (the lead that retrace returned, or less).
  void waited() { last_sleep_ns_ = clock_->now_ns(); }
  // The last retrace showed nothing new and was let run ahead of real time, short of
  // the longest lead.
  bool running_ahead() const { return running_ahead_; }
  // A key wait runs on to the next retrace.
  void idle();

  uint64_t real_now_ns() { return clock_->now_ns(); }
  uint64_t longest_idle_ns() const { return options_.longest_idle_ns; }
  // Where virtual time stands at real time real_ns, in a wait that began at real time
  // wait_start_ns with virtual time at wait_virtual_ns: by the pacing's count, or, at
  // full speed and before the first retrace, as far on from the wait's start as real
  // time is.
  uint64_t virtual_at(uint64_t real_ns, uint64_t wait_start_ns, uint64_t wait_virtual_ns) const;

 private:
  void sleep(uint64_t ns);
  // Virtual time ahead of real time at now_ns by the pacing's count (negative: behind).
  int64_t ahead(uint64_t virtual_ns, uint64_t now_ns) const {
    return int64_t(virtual_ns - start_virtual_ns_) - int64_t(now_ns - start_real_ns_);
  }

  RealTime* clock_;
  bool full_speed_;
  PacerOptions options_;
  bool started_ = false;
  uint64_t start_real_ns_ = 0;     // real time when counting (re)started
  uint64_t start_virtual_ns_ = 0;  // virtual time then
  uint64_t last_sleep_ns_ = 0;     // real time the host last slept
  bool running_ahead_ = false;
};

}  // namespace pc
