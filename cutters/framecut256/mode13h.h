// Mode13h: the 256-colour cutter's screen unit. Mode 13h on and off, the DAC loaded
// through the video BIOS, and single pixels of the screen. Its target is always the
// whole screen; it holds the cutter's ScreenPalette, which the decoder fills.
#pragma once

#include <cstdint>

#include "machine/api.h"
#include "vga/palette256.h"

namespace framecut256 {

struct Mode13hState {
  pc::FarPtr TargetBase{0xA000, 0x0000};
  uint16_t TargetWidth = 320;
  uint16_t TargetHeight = 200;
  vga::Palette256 ScreenPalette{};
};

inline Mode13hState& mode13h() {
  return pc::module<Mode13hState>();
}

bool InitMode13h();  // false, and nothing changed, when no VGA is present
void CloseMode13h();
void SetDacBios256(const vga::Palette256& palette);
// One pixel of the target, with no bounds check: the address wraps inside the segment.
void PutPixel256(int16_t x, int16_t y, uint8_t colour);
uint8_t GetPixel256(int16_t x, int16_t y);

}  // namespace framecut256
