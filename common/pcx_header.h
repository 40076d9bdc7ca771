// The 128-byte header of a PCX picture as the packages and the cutters read it: one
// record at the file's own offsets, its words read in place (little-endian), whatever
// fields a reader uses. The host's artist tools read their files with their own
// portable reader (tools/pcxfile).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace pc {

static_assert(std::endian::native == std::endian::little, "PCX words are read in place");

// Every field sits at its natural alignment, so the record has no padding: the
// asserts below hold it to the file's layout.
struct PcxHeader {
  uint8_t Manufacturer;  // 10
  uint8_t Version;
  uint8_t Encoding;  // 1: run-length
  uint8_t BitsPerPixel;
  uint16_t Window[4];   // xmin, ymin, xmax, ymax
  uint16_t HRes;        // the width; the 256-colour decoder takes it as the row distance
  uint16_t VRes;        // the height; the packages take it as the rows to decode
  uint8_t Palette[48];  // 16 triples red, green, blue of 8 bits, colour 0 first
  uint8_t Reserved;
  uint8_t NPlanes;        // plane lines per scan line
  uint16_t BytesPerLine;  // bytes per plane line
  uint16_t PaletteInfo;
  uint8_t Filler[58];
};
static_assert(sizeof(PcxHeader) == 128);
static_assert(offsetof(PcxHeader, Window) == 4 && offsetof(PcxHeader, HRes) == 12 &&
              offsetof(PcxHeader, VRes) == 14 && offsetof(PcxHeader, Palette) == 16);
static_assert(offsetof(PcxHeader, NPlanes) == 65 && offsetof(PcxHeader, BytesPerLine) == 66 &&
              offsetof(PcxHeader, PaletteInfo) == 68);

}  // namespace pc
