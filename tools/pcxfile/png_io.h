// PNG pictures through the host's codec: indexed ones read and written as they stand,
// truecolour or grey ones numbered onto a palette when their colours fit one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pcxfile/image.h"

namespace pcxfile {

// Sides beyond this are refused as the header is read, before pixels are allocated.
inline constexpr int kMaxPngSide = 16384;

struct PngOptions {
  // 16: a truecolour picture must fit 16 colours and is numbered on the default EGA
  // palette. 256: up to 256 colours, on the EGA palette when 16 are enough, else on
  // the default 256-colour palette.
  int colours = 256;
  // Fully transparent pixels become colour 0, the colour the packages leave out.
  bool transparent_to_zero = true;
};

// What reading did beyond taking the file as it stands, for a tool to tell its user.
struct PngNotes {
  bool numbered = false;    // truecolour: the reader chose the colour numbers
  int default_colours = 0;  // the default palette the colours were matched on: 16 or 256
  int kept = 0;             // colours found in it, which kept its numbers
  int added = 0;            // colours not in it, given free numbers
  size_t transparent = 0;   // fully transparent pixels made colour 0
  size_t opaque_zero = 0;   // indexed: opaque pixels of colour 0 besides those
};

// An indexed PNG keeps its indices and palette (at most 256 entries by the format),
// except that pixels of a fully transparent entry become 0. A truecolour or grey PNG
// is numbered: a colour that the default palette holds keeps its number there (white
// 15, black 0), the others take the free numbers from 1 up (0, the colour sprites
// leave out, last of all), and the palette is the default one with those colours in
// their places. When any pixel is fully transparent, 0 is theirs alone. Too many colours throw
// FormatError saying so, as does a file that cannot be read or is no PNG.
IndexedImage read_png(const std::string& path, const PngOptions& options = {},
                      PngNotes* notes = nullptr);

// An 8-bit indexed PNG with the image's palette. Throws FormatError.
void write_png(const std::string& path, const IndexedImage& image);

// An 8-bit RGB PNG from width * height * 3 bytes, which it takes over rather than
// copies (a contact sheet can be large); with `alpha` (width * height values, 0
// transparent) an RGBA one. Throws FormatError.
void write_rgb_png(const std::string& path, int width, int height, std::vector<uint8_t> rgb,
                   std::vector<uint8_t> alpha = {});

}  // namespace pcxfile
