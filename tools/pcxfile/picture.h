// Telling files apart by their first bytes, so that a reader can say what a file is
// when it is not what was asked for, and reading a picture that may be a PNG or a PCX.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "tools/pcxfile/image.h"
#include "tools/pcxfile/png_io.h"

namespace pcxfile {

// "a PNG picture", "a PCX picture", "a JPEG picture", "a GIF picture", "a BMP picture"
// or "an empty file" by the signature at the start of `head`; "" for anything else.
std::string content_kind(std::span<const uint8_t> head);
// The same for a file's first bytes; "" when it cannot be read.
std::string content_kind_of(const std::string& path);

// A PNG or a PCX picture, whatever its name says. Anything else throws FormatError
// naming what the file is and what was expected.
IndexedImage read_picture(const std::string& path, const PngOptions& options = {},
                          PngNotes* notes = nullptr);

}  // namespace pcxfile
