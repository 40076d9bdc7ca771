// PNG pictures through libpng: indexed ones read and written as they stand, and
// truecolour or grey ones read when their colours fit a palette exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pcxfile/image.h"

namespace pcxfile {

// Sides beyond this are refused as the header is read, before pixels are allocated.
inline constexpr int kMaxPngSide = 16384;

// An indexed PNG keeps its indices and palette (at most 256 entries by the format).
// Any other PNG is mapped exactly: its distinct colours (alpha ignored), in the order
// they first appear, become the palette, provided there are at most `max_colours`;
// otherwise FormatError says how many there are. Throws FormatError.
IndexedImage read_png(const std::string& path, int max_colours = 256);

// An 8-bit indexed PNG with the image's palette. Throws FormatError.
void write_png(const std::string& path, const IndexedImage& image);

// An 8-bit RGB PNG from width * height * 3 bytes, which it takes over rather than
// copies (a contact sheet can be large). Throws FormatError.
void write_rgb_png(const std::string& path, int width, int height, std::vector<uint8_t> rgb);

}  // namespace pcxfile
