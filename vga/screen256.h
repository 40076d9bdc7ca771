// Screen256: the base module of the VGA package. It switches between mode 13h and
// text mode, keeps the table of 20 pixel blocks (VBlocks) of which block 1 is the
// screen itself, selects the block that all drawing goes to (the current target),
// copies whole blocks to and from the target, draws clipped lines, loads the DAC,
// fades the palette in and out, paces frames by the BIOS timer tick, and owns the
// package's guarded allocation and fatal exit.
//
// Every module of the package draws through the target variables below; the mouse
// pointer's event routine switches them for the length of its call, so drawing
// code reads them anew rather than keeping copies.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "machine/api.h"
#include "vga/palette256.h"

namespace vga {

struct VBlock {
  uint8_t Free = 1;  // 1: slot free, 0: in use
  // Where the pointer's save-under last took the block's rectangle from; a negative
  // value marks a block that holds none. Only the pointer module uses them.
  int16_t X = 0;
  int16_t Y = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  pc::FarPtr Data;  // Width * Height bytes, row after row
};

inline constexpr uint8_t MaxVBlocks = 20;
inline constexpr uint8_t ScreenBlock = 1;
inline constexpr pc::FarPtr ScreenBase{0xA000, 0x0000};
inline constexpr uint16_t ScreenWidth = 320;
inline constexpr uint16_t ScreenHeight = 200;

struct Screen256State {
  std::array<VBlock, MaxVBlocks> VBlocks{};  // block b is VBlocks[b - 1]; use vblock(b)
  // The current target: copies of the selected block's Data, Width and Height.
  uint8_t TargetBlock = ScreenBlock;
  pc::FarPtr TargetBase = ScreenBase;
  uint16_t TargetWidth = ScreenWidth;
  uint16_t TargetHeight = ScreenHeight;
  Palette256 ScreenPalette{};  // the package's current palette (filled by LoadPalette256)
  int32_t LastTick = 0;        // tick count at the last fade step or frame wait
  int32_t FrameTicks = 0;      // FrameWait256 waits for more than this many ticks
};

// The module's variables in the running program.
inline Screen256State& screen256() {
  return pc::module<Screen256State>();
}

// Table entry of block number b (1..MaxVBlocks). Any other number is a programming
// error that stops the program with a message on standard error.
VBlock& vblock(uint8_t b);

bool InitScreen256();  // false, and nothing changed, when no VGA is present
void CloseScreen256();
void InitVBlocks();
void NewVBlock(uint8_t& b, uint16_t width, uint16_t height);
void FreeVBlock(uint8_t& b);
void SetTarget(uint8_t b);
// Whole-block copies between block b and the target's rectangle at (x, y). They do
// not clip: the caller keeps the rectangle inside the target.
void PutVBlock(uint8_t b, int16_t x, int16_t y);
void GetVBlock(uint8_t b, int16_t x, int16_t y);
void Line256(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);

void SetDac256(const Palette256& palette);
void SetBlackPalette256();
void ShowPalette256();
void FadeIn256();
void FadeOut256();
void FrameWait256();

void GetMemChecked256(pc::FarPtr& p, uint16_t size);
[[noreturn]] void Fatal256(std::string_view message);

// The 32-bit BIOS tick count, read as its two words.
int32_t ReadTicks256();

}  // namespace vga
