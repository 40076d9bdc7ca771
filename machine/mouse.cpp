#include "machine/mouse.h"

#include <algorithm>

#include "machine/services.h"

namespace pc {
namespace {

// Where vector 33h points for each kind of mouse set-up: a resident driver's entry,
// an IRET followed by a zero byte (the stub every vector points at), or nothing.
constexpr FarPtr kDriverEntry{0xC800, 0x0010};
constexpr FarPtr kIretStub{0xF000, 0xFF53};

}  // namespace

void MouseDriver::reset() {
  x = y = 0;
  min_x = min_y = 0;
  max_x = 639;
  max_y = 199;
  buttons = 0;
  event_mask = 0;
  event_routine = {};
}

void MouseDriver::install(Bus& bus) const {
  uint8_t* ram = bus.ram();
  FarPtr vector;
  switch (kind_) {
    case MouseKind::Driver:
    case MouseKind::Dead:
      vector = kDriverEntry;
      ram[kDriverEntry.linear()] = 0xEB;  // a short jump past the driver's signature
      ram[kDriverEntry.linear() + 1] = 0x10;
      break;
    case MouseKind::Iret:
      vector = kIretStub;
      break;
    case MouseKind::None:
      break;
  }
  bus.set_vector(vec::kMouse, vector);
}

void MouseDriver::int33(Regs& r) {
  // With no driver the vector leads to an IRET (or nowhere): nothing answers.
  if (kind_ == MouseKind::None || kind_ == MouseKind::Iret) return;
  if (kind_ == MouseKind::Dead) {
    if (r.ax == int33::kReset) r.ax = 0;
    return;
  }
  switch (r.ax) {
    case int33::kReset:
      reset_and_status(r);
      break;
    case int33::kShowCursor:
    case int33::kHideCursor:
      break;  // the driver's own cursor is never shown
    case int33::kGetState:
      get_state(r);
      break;
    case int33::kSetPosition:
      set_position(int16_t(r.cx), int16_t(r.dx));
      break;
    case int33::kSetColumnRange:
      set_column_range(int16_t(r.cx), int16_t(r.dx));
      break;
    case int33::kSetRowRange:
      set_row_range(int16_t(r.cx), int16_t(r.dx));
      break;
    case int33::kSetEventRoutine:
      set_event_routine(r.cx, FarPtr{r.es, r.dx});
      break;
    default:
      break;
  }
}

void MouseDriver::reset_and_status(Regs& r) {
  event_mask = 0;
  event_routine = {};
  buttons = 0;
  min_x = 0;
  min_y = 0;
  x = (max_x + 1) / 2;
  y = (max_y + 1) / 2;
  r.ax = int33::kInstalled;
  r.bx = 3;
}

void MouseDriver::get_state(Regs& r) const {
  r.bx = buttons;
  r.cx = uint16_t(x);
  r.dx = uint16_t(y);
}

void MouseDriver::set_position(int new_x, int new_y) {
  x = std::clamp(new_x, min_x, max_x);
  y = std::clamp(new_y, min_y, max_y);
}

void MouseDriver::set_column_range(int a, int b) {
  if (a > b) std::swap(a, b);
  min_x = a;
  max_x = b;
  x = std::clamp(x, a, b);
}

void MouseDriver::set_row_range(int a, int b) {
  if (a > b) std::swap(a, b);
  min_y = a;
  max_y = b;
  y = std::clamp(y, a, b);
}

void MouseDriver::set_event_routine(uint16_t mask, FarPtr routine) {
  event_mask = mask;
  event_routine = routine;
}

void MouseDriver::move_to(int new_x, int new_y) {
  const int cx = std::clamp(new_x, min_x, max_x);
  const int cy = std::clamp(new_y, min_y, max_y);
  if (cx == x && cy == y) return;
  x = cx;
  y = cy;
  event(int33::kMoved);
}

void MouseDriver::button(int b, bool down) {
  b = std::clamp(b, 0, 2);
  const uint16_t bit = uint16_t(1u << b);
  buttons = down ? uint16_t(buttons | bit) : uint16_t(buttons & ~bit);
  // Pressed and released bits of the left, right and middle buttons, in turn.
  event(uint16_t(int33::kLeftPressed << (2 * b + (down ? 0 : 1))));
}

void MouseDriver::mode_set(VideoMode m) {
  max_x = m == VideoMode::Vga ? 319 : 639;
  max_y = m == VideoMode::Ega ? 349 : 199;
}

void MouseDriver::drop_event_routine() {
  event_mask = 0;
  event_routine = {};
}

void MouseDriver::event(uint16_t condition) {
  if (kind_ != MouseKind::Driver) return;
  if (!(event_mask & condition) || event_routine.is_nil()) return;
  Regs r;
  r.ax = condition;
  r.bx = buttons;
  r.cx = uint16_t(x);
  r.dx = uint16_t(y);
  scheduler_.in_interrupt = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{scheduler_.in_interrupt};
  routines_.call(event_routine, r);
}

}  // namespace pc
