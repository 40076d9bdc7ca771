// The names of the display adapter's ports and register indexes, for the adapter
// model, the video BIOS, the graphics library, the packages and the tests.
//
// An indexed register is written as a program of the period writes it: the index to
// the group's index port, then the value to its data port. write_seq, write_gc and
// write_crtc do exactly that, two port writes (machine/api.h).
#pragma once

#include <array>
#include <cstdint>

namespace pc {

namespace port {
inline constexpr uint16_t kAttrAddressData = 0x3C0;  // index and data, alternately
inline constexpr uint16_t kAttrDataRead = 0x3C1;
inline constexpr uint16_t kSeqIndex = 0x3C4;
inline constexpr uint16_t kSeqData = 0x3C5;
inline constexpr uint16_t kDacPixelMask = 0x3C6;
inline constexpr uint16_t kDacReadIndex = 0x3C7;
inline constexpr uint16_t kDacWriteIndex = 0x3C8;
inline constexpr uint16_t kDacData = 0x3C9;  // red, green, blue; the index advances
inline constexpr uint16_t kMiscOutputRead = 0x3CC;
inline constexpr uint16_t kGcIndex = 0x3CE;
inline constexpr uint16_t kGcData = 0x3CF;
inline constexpr uint16_t kCrtcIndex = 0x3D4;
inline constexpr uint16_t kCrtcData = 0x3D5;
inline constexpr uint16_t kInputStatus1 = 0x3DA;  // reading it also resets the 3C0h flip-flop
}  // namespace port

// Input status 1 bits.
inline constexpr uint8_t kStatusDisplayDisabled = 0x01;
inline constexpr uint8_t kStatusVerticalRetrace = 0x08;

// Sequencer register indexes (3C4h/3C5h).
namespace seq {
inline constexpr uint8_t kReset = 0x00;
inline constexpr uint8_t kClockingMode = 0x01;
inline constexpr uint8_t kMapMask = 0x02;  // bits 0-3: CPU writes reach planes 0-3
inline constexpr uint8_t kCharMapSelect = 0x03;
inline constexpr uint8_t kMemoryMode = 0x04;
inline constexpr uint8_t kCount = 5;
}  // namespace seq

// Graphics controller register indexes (3CEh/3CFh).
namespace gc {
inline constexpr uint8_t kSetReset = 0x00;
inline constexpr uint8_t kEnableSetReset = 0x01;
inline constexpr uint8_t kColorCompare = 0x02;
inline constexpr uint8_t kDataRotate = 0x03;  // bits 0-2 rotate right, bits 3-4 function
inline constexpr uint8_t kReadMapSelect = 0x04;
inline constexpr uint8_t kMode = 0x05;  // bits 0-1 write mode, bit 3 read mode
inline constexpr uint8_t kMiscellaneous = 0x06;
inline constexpr uint8_t kColorDontCare = 0x07;
inline constexpr uint8_t kBitMask = 0x08;
inline constexpr uint8_t kCount = 9;

// Data rotate: the function select field.
inline constexpr uint8_t kFuncReplace = 0x00;
inline constexpr uint8_t kFuncAnd = 0x08;
inline constexpr uint8_t kFuncOr = 0x10;
inline constexpr uint8_t kFuncXor = 0x18;
// Mode register fields.
inline constexpr uint8_t kWriteModeMask = 0x03;
inline constexpr uint8_t kReadMode1 = 0x08;
}  // namespace gc

// CRT controller register indexes (3D4h/3D5h).
namespace crtc {
inline constexpr uint8_t kStartAddressHigh = 0x0C;
inline constexpr uint8_t kStartAddressLow = 0x0D;
inline constexpr uint8_t kCount = 0x19;
}  // namespace crtc

// Attribute controller indexes (3C0h).
namespace attr {
inline constexpr uint8_t kPaletteCount = 16;  // 00h-0Fh: the palette registers
inline constexpr uint8_t kModeControl = 0x10;
inline constexpr uint8_t kOverscan = 0x11;
inline constexpr uint8_t kPlaneEnable = 0x12;
inline constexpr uint8_t kPixelPanning = 0x13;
inline constexpr uint8_t kColorSelect = 0x14;
inline constexpr uint8_t kCount = 0x15;
inline constexpr uint8_t kIndexMask = 0x1F;
// The palette registers as a 16-colour mode set loads them: entry i is the DAC
// register that shows colour number i.
inline constexpr std::array<uint8_t, kPaletteCount> kEgaPalette{0,  1,  2,  3,  4,  5,  20, 7,
                                                                56, 57, 58, 59, 60, 61, 62, 63};
}  // namespace attr

}  // namespace pc
