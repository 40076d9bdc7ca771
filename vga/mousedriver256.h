// MouseDriver256: finds out once whether a mouse driver is resident, and wraps the
// three driver functions that the sprite pointer needs.
#pragma once

#include <cstdint>

#include "machine/api.h"

namespace vga {

struct MouseDriver256State {
  int16_t MouseState = -1;  // -1 not yet detected, 0 driver present, -2 no driver
};

inline MouseDriver256State& mouseDriver256() {
  return pc::module<MouseDriver256State>();
}

// Sets MouseState the first time it is called: no driver when interrupt vector 33h is
// nil or leads to an IRET followed by a zero byte, or when the driver's reset answers 0.
void DetectMouse256();
void SetMouseXLimits256(uint16_t min, uint16_t max);  // driver function 7
void SetMouseYLimits256(uint16_t min, uint16_t max);  // driver function 8
void SetMousePos256(uint16_t x, uint16_t y);          // driver function 4

// Calls the driver with AX = function, CX and DX, as the wrappers do; ES:DX carries a
// far routine when es is given.
void MouseCall256(uint16_t function, uint16_t cx, uint16_t dx, uint16_t es = 0);

}  // namespace vga
