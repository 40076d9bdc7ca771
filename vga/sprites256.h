// Sprites256: sets of byte-per-pixel sprites read from the sprite files of the
// 256-colour cutter, and their drawing into the current target of Screen256 with
// colour 0 transparent, clipped on all four sides of the target.
//
// A sprite file holds records back to back and nothing else. A record is the word
// Lth (the bytes that follow it), then Lth bytes: the words Width and Height and
// Width * Height colour indices, row after row. In memory a sprite is such a record
// without its length word.
//
// The loader trusts no record: one whose length cannot hold its own pixels is a
// reading error, and a file of more than MaxSprites256 records is refused, so that
// drawing never reads past a record and loading never writes past the set.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "machine/api.h"

namespace vga {

inline constexpr uint8_t MaxSprites256 = 16;

struct SpriteSet256 {
  uint8_t Count = 0;  // sprites 1 .. Count are loaded
  // Sprite n is Sprites[n - 1]; its record holds Sizes[n - 1] bytes, the size its
  // owner releases it with.
  std::array<pc::FarPtr, MaxSprites256> Sprites{};
  std::array<uint16_t, MaxSprites256> Sizes{};
};

// Fills the set from the file (the name cut to 79 characters). The set must be empty:
// nothing it held before is released. Ends the program with "File not found " or
// "Reading error in " and the name, with "Too many sprites in " and the name for a
// file of more than MaxSprites256 records, or with the memory message of
// GetMemChecked256.
void LoadSprites256(SpriteSet256& set, std::string_view name);

// Draws the sprite record at s into the current target with its top-left pixel at
// (x, y); pixels of colour 0 leave the target as it was. A sprite of width or height
// 0 draws nothing.
void PutSprite256(pc::FarPtr s, int16_t x, int16_t y);

// The sprite's Width and Height words.
inline uint16_t SpriteWidth256(pc::FarPtr s) {
  return pc::peekw(s);
}
inline uint16_t SpriteHeight256(pc::FarPtr s) {
  return pc::peekw(s + 2);
}

// Byte n of the heap block at p, through a pointer whose offset is below 16. A block
// may start at offset 8 and be nearly 64 KB long; formed this way no offset that
// reaches into it wraps inside its segment.
inline pc::FarPtr FarByte256(pc::FarPtr p, uint32_t n) {
  const uint32_t linear = p.linear() + n;
  return {uint16_t(linear >> 4), uint16_t(linear & 15)};
}

}  // namespace vga
