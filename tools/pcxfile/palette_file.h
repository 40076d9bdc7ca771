// Palette files, told apart by their content rather than their names:
//   the palette of a PCX picture (16 colours in the header, or 256 at the end) or of
//     an indexed PNG;
//   GIMP's text palette ("GIMP Palette", then lines of red green blue and a name);
//   JASC's text palette ("JASC-PAL", "0100", the count, then lines of red green blue);
//   a RIFF palette ("RIFF" ... "PAL ", a "data" chunk: version, count, and four bytes
//     a colour, red green blue and a flag byte);
//   lines of six hex digits, "#" before them or not (one colour a line);
//   a colour table of 768 bytes, red green blue for 256 colours (6-bit values, widened
//     to 8, when none is above 63), or of 772 with the count of colours in use and a
//     transparent entry after them as two big-endian words.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/pcxfile/image.h"

namespace pcxfile {

// 2 to 256 colours. Anything else (another kind of file, fewer or more colours, a file
// cut short) throws FormatError: one line that names the file and what was expected.
std::vector<Rgb> read_palette_file(const std::string& path);

// The same for the bytes of a file, `name` being the file's name for the messages.
// A PNG is read from the file itself.
std::vector<Rgb> parse_palette(std::span<const uint8_t> bytes, const std::string& name);

}  // namespace pcxfile
