#include "machine/scheduler.h"

#include <algorithm>

namespace pc {

void Scheduler::reset() {
  next_ns_.store(UINT64_MAX);
  services_ = 0;
  interrupts_enabled = true;
  in_interrupt = false;
}

void Scheduler::compute_in_slices(Clock& clock, uint64_t ns) {
  for (;;) {
    interrupt_point(clock);
    if (ns == 0) return;
    // A service that is due but cannot deliver yet (interrupts off, or inside the
    // event routine) is tried again a retrace pulse later, as at any other point.
    const uint64_t next = next_ns();
    const uint64_t slice =
        std::min(ns, next > clock.now_ns ? next - clock.now_ns : kRetracePulseNs);
    clock.charge(slice);
    ns -= slice;
  }
}

void Scheduler::skip_polls(Clock& clock, uint64_t start_ns, bool saw_retrace) {
  const uint64_t now = clock.now_ns, poll_ns = now - start_ns;
  if (poll_ns == 0 || now < start_ns) return;
  const uint64_t limit = std::min({next_ns(), Clock::time_of_tick(Clock::ticks_at(start_ns) + 1),
                                   saw_retrace ? Clock::retrace_edge_after(start_ns) : UINT64_MAX});
  if (limit <= now) return;
  clock.now_ns = now + (limit - now - 1) / poll_ns * poll_ns;
}

}  // namespace pc
