#include "machine/machine.h"
#include "machine/services.h"

namespace pc {

void Machine::interrupt(uint8_t n, Regs& r) {
  bus.charge(profile_.io_ns);
  bus.interrupt_point();
  switch (n) {
    case vec::kVideo:
      video_bios.int10(r);
      break;
    case vec::kKeyboard:
      int16(r);
      break;
    case vec::kTimeOfDay:
      if (r.ah() == int1a::kGetTicks) timer.get_ticks(r);
      break;
    case vec::kDos:
      dos.int21(r);
      break;
    case vec::kMouse:
      mouse.int33(r);
      break;
    default:
      break;  // an IRET
  }
}

// Reading a key waits on the host through the machine; the status is the buffer's.
void Machine::int16(Regs& r) {
  switch (r.ah()) {
    case int16::kRead:
    case int16::kReadExtended: {
      const KeyStroke k = wait_key();
      r.ax = uint16_t(k.scan << 8 | k.ascii);
      break;
    }
    case int16::kStatus:
    case int16::kStatusExtended:
      keyboard.status(r);
      break;
    default:
      break;
  }
}

void Machine::enable_interrupts() {
  scheduler.interrupts_enabled = true;
  // Input held back while interrupts were off is delivered now.
  if (!host_side_.pending.empty()) scheduler.set_next_ns(clock.now_ns);
  interrupt_point();
}

}  // namespace pc
