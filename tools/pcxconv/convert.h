// The conversions of pcxconv: a picture read from a PNG or a PCX file (told apart by
// their first bytes) is written as the kind the output name's extension asks for.
#pragma once

#include <string>

#include "tools/pcxfile/image.h"
#include "tools/pcxfile/pcx.h"

namespace pcxconv {

enum class Colours { Auto, Sixteen, TwoFiftySix };

// A PNG (indexed, or truecolour with few enough colours) or a PCX. Throws
// pcxfile::FormatError.
pcxfile::IndexedImage load_picture(const std::string& path, Colours colours);

// The PCX kind for a picture: 16 colours when asked for, or by default when its
// palette has at most 16 entries; 256 otherwise. Asking for 16 colours when a pixel
// uses index 16 or more is refused with pcxfile::FormatError.
pcxfile::PcxKind pcx_kind(const pcxfile::IndexedImage& image, Colours colours);

enum class OutputKind { Pcx, Png, Unknown };
OutputKind output_kind(const std::string& path);  // by the extension, in any case

// Reads `input` and writes `output`. Throws pcxfile::FormatError.
void convert(const std::string& input, const std::string& output, Colours colours);

}  // namespace pcxconv
