// The conversions of pcxconv: a picture read from a PNG or a PCX file (told apart by
// their first bytes) is written as the kind the output name's extension asks for,
// numbered for the program it is meant for, with what the conversion did, what may
// stand in a cutter's way and what the cutter will find said in words.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/pcxfile/colour_map.h"
#include "tools/pcxfile/frame_search.h"
#include "tools/pcxfile/image.h"
#include "tools/pcxfile/pcx.h"

namespace pcxconv {

enum class Colours { Auto, Sixteen, TwoFiftySix };

// The programs a picture may be meant for (--for).
enum class Program { Any, Framecut16, Framecut256, Egademo, Vgademo };

struct Options {
  Colours colours = Colours::Auto;
  bool opaque = false;  // transparent pixels keep the colours they carry
  Program program = Program::Any;
  std::string palette;  // a palette file to map the colours on
  bool quantize = false;
  pcxfile::Dither dither = pcxfile::Dither::None;
};

// "framecut16", "framecut256", "egademo", "vgademo": the names --for takes.
const std::vector<std::string>& program_names();
std::optional<Program> program_named(const std::string& name);
std::optional<pcxfile::Dither> dither_named(const std::string& name);

// Why the options do not go together, or "" when they do.
std::string options_fault(const Options& options);

// What a conversion tells its user: lines for standard output, and warnings.
struct Report {
  std::vector<std::string> said;
  std::vector<std::string> warnings;
};

// The PCX kind for a picture: 16 colours when asked for; by default 256 for a
// 320x200 picture, 16 for a 640x350 one when no pixel uses an index above 15, and for
// other sizes 16 when no pixel uses an index above 15 and 256 otherwise. Asking for
// 16 colours when a pixel uses index 16 or more is refused with pcxfile::FormatError.
pcxfile::PcxKind pcx_kind(const pcxfile::IndexedImage& image, Colours colours);

// Warnings for a PCX that the cutter, or the package, would not take as meant: a
// size other than its screen's (what the cutter does with it, said), and no frame
// colour 15 at pixel (0, 0), with the options that renumber a picture that kept the
// numbers of its file (`numbers_kept`).
std::vector<std::string> sheet_warnings(const std::string& name, const pcxfile::IndexedImage& image,
                                        pcxfile::Cutter cutter, Program program, bool numbers_kept);

// What the cutter's frame search finds in a PCX file's bytes, as one line:
// "framecut256 will cut 3 sprites: A 16×16, B 20×12, C 12×20", or none and why.
std::string cut_forecast(pcxfile::Cutter cutter, std::span<const uint8_t> pcx_file);

enum class OutputKind { Pcx, Png, Unknown };
OutputKind output_kind(const std::string& path);  // by the extension, in any case

// Reads `input` and writes `output`. Throws pcxfile::FormatError.
Report convert(const std::string& input, const std::string& output, const Options& options);

}  // namespace pcxconv
