// Pictures of any colours onto a given palette: each colour the palette holds takes
// its entry, every other the nearest entry (plain distance in red, green and blue),
// optionally dithered; and a palette for a picture of too many colours, by median cut.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "tools/pcxfile/image.h"

namespace pcxfile {

inline constexpr int kFrameColour = 15;

enum class Dither {
  None,
  Ordered,         // an 8x8 threshold matrix: a fixed pattern
  FloydSteinberg,  // the error spread to the right and below, in whole numbers: the same every run
};

struct MapOptions {
  Dither dither = Dither::None;
  // Fully transparent pixels become 0.
  bool transparent_to_zero = true;
  // When a pixel is transparent, no opaque pixel takes entry 0: it is the colour
  // sprites leave out.
  bool reserve_zero = true;
  // Only the first this many entries are used (16 for a 16-colour picture).
  size_t entries = 256;
};

// What the mapping did, for a tool to tell.
struct MapNotes {
  size_t colours = 0;           // distinct colours of the opaque pixels
  size_t exact = 0;             // of those, the colours the palette holds
  size_t transparent = 0;       // fully transparent pixels made 0
  size_t half_transparent = 0;  // pixels neither clear nor opaque, drawn opaque
  double largest_error = 0;     // the largest distance of a pixel's colour to its entry's
  Rgb worst{};                  // that pixel's colour
  int worst_entry = -1;         // and its entry
};

// The picture in the palette's numbers, the palette its own. Of entries that hold
// the same colour, or lie equally near, the lowest number wins, but 15 (the frame
// colour of the cutters) wins over any other. Pixels of colours the palette holds are
// never dithered, and the error of their neighbours does not reach them, so a frame
// stays whole.
IndexedImage map_to_palette(const ColourPicture& picture, const std::vector<Rgb>& palette,
                            const MapOptions& options, MapNotes& notes);

// At most `colours` colours standing for the opaque pixels' colours (transparent
// ones left out when `transparent_to_zero`): the colour boxes are split at the
// median of their longest side, the box with the longest side first, and each gives
// the mean of its pixels. `keep`, when given, is one of them as it stands. A picture
// of no more colours than that gives its own colours.
std::vector<Rgb> median_cut(const ColourPicture& picture, size_t colours, bool transparent_to_zero,
                            std::optional<Rgb> keep);

// The plain distance of two colours in red, green and blue.
double colour_distance(Rgb a, Rgb b);

}  // namespace pcxfile
