#include "vga/mousedriver256.h"

namespace vga {

void DetectMouse256() {
  int16_t& state = mouseDriver256().MouseState;
  if (state == -1) state = pc::detect_mouse_driver() ? 0 : -2;
}

void MouseCall256(uint16_t function, uint16_t cx, uint16_t dx, uint16_t es) {
  pc::mouse_call(function, cx, dx, es);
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
