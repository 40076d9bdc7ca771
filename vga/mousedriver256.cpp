/*
 * Looks up the mouse interrupt's vector through DOS, resets the driver once and keeps the outcome
 * in MouseState; the wrappers go straight to the interrupt without consulting it, so detection
 * comes first.
 */
#include "vga/mousedriver256.h"

namespace vga {
namespace {

constexpr uint8_t kMouseVector = pc::vec::kMouse;
// Compared as a little-endian word: CFh is the byte at the vector's address, 00h the one after.
constexpr uint16_t kIretAndZero = 0x00CF;  // IRET, then a zero byte

pc::FarPtr mouse_vector() {
  pc::Regs r;
  r.ax = pc::ax_of(pc::int21::kGetVector, kMouseVector);
  pc::intr(pc::vec::kDos, r);
  return {r.es, r.bx};
}

}  // namespace

void DetectMouse256() {
  int16_t& state = mouseDriver256().MouseState;
  if (state != -1) return;
  const pc::FarPtr vector = mouse_vector();
  // Must precede the reset, since an interrupt through a nil vector would execute whatever lies at
  // 0000:0000.
  if (vector.is_nil() || pc::peekw(vector) == kIretAndZero) {
    state = -2;
    return;
  }
  pc::Regs r;
  r.ax = pc::int33::kReset;
  r.bx = 0;
  pc::intr(kMouseVector, r);
  state = r.ax == 0 ? -2 : 0;
}

void MouseCall256(uint16_t function, uint16_t cx, uint16_t dx, uint16_t es) {
  pc::Regs r;
  r.ax = function;
  r.cx = cx;
  r.dx = dx;
  r.es = es;
  pc::intr(kMouseVector, r);
}

void SetMouseXLimits256(uint16_t min, uint16_t max) {
  MouseCall256(pc::int33::kSetColumnRange, min, max);
}
void SetMouseYLimits256(uint16_t min, uint16_t max) {
  MouseCall256(pc::int33::kSetRowRange, min, max);
}
void SetMousePos256(uint16_t x, uint16_t y) {
  MouseCall256(pc::int33::kSetPosition, x, y);
}

}  // namespace vga
