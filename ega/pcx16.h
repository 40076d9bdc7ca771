// Pcx16: loads a 16-colour PCX picture straight into one EGA page and programs its
// 16 colours from the header palette. The compressed data is read into one buffer
// as large as the heap allows; every run is stored as a block fill straight into the
// page while the map mask selects the plane being filled, one map-mask write per
// plane line. Where nothing watches the bus, each plane line is decoded in host
// memory and stored in one run before the next map-mask write or DOS call, with the
// same pixels, register writes and virtual time.
//
// Of the header only the vertical resolution (the number of scan lines), the
// 16-colour palette, the number of planes and the bytes per plane line are read. The
// rows are 80 bytes apart whatever the header says. Header values outside
// 1 <= NPlanes <= 4, 1 <= BytesPerLine <= 80 and 1 <= lines <= 350 never reach past
// the page's visible rows: plane lines beyond plane 3, bytes past column 80 and lines
// past row 350 are decoded and dropped.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/pcx_header.h"
#include "machine/api.h"

namespace ega {

// The header record of the loader: of its fields only VRes (the scan lines decoded),
// Palette, NPlanes (plane lines per scan line) and BytesPerLine (bytes per plane line)
// are read.
using PcxHeader16 = pc::PcxHeader;

// DAC register that shows colour number i under the mode's default attribute palette.
inline constexpr const std::array<uint8_t, 16>& EgaPaletteMap = pc::attr::kEgaPalette;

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
