// Sprites16: sets of planar sprites read from the sprite files of the 16-colour
// cutter, and their drawing on the active EGA page with a per-pixel mask, clipped to
// a rectangular window.
//
// A sprite file holds records back to back and nothing else. A record is the word
// Lth (the whole record's size, the word included), the bytes N (8-pixel groups per
// row) and M (rows), then M rows of N groups of five bytes: the mask, then planes 0
// to 3. In memory a sprite is such a record without its length word.
//
// Drawing lets the adapter merge sprite and screen: the data rotate register shifts
// each sprite byte to the pixel position, a read of every screen byte fills the
// latches with the pixels already there, and the bit mask register lets only the
// sprite's opaque pixels inside the window through, for each of the two screen bytes
// a sprite byte straddles.
//
// The loader trusts no record. It keeps the first MaxSprites16 records and ignores
// the rest of a longer file; a record too short for its own N and M, a length word
// below 4, or a record the file ends inside ends the loading there, and that record
// is not kept. Every kept sprite therefore holds all the items PutSprite16 reads.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "machine/api.h"

namespace ega {

inline constexpr uint8_t MaxSprites16 = 20;

struct SpriteSet16 {
  // Sprite n (1 .. Count) is Sprites[n - 1]; its block holds Sizes[n - 1] bytes, the
  // size it was taken with and is released with.
  std::array<pc::FarPtr, MaxSprites16> Sprites{};
  std::array<uint16_t, MaxSprites16> Sizes{};
  int16_t Count = 0;
};

// The clip window of every PutSprite16 call, kept as byte columns and row offsets.
struct Sprites16State {
  int16_t WinLeftByte = 0;
  int16_t WinRightByte = 79;
  int16_t WinTopOffset = 0;
  int16_t WinBottomOffset = 27920;  // row 349
  uint8_t WinLeftMask = 0xFF;       // pixels of the left edge column inside the window
  uint8_t WinRightMask = 0xFF;      // pixels of the right edge column inside the window
};

inline Sprites16State& sprites16() {
  return pc::module<Sprites16State>();
}

// Fills the set from the file (the name cut to 79 characters); a file that cannot be
// opened gives Count = 0. Each sprite's block comes straight from the heap: when it
// does not fit, the program ends with run-time error 203.
void LoadSprites16(SpriteSet16& set, std::string_view name);
// Releases sprites 1 .. Count. The set is not changed and is not used again until it
// is loaded anew.
void FreeSprites16(SpriteSet16& set);
// Draws the sprite record at sprite with its top-left pixel at (x, y) of ActivePage.
// Leaves no rotation, map mask FFh and bit mask FFh.
void PutSprite16(int16_t x, int16_t y, pc::FarPtr sprite);
// The window's corners, both included, for a window inside the screen.
void SetSpriteWindow16(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// A sprite record's N (bytes per row) and M (rows).
inline uint8_t SpriteBytesPerRow16(pc::FarPtr sprite) {
  return pc::peekb(sprite);
}
inline uint8_t SpriteRows16(pc::FarPtr sprite) {
  return pc::peekb(sprite + 1);
}

}  // namespace ega
