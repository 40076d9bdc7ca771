// Pcx16: loads a 16-colour PCX picture straight into one EGA page and programs its
// 16 colours from the header palette. The compressed data is read into one buffer
// as large as the heap allows; every run is stored as a block fill straight into the
// page while the map mask selects the plane being filled, one map-mask write per
// plane line.
//
// Of the header only the vertical resolution (the number of scan lines), the
// 16-colour palette, the number of planes and the bytes per plane line are read. The
// rows are 80 bytes apart whatever the header says. Header values outside
// 1 <= NPlanes <= 4, 1 <= BytesPerLine <= 80 and 1 <= lines <= 350 never reach past
// the page's visible rows: plane lines beyond plane 3, bytes past column 80 and lines
// past row 350 are decoded and dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "machine/api.h"

namespace ega {

struct PcxHeader16 {
  uint8_t Manufacturer;
  uint8_t Version;
  uint8_t Encoding;
  uint8_t BitsPerPixel;
  uint16_t Window[4];
  uint16_t HRes;
  uint16_t VRes;        // scan lines decoded
  uint8_t Palette[48];  // 16 triples red, green, blue of 8 bits, colour 0 first
  uint8_t Reserved;
  uint8_t NPlanes;        // plane lines per scan line
  uint16_t BytesPerLine;  // bytes per plane line
  uint16_t PaletteInfo;
  uint8_t Filler[58];
};
static_assert(sizeof(PcxHeader16) == 128);
static_assert(offsetof(PcxHeader16, VRes) == 14 && offsetof(PcxHeader16, Palette) == 16);
static_assert(offsetof(PcxHeader16, NPlanes) == 65 && offsetof(PcxHeader16, BytesPerLine) == 66);

// DAC register that shows colour number i under the mode's default attribute palette.
inline constexpr std::array<uint8_t, 16> EgaPaletteMap{0,  1,  2,  3,  4,  5,  20, 7,
                                                       56, 57, 58, 59, 60, 61, 62, 63};

struct Pcx16State {
  PcxHeader16 Header{};  // the header of the last picture loaded
};

inline Pcx16State& pcx16() {
  return pc::module<Pcx16State>();
}

// Decodes the picture file name (its first 79 characters) onto page (0 or 1) and
// sets the palette. A file that cannot be opened ends the program through Fatal
// with "File not found :" and the name.
void LoadPcx16(std::string_view name, uint8_t page);
// Programs the 16 colours from the header of the last picture through the BGI.
void SetPcxPalette16();

}  // namespace ega
