// The two sprite file formats. A file holds records back to back, nothing before,
// between or after them; a set file is several one-record files joined.
//
// Planar record (16 colours):
//   word Lth   size of the whole record, this word included: 5 * N * M + 4
//   byte N     8-pixel groups per row
//   byte M     rows
//   5 * N * M  per group: mask byte (1 = drawn), then the bytes of planes 0..3;
//              bit 7 of each byte is the group's leftmost pixel
// Byte-per-pixel record (256 colours, colour 0 transparent when drawn):
//   word Lth   bytes that follow this word: 4 + Width * Height
//   word Width, word Height
//   Width * Height colour indices, rows from the top, no padding
// Words are little-endian. Lth is a signed word: a record holds at most 32767 bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/pcxfile/image.h"

namespace pcxfile {

enum class SpriteFormat { Planar, BytePerPixel };

inline constexpr size_t kMaxSpriteRecordBytes = 32767;

// A sprite as pixels: a colour index and a drawn/transparent flag per pixel. A planar
// record is 8 * N pixels wide, since the format does not store the pixel width.
struct Sprite {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> colours;  // width * height
  std::vector<uint8_t> opaque;   // width * height, 1 = drawn

  Sprite() = default;
  Sprite(int w, int h)
      : width(w), height(h), colours(size_t(w) * size_t(h)), opaque(colours.size()) {}
  uint8_t colour(int x, int y) const { return colours[size_t(y) * size_t(width) + size_t(x)]; }
  bool drawn(int x, int y) const { return opaque[size_t(y) * size_t(width) + size_t(x)] != 0; }
  void set(int x, int y, uint8_t colour, bool is_drawn);
};

// All records of a file; an empty file gives none. A record that is cut short, whose
// length word disagrees with its sizes, or that is longer than 32767 bytes throws
// FormatError naming the record and its offset.
std::vector<Sprite> parse_planar_sprites(std::span<const uint8_t> file);
std::vector<Sprite> parse_bpp_sprites(std::span<const uint8_t> file);
std::vector<Sprite> parse_sprites(std::span<const uint8_t> file, SpriteFormat format);

// One record. Planar: colours 0..15; pixels past the width in the last group are
// transparent with colour 0. Byte-per-pixel: the colours as they stand (the flag
// plays no part; colour 0 is what is transparent there). Throws FormatError when the
// sprite does not fit the format.
std::vector<uint8_t> encode_planar_sprite(const Sprite& sprite);
std::vector<uint8_t> encode_bpp_sprite(const Sprite& sprite);

}  // namespace pcxfile
