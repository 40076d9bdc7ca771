// The conversions of pcxconv: a picture read from a PNG or a PCX file (told apart by
// their first bytes) is written as the kind the output name's extension asks for,
// with what the conversion did and what may stand in a cutter's way said in words.
#pragma once

#include <string>
#include <vector>

#include "tools/pcxfile/image.h"
#include "tools/pcxfile/pcx.h"

namespace pcxconv {

enum class Colours { Auto, Sixteen, TwoFiftySix };

struct Options {
  Colours colours = Colours::Auto;
  bool opaque = false;  // transparent pixels keep the colours they carry
};

// What a conversion tells its user: lines for standard output, and warnings.
struct Report {
  std::vector<std::string> said;
  std::vector<std::string> warnings;
};

// The PCX kind for a picture: 16 colours when asked for, or by default when no pixel
// uses an index above 15; 256 otherwise. Asking for 16 colours when a pixel uses
// index 16 or more is refused with pcxfile::FormatError.
pcxfile::PcxKind pcx_kind(const pcxfile::IndexedImage& image, Colours colours);

// Warnings for a PCX that the packages or the cutters would not take as meant: a
// size other than the kind's screen (640x350, or 320 wide and at most 200 high), and
// no frame colour 15 at pixel (0, 0).
std::vector<std::string> sheet_warnings(const std::string& name, const pcxfile::IndexedImage& image,
                                        pcxfile::PcxKind kind);

enum class OutputKind { Pcx, Png, Unknown };
OutputKind output_kind(const std::string& path);  // by the extension, in any case

// Reads `input` and writes `output`. Throws pcxfile::FormatError.
Report convert(const std::string& input, const std::string& output, const Options& options);

}  // namespace pcxconv
