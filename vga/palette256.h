// Palette256, the palette type that the VGA package and the 256-colour cutter share.
#pragma once

#include <array>
#include <cstdint>

namespace vga {

// 256 colours of red, green, blue in colour order; 8-bit values as a PCX file holds
// them, 6-bit DAC values once scaled.
using Palette256 = std::array<uint8_t, 768>;

}  // namespace vga
