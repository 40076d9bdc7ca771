#include <algorithm>

#include "machine/machine.h"

namespace pc {

void Machine::interrupt(uint8_t n, Regs& r) {
  clock.charge(profile_.io_ns);
  interrupt_point();
  switch (n) {
    case 0x10:
      int10(r);
      break;
    case 0x16:
      int16(r);
      break;
    case 0x1A:
      int1a(r);
      break;
    case 0x21:
      int21(r);
      break;
    case 0x33:
      int33(r);
      break;
    default:
      break;  // an IRET
  }
}

void Machine::compute(uint64_t ns) {
  for (;;) {
    interrupt_point();
    if (ns == 0) return;
    // A service that is due but cannot deliver yet (interrupts off, or inside the
    // event routine) is tried again a retrace pulse later, as at any other point.
    const uint64_t next = next_service_ns_.load(std::memory_order_relaxed);
    const uint64_t slice =
        std::min(ns, next > clock.now_ns ? next - clock.now_ns : kRetracePulseNs);
    clock.charge(slice);
    ns -= slice;
  }
}

void Machine::enable_interrupts() {
  interrupts_enabled_ = true;
  // Input held back while interrupts were off is delivered now.
  if (!pending_.empty()) next_service_ns_.store(clock.now_ns, std::memory_order_relaxed);
  interrupt_point();
}

}  // namespace pc
