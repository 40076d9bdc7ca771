// Reader of the Linux console font files (PSF1 and PSF2) with their Unicode tables, for
// the build's font generator. Only the glyph bitmaps and the character of each glyph are
// read; sequences of combining characters in the tables are skipped.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace pc {

struct PsfError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PsfFont {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t glyph_count = 0;
  uint32_t bytes_per_row = 0;
  std::vector<uint8_t> bitmaps;                   // glyph_count * height * bytes_per_row
  std::unordered_map<char32_t, uint32_t> glyphs;  // character -> first glyph that shows it

  // Rows of the glyph, top row first, each bytes_per_row bytes with bit 7 leftmost.
  std::span<const uint8_t> glyph(uint32_t index) const;
};

// Reads an uncompressed font file; throws PsfError on anything malformed.
PsfFont parse_psf(std::span<const uint8_t> file);

}  // namespace pc
