// The software interrupts the modelled PC answers and their function numbers: the
// video BIOS (int 10h), the keyboard (16h), the time of day (1Ah), DOS (21h, the
// vectors) and the mouse driver (33h). A function goes in AH (AX for the mouse
// driver), a subfunction in AL or BL, as marked.
#pragma once

#include <cstdint>

namespace pc {

// AX of a call: the function in AH and the subfunction or argument in AL.
constexpr uint16_t ax_of(uint8_t ah, uint8_t al = 0) {
  return uint16_t(ah << 8 | al);
}

namespace vec {
inline constexpr uint8_t kVideo = 0x10;
inline constexpr uint8_t kKeyboard = 0x16;
inline constexpr uint8_t kTimeOfDay = 0x1A;
inline constexpr uint8_t kDos = 0x21;
inline constexpr uint8_t kMouse = 0x33;
}  // namespace vec

namespace int10 {
inline constexpr uint8_t kSetMode = 0x00;  // AL: the mode, bit 7 keeps video memory
inline constexpr uint8_t kSetCursor = 0x02;
inline constexpr uint8_t kGetCursor = 0x03;
inline constexpr uint8_t kWriteChar = 0x09;
inline constexpr uint8_t kGetMode = 0x0F;
inline constexpr uint8_t kPalette = 0x10;             // AL: one of the three below
inline constexpr uint8_t kAlternateSelect = 0x12;     // BL: kSelectScanLines
inline constexpr uint8_t kDisplayCombination = 0x1A;  // AL: kReadCombination

inline constexpr uint8_t kKeepMemory = 0x80;  // in AL of kSetMode
// Modes (AL of kSetMode).
inline constexpr uint8_t kModeText40 = 0x02;
inline constexpr uint8_t kModeText80 = 0x03;
inline constexpr uint8_t kModeEga = 0x10;
inline constexpr uint8_t kModeVga = 0x13;
// AL of kPalette.
inline constexpr uint8_t kSetPaletteRegister = 0x00;  // BL index, BH value
inline constexpr uint8_t kSetDacRegister = 0x10;      // BX index, DH red, CH green, CL blue
inline constexpr uint8_t kSetDacBlock = 0x12;         // BX first, CX count, ES:DX table
// BL of kAlternateSelect, AL the lines, and what the BIOS answers in AL.
inline constexpr uint8_t kSelectScanLines = 0x30;
inline constexpr uint8_t kScanLines200 = 0, kScanLines350 = 1, kScanLines400 = 2;
inline constexpr uint8_t kAlternateDone = 0x12;
// AL of kDisplayCombination, what a VGA BIOS answers in AL, and the code in BL.
inline constexpr uint8_t kReadCombination = 0x00;
inline constexpr uint8_t kCombinationDone = 0x1A;
inline constexpr uint16_t kVgaColour = 0x0008;
}  // namespace int10

namespace int16 {
inline constexpr uint8_t kRead = 0x00;
inline constexpr uint8_t kStatus = 0x01;
inline constexpr uint8_t kReadExtended = 0x10;
inline constexpr uint8_t kStatusExtended = 0x11;
}  // namespace int16

namespace int1a {
inline constexpr uint8_t kGetTicks = 0x00;
}  // namespace int1a

namespace int21 {
inline constexpr uint8_t kSetVector = 0x25;  // AL the vector, DS:DX the routine
inline constexpr uint8_t kGetVector = 0x35;  // AL the vector; ES:BX the routine
}  // namespace int21

namespace int33 {
inline constexpr uint16_t kReset = 0x0000;  // AX FFFFh when a driver answers, BX buttons
inline constexpr uint16_t kShowCursor = 0x0001;
inline constexpr uint16_t kHideCursor = 0x0002;
inline constexpr uint16_t kGetState = 0x0003;         // BX buttons, CX column, DX row
inline constexpr uint16_t kSetPosition = 0x0004;      // CX column, DX row
inline constexpr uint16_t kSetColumnRange = 0x0007;   // CX to DX
inline constexpr uint16_t kSetRowRange = 0x0008;      // CX to DX
inline constexpr uint16_t kSetEventRoutine = 0x000C;  // CX the event mask, ES:DX the routine
inline constexpr uint16_t kInstalled = 0xFFFF;
// Event conditions (the mask bits and AX of the event routine).
inline constexpr uint16_t kMoved = 0x0001;
inline constexpr uint16_t kLeftPressed = 0x0002;
inline constexpr uint16_t kLeftReleased = 0x0004;
}  // namespace int33

}  // namespace pc
