// PCX pictures, run-length encoded, in the kinds the packages and the cutters read:
//   16 colours: 4 bit planes of 1 bit, the palette in the header (also read: 1 to 3
//               planes of 1 bit, and 1 plane of 4-bit pixels);
//   256 colours: 1 plane of 8-bit pixels, marker 12 and a 768-byte palette at the end.
// The header words at offsets 12 and 14 carry the width and the height: the packages
// take them as the row distance and the row count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/pcxfile/image.h"

namespace pcxfile {

// The 128-byte header, field by field at its file offsets; words little-endian.
struct PcxHeader {
  uint8_t manufacturer;       // 0: 10
  uint8_t version;            // 1: 5
  uint8_t encoding;           // 2: 1, run-length
  uint8_t bits_per_pixel;     // 3: per plane
  uint8_t window[4][2];       // 4: xmin, ymin, xmax, ymax
  uint8_t hres[2];            // 12: the width, for the packages
  uint8_t vres[2];            // 14: the height, for the packages
  uint8_t palette16[48];      // 16: 16 x (red, green, blue)
  uint8_t reserved;           // 64
  uint8_t planes;             // 65
  uint8_t bytes_per_line[2];  // 66: per plane line, even
  uint8_t palette_type[2];    // 68: 1, colour
  uint8_t screen_size[2][2];  // 70
  uint8_t filler[54];         // 74
};
static_assert(sizeof(PcxHeader) == 128);
static_assert(offsetof(PcxHeader, hres) == 12 && offsetof(PcxHeader, palette16) == 16 &&
              offsetof(PcxHeader, planes) == 65 && offsetof(PcxHeader, bytes_per_line) == 66);

inline constexpr size_t kPcxHeaderSize = sizeof(PcxHeader);
inline constexpr uint8_t kPaletteMarker = 12;
inline constexpr size_t kPaletteBlockSize = 1 + 768;

// Picture sizes a reader accepts; larger headers are refused before any allocation.
inline constexpr int kMaxPcxSide = 16384;

enum class PcxKind {
  Planes16,  // 4 planes of 1 bit
  Bytes256,  // 1 plane of 8 bits and the palette block
};

// The kind that holds `image`: 16 colours when its palette has at most 16 entries.
PcxKind pcx_kind_for(const IndexedImage& image);

// Throws FormatError when a pixel does not fit the kind (an index of 16 or more in a
// 16-colour picture) or the picture is empty or larger than a PCX header can say.
std::vector<uint8_t> encode_pcx(const IndexedImage& image, PcxKind kind);
void write_pcx(const std::string& path, const IndexedImage& image, PcxKind kind);

// Every kind above; the palette has 2, 4, 8 or 16 entries for planar pictures (as
// many as the planes can address) and 256 for 8-bit ones. Throws FormatError.
IndexedImage decode_pcx(std::span<const uint8_t> file);
IndexedImage read_pcx(const std::string& path);

}  // namespace pcxfile
