// The BIOS data area at 0040h:0000h: the fields the modelled BIOS keeps and the
// programs read, by their offsets in segment 0040h.
#pragma once

#include <cstdint>

#include "machine/types.h"

namespace pc::bda {

inline constexpr uint16_t kSegment = 0x0040;
inline constexpr uint16_t kVideoMode = 0x49;  // byte: the current video mode
inline constexpr uint16_t kColumns = 0x4A;    // byte: text columns of the mode
inline constexpr uint16_t kCursorPos = 0x50;  // 8 pages of (column, row) bytes
inline constexpr uint16_t kCursorPosSize = 16;
inline constexpr uint16_t kTickCount = 0x6C;     // dword: timer ticks since midnight
inline constexpr uint16_t kMidnight = 0x70;      // byte: 1 once the count passed midnight
inline constexpr uint16_t kRowsMinusOne = 0x84;  // byte: text rows of the mode, less one

// The field as a far pointer, and as the linear address the bus sees.
constexpr FarPtr at(uint16_t offset) {
  return {kSegment, offset};
}
constexpr uint32_t linear(uint16_t offset) {
  return at(offset).linear();
}

}  // namespace pc::bda
