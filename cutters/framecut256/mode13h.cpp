/*
 * Drives the 256-colour screen through video BIOS calls for modes and colours, and through direct
 * memory access for pixels, which are addressed by the base and width in the shared Mode13hState.
 */
#include "cutters/framecut256/mode13h.h"

namespace framecut256 {
namespace {

// Row times width plus column: with the default width 320, (319, 199) gives 199 * 320 + 319 =
// 63999, still inside one segment.
pc::FarPtr pixel_address(int16_t x, int16_t y) {
  const Mode13hState& s = mode13h();
  return s.TargetBase + uint16_t(y * s.TargetWidth + x);
}

}  // namespace

bool InitMode13h() {
  pc::Regs r;
  r.ax = pc::ax_of(pc::int10::kDisplayCombination, pc::int10::kReadCombination);
  pc::intr(pc::vec::kVideo, r);
  // Tested before the mode set, so a failed query leaves the screen as it was.
  if (r.al() != pc::int10::kCombinationDone) return false;
  // The mode set's own colours stay until the picture's palette is loaded.
  pc::Regs set;
  set.ax = pc::ax_of(pc::int10::kSetMode, pc::int10::kModeVga);
  pc::intr(pc::vec::kVideo, set);
  return true;
}

void CloseMode13h() {
  pc::Regs r;
  r.ax = pc::ax_of(pc::int10::kSetMode, pc::int10::kModeText80);
  pc::intr(pc::vec::kVideo, r);
  pc::Regs lines;
  lines.ax = pc::ax_of(pc::int10::kAlternateSelect, pc::int10::kScanLines400);
  // The BIOS applies a scan line choice at the next mode set, not to the mode just set.
  lines.bx = pc::int10::kSelectScanLines;
  pc::intr(pc::vec::kVideo, lines);
}

void SetDacBios256(const vga::Palette256& palette) {
  // The BIOS reads the table from memory: a local copy on the stack.
  const pc::StackBuffer copy(uint16_t(palette.size()));
  const pc::FarPtr table = copy.ptr();
  pc::machine().write_block(table, palette.data(), palette.size());
  pc::Regs r;
  r.ax = pc::ax_of(pc::int10::kPalette, pc::int10::kSetDacBlock);
  // BX is the first DAC entry and CX the count, so entries 0 to 255 are replaced.
  r.bx = 0;
  r.cx = 256;
  r.es = table.seg;
  r.dx = table.off;
  pc::intr(pc::vec::kVideo, r);
}

void PutPixel256(int16_t x, int16_t y, uint8_t colour) {
  pc::pokeb(pixel_address(x, y), colour);
}

uint8_t GetPixel256(int16_t x, int16_t y) {
  return pc::peekb(pixel_address(x, y));
}

}  // namespace framecut256
