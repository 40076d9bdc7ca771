// The int 33h mouse driver: reset, position, ranges and the event routine, which
// the driver calls at interrupt points with the new column and row.
#include <algorithm>

#include "machine/machine.h"

namespace pc {

void Machine::int33(Regs& r) {
  // With no driver the vector leads to an IRET (or nowhere): nothing answers.
  if (config_.mouse == MouseKind::None || config_.mouse == MouseKind::Iret) return;
  if (config_.mouse == MouseKind::Dead) {
    if (r.ax == 0) r.ax = 0;
    return;
  }
  switch (r.ax) {
    case 0x0000:
      mouse.event_mask = 0;
      mouse.event_routine = {};
      mouse.buttons = 0;
      mouse.min_x = 0;
      mouse.min_y = 0;
      mouse.x = (mouse.max_x + 1) / 2;
      mouse.y = (mouse.max_y + 1) / 2;
      r.ax = 0xFFFF;
      r.bx = 3;
      break;
    case 0x0001:
    case 0x0002:
      break;  // the driver's own cursor is never shown
    case 0x0003:
      r.bx = mouse.buttons;
      r.cx = uint16_t(mouse.x);
      r.dx = uint16_t(mouse.y);
      break;
    case 0x0004:
      mouse.x = std::clamp<int>(int16_t(r.cx), mouse.min_x, mouse.max_x);
      mouse.y = std::clamp<int>(int16_t(r.dx), mouse.min_y, mouse.max_y);
      break;
    case 0x0007:
    case 0x0008: {
      int lo = int16_t(r.cx), hi = int16_t(r.dx);
      if (lo > hi) std::swap(lo, hi);
      int& mn = r.ax == 7 ? mouse.min_x : mouse.min_y;
      int& mx = r.ax == 7 ? mouse.max_x : mouse.max_y;
      int& pos = r.ax == 7 ? mouse.x : mouse.y;
      mn = lo;
      mx = hi;
      pos = std::clamp(pos, lo, hi);
      break;
    }
    case 0x000C:
      mouse.event_mask = r.cx;
      mouse.event_routine = FarPtr{r.es, r.dx};
      break;
    default:
      break;
  }
}

void Machine::mouse_event(uint16_t condition) {
  if (config_.mouse != MouseKind::Driver) return;
  if (!(mouse.event_mask & condition) || mouse.event_routine.is_nil()) return;
  Regs r;
  r.ax = condition;
  r.bx = mouse.buttons;
  r.cx = uint16_t(mouse.x);
  r.dx = uint16_t(mouse.y);
  in_interrupt_ = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{in_interrupt_};
  call_far(mouse.event_routine, r);
}

}  // namespace pc
