// Palettes to show indexed pixels with when a file brings none of its own.
#pragma once

#include <vector>

#include "tools/pcxfile/image.h"

namespace pcxfile {

// The sixteen colours an EGA shows after a mode set, colour 0 first.
std::vector<Rgb> ega_palette();

// 256 colours: the sixteen EGA colours, sixteen greys, a 6x6x6 colour cube and
// eight blacks, so every index shows as something distinct.
std::vector<Rgb> default_palette256();

}  // namespace pcxfile
