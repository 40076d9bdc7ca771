// The drawing target of the VGA package's fuzz targets.
#pragma once

#include <cstdint>

#include "fuzz/target.h"
#include "vga/screen256.h"

namespace fuzz {

// Mode 13h as InitScreen256 leaves it, but for the black palette (loading that waits
// for two retraces, which costs more than most inputs), the VBlock table, guard blocks
// around it, and as the current target the screen (w = 0) or a new w x h block between
// guard blocks. Gives the target's block number.
inline uint8_t vga_target(guarded::Guards& g, uint16_t w, uint16_t h) {
  set_video_mode(pc::int10::kModeVga);
  vga::InitVBlocks();
  g.add();
  uint8_t b = vga::ScreenBlock;
  if (w) {
    vga::NewVBlock(b, w, h);
    g.add();
  }
  return b;
}

}  // namespace fuzz
