#include "tools/pcxconv/convert.h"

#include <algorithm>
#include <cctype>

#include "tools/pcxfile/picture.h"
#include "tools/pcxfile/png_io.h"

namespace pcxconv {

using pcxfile::FormatError;
using pcxfile::IndexedImage;
using pcxfile::PcxKind;

namespace {

constexpr int kFrameColour = 15;

std::string size_of(int width, int height) {
  return std::to_string(width) + "\u00D7" + std::to_string(height);
}

std::string plural(size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What reading the input did to it, in words.
void tell_notes(const std::string& input, const pcxfile::PngNotes& notes, Report& report) {
  if (notes.numbered) {
    std::string line =
        input + ": no palette of its own; " +
        plural(size_t(notes.kept), "colour keeps its number", "colours keep their numbers") +
        " in the default " + std::to_string(notes.default_colours) +
        "-colour palette (white 15, black 0)";
    if (notes.added > 0)
      line += ", " +
              plural(size_t(notes.added), "colour took a free number", "colours took free numbers");
    report.said.push_back(line);
  }
  if (notes.transparent > 0)
    report.said.push_back(
        input + ": " +
        plural(notes.transparent, "fully transparent pixel", "fully transparent pixels") +
        " became colour 0, which sprites leave out (--opaque keeps their colours)");
  if (notes.transparent > 0 && notes.opaque_zero > 0)
    report.warnings.push_back(input + ": " +
                              plural(notes.opaque_zero, "opaque pixel", "opaque pixels") +
                              " of colour 0 will be left out of sprites too");
}

}  // namespace

PcxKind pcx_kind(const IndexedImage& image, Colours colours) {
  switch (colours) {
    case Colours::TwoFiftySix:
      return PcxKind::Bytes256;
    case Colours::Sixteen:
      if (image.highest_index() >= 16)
        throw FormatError("colour index " + std::to_string(image.highest_index()) +
                          " is in use: the picture does not fit 16 colours");
      return PcxKind::Planes16;
    case Colours::Auto:
      break;
  }
  // By the pixels, not the palette's length: a drawing of 16 colours saved with a
  // palette of 256 entries is a 16-colour picture.
  return image.highest_index() < 16 ? PcxKind::Planes16 : PcxKind::Bytes256;
}

std::vector<std::string> sheet_warnings(const std::string& name, const IndexedImage& image,
                                        PcxKind kind) {
  std::vector<std::string> warnings;
  const bool vga_size = image.width == 320 && image.height <= 200;
  if (kind == PcxKind::Planes16 && (image.width != 640 || image.height != 350))
    warnings.push_back(name + " is " + size_of(image.width, image.height) +
                       "; framecut16 and the EGA package take 640\u00D7350 pictures" +
                       (vga_size ? " (for framecut256 and the VGA package: --colours 256)" : ""));
  if (kind == PcxKind::Bytes256 && (image.width != 320 || image.height > 200))
    warnings.push_back(
        name + " is " + size_of(image.width, image.height) +
        "; framecut256 and the VGA package take pictures 320 wide and at most 200 high");
  if (image.at(0, 0) != kFrameColour)
    warnings.push_back(name + ": pixel (0, 0) is colour " + std::to_string(image.at(0, 0)) +
                       ", not 15: a cutter finds no frame there (a sprite sheet's first frame "
                       "starts at (0, 0) in colour 15)");
  return warnings;
}

OutputKind output_kind(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
    return OutputKind::Unknown;
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (ext == "pcx") return OutputKind::Pcx;
  if (ext == "png") return OutputKind::Png;
  return OutputKind::Unknown;
}

Report convert(const std::string& input, const std::string& output, const Options& options) {
  Report report;
  pcxfile::PngNotes notes;
  IndexedImage image =
      pcxfile::read_picture(input,
                            {.colours = options.colours == Colours::Sixteen ? 16 : 256,
                             .transparent_to_zero = !options.opaque},
                            &notes);
  tell_notes(input, notes, report);
  const std::string size = size_of(image.width, image.height);
  if (output_kind(output) == OutputKind::Png) {
    pcxfile::write_png(output, image);
    report.said.push_back(output + ": " + size + ", indexed PNG of " +
                          std::to_string(image.palette.size()) + " colours");
    return report;
  }
  const PcxKind kind = pcx_kind(image, options.colours);
  if (kind == PcxKind::Planes16 && image.palette.size() > 16) image.palette.resize(16);
  // The picture is encoded in full, and refused if it must be, before the output
  // file is created: a refusal leaves an existing file of that name alone.
  pcxfile::write_pcx(output, image, kind);
  report.said.push_back(
      output + ": " + size +
      (kind == PcxKind::Planes16 ? ", 16 colours, 4 planes" : ", 256 colours, 1 plane of 8 bits"));
  for (std::string& w : sheet_warnings(output, image, kind))
    report.warnings.push_back(std::move(w));
  return report;
}

}  // namespace pcxconv
