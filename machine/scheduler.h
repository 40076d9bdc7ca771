// The scheduler of the machine's services: when the next interrupt point must serve
// (input due, a retrace to present, Ctrl+C), the interrupt flag, and the time the
// processor spends computing on its own.
//
// Models: interrupt points and the interrupt flag as the programs see them. Leaves
// out: hardware interrupts as such; what a service does is the machine's (machine.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "machine/clock.h"

namespace pc {

class Scheduler {
 public:
  Scheduler() = default;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  // Nothing due, interrupts enabled, no service counted; the service routine stays.
  void reset();

  // What an interrupt point runs when a service is due.
  void set_service(std::function<void()> service) { service_ = std::move(service); }

  // An interrupt point at the clock's time: port reads and writes, reads of the BIOS
  // data area, BIOS, DOS and mouse-driver calls and charged computation. Pending input
  // is delivered here.
  void interrupt_point(const Clock& clock) {
    if (clock.now_ns >= next_ns_.load(std::memory_order_relaxed)) [[unlikely]]
      serve();
  }
  void serve() {
    ++services_;
    service_();
  }
  // The virtual time at which the next interrupt point serves.
  uint64_t next_ns() const { return next_ns_.load(std::memory_order_relaxed); }
  void set_next_ns(uint64_t t) { next_ns_.store(t, std::memory_order_relaxed); }
  // From any thread (Ctrl+C): the next interrupt point serves.
  void serve_soon() { next_ns_.store(0); }
  // How many times interrupt points have served.
  uint64_t services() const { return services_; }

  // Time the processor spends computing on its own (the software reals). It passes
  // in slices that end where a service falls due, so input, the mouse event routine
  // and presentations happen at the virtual times they fall on during it.
  void compute(Clock& clock, uint64_t ns) {
    // Most computing ends before anything falls due: one charge, no slices.
    const uint64_t next = next_ns();
    if (clock.now_ns < next && ns < next - clock.now_ns) [[likely]] {
      clock.charge(ns);
      return;
    }
    compute_in_slices(clock, ns);
  }
  // Called by a loop that only polls (the tick count, the retrace bit), after a poll
  // that began at start_ns found nothing and was served no interrupt point. Virtual
  // time runs on by as many whole polls of the same length as cannot see a change:
  // none reaches the next tick, the next edge of the retrace pulse (when the poll
  // read the register that shows it: saw_retrace), or the next interrupt point due.
  // The loop's next poll then finds what polling all the way would have found, at
  // the same virtual time.
  void skip_polls(Clock& clock, uint64_t start_ns, bool saw_retrace = true);

  // The interrupt flag, and whether the mouse event routine is running: input is
  // delivered only when both allow it.
  bool interrupts_enabled = true;
  bool in_interrupt = false;
  bool can_deliver() const { return interrupts_enabled && !in_interrupt; }

 private:
  void compute_in_slices(Clock& clock, uint64_t ns);

  std::atomic<uint64_t> next_ns_{UINT64_MAX};
  uint64_t services_ = 0;
  std::function<void()> service_;
};

}  // namespace pc
