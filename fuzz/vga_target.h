// The drawing target of the VGA package's fuzz targets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/target.h"
#include "vga/screen256.h"

namespace fuzz {

// The target's sides from two choice words: a width of 0 is the screen; otherwise a
// block of any width and height of at most `largest` bytes in all.
struct TargetSize {
  uint16_t w = 0, h = 0;
};
inline TargetSize take_target_size(Input& in, uint32_t largest) {
  const uint16_t w = in.take_word(), h = in.take_word();
  if (w == 0) return {};
  const uint16_t width = w <= largest ? w : uint16_t(1 + w % largest);
  return {width, uint16_t(1 + h % std::max<uint32_t>(1, largest / width))};
}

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

// The bytes of block b as they are now.
inline std::vector<uint8_t> block_bytes(uint8_t b) {
  const vga::VBlock& e = vga::vblock(b);
  std::vector<uint8_t> bytes(size_t(e.Width) * e.Height);
  pc::machine().read_block(e.Data, bytes.data(), bytes.size());
  return bytes;
}

// "" when the n bytes at got are want's; else where they first differ.
inline std::string bytes_differ(const uint8_t* want, const uint8_t* got, size_t n, uint16_t width) {
  const auto d = std::mismatch(want, want + n, got);
  if (d.first == want + n) return "";
  const size_t at = size_t(d.first - want);
  return "byte " + std::to_string(at) + " (row " + std::to_string(at / width) + ", column " +
         std::to_string(at % width) + ") is " + std::to_string(*d.second) + ", not " +
         std::to_string(*d.first);
}

}  // namespace fuzz
