// PNG pictures through the host's codec: indexed ones read and written as they stand,
// truecolour or grey ones numbered onto a palette when their colours fit one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/pcxfile/image.h"

namespace pcxfile {

// Sides beyond this are refused as the header is read, before pixels are allocated.
inline constexpr int kMaxPngSide = 16384;

// A colour whose red, green and blue each lie this close to a default palette entry's
// is that entry: an export of 6-bit DAC values widened by four (252 for 63) still
// finds white at 15.
inline constexpr int kNearDefault = 4;

struct PngOptions {
  // 16: a truecolour picture must fit 16 colours and is numbered on the default EGA
  // palette. 256: up to 256 colours, on the EGA palette when 16 are enough, else on
  // the default 256-colour palette.
  int colours = 256;
  // Fully transparent pixels become colour 0, the colour the packages leave out.
  bool transparent_to_zero = true;
  // With 256 colours: the default palette to number on whatever the count, 16 or
  // 256; 0 chooses by the count as above.
  int default_palette = 0;
};

// What reading did beyond taking the file as it stands, for a tool to tell its user.
struct PngNotes {
  bool numbered = false;        // truecolour: the reader chose the colour numbers
  int default_colours = 0;      // the default palette the colours were matched on: 16 or 256
  int kept = 0;                 // colours found in it, which kept its numbers
  int near = 0;                 // colours within kNearDefault of a free entry, which took it
  int added = 0;                // colours not in it, given free numbers
  size_t transparent = 0;       // fully transparent pixels made colour 0
  size_t half_transparent = 0;  // pixels neither clear nor opaque, drawn opaque
  size_t opaque_zero = 0;       // indexed: opaque pixels of colour 0 besides those
};

// A PNG file as it stands: an indexed picture with its entries' opacity (nothing for
// a truecolour or grey one), and every pixel's colour and opacity, 16-bit samples
// reduced to their high 8 bits. Throws FormatError.
struct PngContent {
  std::optional<IndexedImage> indexed;
  std::vector<uint8_t> entry_alpha;  // indexed: one per palette entry, or empty (all opaque)
  ColourPicture colours;
};
PngContent read_png_content(const std::string& path);

// An indexed PNG keeps its indices and palette (at most 256 entries by the format),
// except that pixels of a fully transparent entry become 0. A truecolour or grey PNG
// is numbered by number_on_default_palette. Throws FormatError for a file that
// cannot be read or is no PNG.
IndexedImage read_png(const std::string& path, const PngOptions& options = {},
                      PngNotes* notes = nullptr);

// The indexed picture of `content` (which must hold one) as read_png gives it.
IndexedImage indexed_as_read(PngContent content, const PngOptions& options, PngNotes& notes);

// Colours to numbers on a default palette: a colour that the palette holds keeps its
// number there (white 15, black 0), one within kNearDefault of a free entry takes
// that entry, the others take the free numbers from 1 up (0, the colour sprites leave
// out, last of all), and the palette is the default one with those colours in their
// places. When any pixel is fully transparent, 0 is theirs alone. More colours than
// `options.colours` throw FormatError naming `path`.
IndexedImage number_on_default_palette(const ColourPicture& picture, const PngOptions& options,
                                       const std::string& path, PngNotes& notes);

// An 8-bit indexed PNG with the image's palette. Throws FormatError.
void write_png(const std::string& path, const IndexedImage& image);

// An 8-bit RGB PNG from width * height * 3 bytes, which it takes over rather than
// copies (a contact sheet can be large); with `alpha` (width * height values, 0
// transparent) an RGBA one. Throws FormatError.
void write_rgb_png(const std::string& path, int width, int height, std::vector<uint8_t> rgb,
                   std::vector<uint8_t> alpha = {});

}  // namespace pcxfile
