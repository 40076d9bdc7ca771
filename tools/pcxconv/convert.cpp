#include "tools/pcxconv/convert.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "tools/pcxconv/demo_palettes.h"
#include "tools/pcxfile/palette_file.h"
#include "tools/pcxfile/picture.h"
#include "tools/pcxfile/png_io.h"

namespace pcxconv {

using pcxfile::ColourPicture;
using pcxfile::Cutter;
using pcxfile::FormatError;
using pcxfile::IndexedImage;
using pcxfile::PcxKind;
using pcxfile::Rgb;

namespace {

std::string size_of(int width, int height) {
  return std::to_string(width) + "\u00D7" + std::to_string(height);
}

std::string plural(size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string rgb_of(Rgb c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

std::string one_decimal(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

std::optional<Cutter> cutter_of(Program p) {
  switch (p) {
    case Program::Framecut16:
    case Program::Egademo:
      return Cutter::Framecut16;
    case Program::Framecut256:
    case Program::Vgademo:
      return Cutter::Framecut256;
    case Program::Any:
      break;
  }
  return std::nullopt;
}

// The kind a program reads, or the one asked for.
Colours program_colours(Program program, Colours asked) {
  if (const std::optional<Cutter> c = cutter_of(program))
    return *c == Cutter::Framecut16 ? Colours::Sixteen : Colours::TwoFiftySix;
  return asked;
}
Colours forced_colours(const Options& options) {
  return program_colours(options.program, options.colours);
}

// The palette to map on, and its name for the messages; nothing for none.
struct Target {
  std::vector<Rgb> palette;
  std::string name;
};
std::optional<Target> target_palette(const Options& options) {
  if (!options.palette.empty())
    return Target{pcxfile::read_palette_file(options.palette), options.palette};
  if (options.program == Program::Egademo)
    return Target{egademo_palette(), "egademo's (TIMBER1.PCX)"};
  if (options.program == Program::Vgademo)
    return Target{vgademo_palette(), "vgademo's (ILOVEU.PCX)"};
  return std::nullopt;
}

const char* dither_words(pcxfile::Dither d) {
  switch (d) {
    case pcxfile::Dither::Ordered:
      return ", dithered in an ordered pattern";
    case pcxfile::Dither::FloydSteinberg:
      return ", dithered by Floyd-Steinberg";
    case pcxfile::Dither::None:
      break;
  }
  return "";
}

std::string error_words(const pcxfile::MapNotes& notes, const std::vector<Rgb>& palette) {
  if (notes.worst_entry < 0 || notes.largest_error == 0) return "largest colour error 0";
  return "largest colour error " + one_decimal(notes.largest_error) + ": " + rgb_of(notes.worst) +
         " became colour " + std::to_string(notes.worst_entry) + " " +
         rgb_of(palette[size_t(notes.worst_entry)]);
}

void tell_transparency(const std::string& input, size_t transparent, size_t half,
                       size_t opaque_zero, bool opaque, Report& report) {
  if (transparent > 0)
    report.said.push_back(
        input + ": " + plural(transparent, "fully transparent pixel", "fully transparent pixels") +
        " became colour 0, which sprites leave out (--opaque keeps their colours)");
  if (half > 0 && !opaque)
    report.warnings.push_back(
        input + ": " + plural(half, "half-transparent pixel is", "half-transparent pixels are") +
        " drawn opaque in " + (half == 1 ? "its colour" : "their colours") +
        ": a sprite pixel is drawn or left out, nothing between");
  if (transparent > 0 && opaque_zero > 0)
    report.warnings.push_back(input + ": " + plural(opaque_zero, "opaque pixel", "opaque pixels") +
                              " of colour 0 will be left out of sprites too");
}

// What numbering on a default palette did, in words.
void tell_numbering(const std::string& input, bool renumbered, const pcxfile::PngNotes& notes,
                    Report& report) {
  std::string line =
      input + (renumbered ? ": renumbered by its colours" : ": no palette of its own") +
      "; numbered on the default " + std::to_string(notes.default_colours) +
      "-colour palette (white 15, black 0): " +
      plural(size_t(notes.kept), "colour keeps its number", "colours keep their numbers");
  if (notes.near > 0)
    line += ", " + plural(size_t(notes.near), "colour", "colours") + " within " +
            std::to_string(pcxfile::kNearDefault) + " of an entry took its number";
  if (notes.added > 0)
    line += ", " +
            plural(size_t(notes.added), "colour took a free number", "colours took free numbers");
  report.said.push_back(line);
}

size_t distinct_colours(const ColourPicture& picture, bool transparent_to_zero,
                        bool& any_transparent) {
  std::unordered_set<uint32_t> seen;
  any_transparent = false;
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    if (transparent_to_zero && picture.opacity(i) == 0) {
      any_transparent = true;
      continue;
    }
    const Rgb c = picture.pixels[i];
    seen.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
  }
  return seen.size();
}

// --quantize: a picture of more colours than `limit` holds, brought down to them.
ColourPicture quantized(const std::string& input, ColourPicture picture, size_t limit,
                        const Options& options, Report& report) {
  bool any_transparent = false;
  const size_t colours = distinct_colours(picture, !options.opaque, any_transparent);
  const size_t room = limit - (any_transparent ? 1 : 0);
  if (colours <= room) return picture;
  // The frame colour at (0, 0) stays as it is, so that it still finds its number.
  std::optional<Rgb> keep;
  if (!picture.pixels.empty() && picture.opacity(0) != 0) keep = picture.pixels[0];
  const std::vector<Rgb> palette = pcxfile::median_cut(picture, room, !options.opaque, keep);
  pcxfile::MapNotes notes;
  const IndexedImage mapped = pcxfile::map_to_palette(
      picture, palette,
      {.dither = options.dither, .transparent_to_zero = !options.opaque, .reserve_zero = false},
      notes);
  for (size_t i = 0; i < picture.pixels.size(); ++i)
    if (options.opaque || picture.opacity(i) != 0) picture.pixels[i] = palette[mapped.pixels[i]];
  report.said.push_back(input + ": " + std::to_string(colours) + " colours reduced to " +
                        std::to_string(palette.size()) + " by median cut" +
                        dither_words(options.dither) + "; " + error_words(notes, palette));
  return picture;
}

// The picture read as it stands, or numbered anew, as the options ask; `kept` says
// whether it kept the numbers of an indexed file.
IndexedImage numbered_picture(const std::string& input, const Options& options, Report& report,
                              bool& kept) {
  kept = false;
  const std::optional<Target> target = target_palette(options);
  const Colours kind = forced_colours(options);
  const std::string file_kind = pcxfile::content_kind_of(input);
  const bool renumber = target || options.quantize || options.program != Program::Any;
  pcxfile::PngNotes notes;
  pcxfile::PngOptions png{.colours = kind == Colours::Sixteen ? 16 : 256,
                          .transparent_to_zero = !options.opaque};
  // For a cutter alone, an indexed picture whose numbers serve it (the frame colour 15
  // at (0, 0), every number within the kind) keeps them: the artist chose them.
  const bool cutter_only = !target && !options.quantize && options.program != Program::Any;
  auto keeps_numbers = [&](const IndexedImage& image) {
    if (!renumber) return true;
    return cutter_only && !image.pixels.empty() && image.at(0, 0) == pcxfile::kFrameColour &&
           image.highest_index() < (kind == Colours::Sixteen ? 16 : 256);
  };
  ColourPicture colours;
  bool indexed = true;
  if (file_kind == "a PNG picture") {
    pcxfile::PngContent content = pcxfile::read_png_content(input);
    if (content.indexed && keeps_numbers(*content.indexed)) {
      kept = true;
      IndexedImage image = pcxfile::indexed_as_read(std::move(content), png, notes);
      tell_transparency(input, notes.transparent, notes.half_transparent, notes.opaque_zero,
                        options.opaque, report);
      return image;
    }
    indexed = content.indexed.has_value();
    colours = std::move(content.colours);
  } else if (file_kind == "a PCX picture") {
    IndexedImage image = pcxfile::read_pcx(input);
    if (keeps_numbers(image)) {
      kept = true;
      return image;
    }
    colours = pcxfile::colours_of(image);
  } else {
    return pcxfile::read_picture(input);  // which says what the file is instead
  }
  const bool vga_screen = colours.width == 320 && colours.height == 200;
  if (target) {
    const size_t entries = kind == Colours::Sixteen ? 16 : 256;
    pcxfile::MapNotes mapped;
    IndexedImage image = pcxfile::map_to_palette(
        colours, target->palette,
        {.dither = options.dither, .transparent_to_zero = !options.opaque, .entries = entries},
        mapped);
    const size_t used = std::min(entries, target->palette.size());
    report.said.push_back(
        input + ": " + plural(mapped.colours, "colour", "colours") + " mapped on " + target->name +
        " palette" + (used < target->palette.size() ? " (its first 16 entries)" : "") + ": " +
        std::to_string(mapped.exact) + " exactly, " +
        std::to_string(mapped.colours - mapped.exact) + " to the nearest entry" +
        dither_words(options.dither) + "; " + error_words(mapped, target->palette));
    tell_transparency(input, mapped.transparent, mapped.half_transparent, 0, options.opaque,
                      report);
    return image;
  }
  const size_t limit = kind == Colours::Sixteen ? 16 : 256;
  if (options.quantize) colours = quantized(input, std::move(colours), limit, options, report);
  png.default_palette = kind == Colours::Sixteen                     ? 16
                        : kind == Colours::TwoFiftySix || vga_screen ? 256
                                                                     : 0;
  IndexedImage image = pcxfile::number_on_default_palette(colours, png, input, notes);
  tell_numbering(input, indexed, notes, report);
  tell_transparency(input, notes.transparent, notes.half_transparent, 0, options.opaque, report);
  return image;
}

std::string program_hint(Cutter cutter) {
  return cutter == Cutter::Framecut16 ? "--for framecut16" : "--for framecut256";
}

}  // namespace

const std::vector<std::string>& program_names() {
  static const std::vector<std::string> names = {"framecut16", "framecut256", "egademo", "vgademo"};
  return names;
}

std::optional<Program> program_named(const std::string& name) {
  if (name == "framecut16") return Program::Framecut16;
  if (name == "framecut256") return Program::Framecut256;
  if (name == "egademo") return Program::Egademo;
  if (name == "vgademo") return Program::Vgademo;
  return std::nullopt;
}

std::optional<pcxfile::Dither> dither_named(const std::string& name) {
  if (name == "none") return pcxfile::Dither::None;
  if (name == "ordered") return pcxfile::Dither::Ordered;
  if (name == "fs") return pcxfile::Dither::FloydSteinberg;
  return std::nullopt;
}

std::string options_fault(const Options& options) {
  const std::optional<Cutter> cutter = cutter_of(options.program);
  if (cutter && options.colours != Colours::Auto &&
      options.colours != program_colours(options.program, Colours::Auto))
    return std::string("--colours ") + (options.colours == Colours::Sixteen ? "16" : "256") +
           " does not go with --for " + program_names()[size_t(options.program) - 1] +
           ", which reads " + (*cutter == Cutter::Framecut16 ? "16" : "256") + "-colour pictures";
  const bool demo = options.program == Program::Egademo || options.program == Program::Vgademo;
  if (demo && !options.palette.empty())
    return "--palette and --for " + program_names()[size_t(options.program) - 1] +
           " each name a palette: give one";
  if (options.quantize && (demo || !options.palette.empty()))
    return "--quantize builds a palette, and --palette or --for egademo/vgademo brings one: give "
           "one";
  if (options.dither != pcxfile::Dither::None && !options.quantize && options.palette.empty() &&
      !demo)
    return "--dither works when colours are mapped: with --palette, --for egademo or vgademo, or "
           "--quantize";
  return "";
}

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
  // The size first: the VGA screen's is the 256-colour cutter's. Then the pixels, not
  // the palette's length: a drawing of 16 colours saved with a palette of 256 entries
  // is a 16-colour picture.
  if (image.width == 320 && image.height == 200) return PcxKind::Bytes256;
  return image.highest_index() < 16 ? PcxKind::Planes16 : PcxKind::Bytes256;
}

std::vector<std::string> sheet_warnings(const std::string& name, const IndexedImage& image,
                                        Cutter cutter, Program program, bool numbers_kept) {
  std::vector<std::string> warnings;
  const std::string size = name + " is " + size_of(image.width, image.height) + "; ";
  if (cutter == Cutter::Framecut16 && (image.width != 640 || image.height != 350)) {
    const bool larger = image.width > 640 || image.height > 350;
    const bool vga_size = image.width == 320 && image.height <= 200;
    warnings.push_back(
        size + "framecut16 shows a picture from its top-left corner on its 640\u00D7350 screen" +
        (larger ? ", cut off at the screen's edges," : "") +
        " and cuts the frames it finds there; the EGA package takes 640\u00D7350 pictures" +
        (vga_size && program == Program::Any
             ? " (for framecut256 and the VGA package: --for framecut256)"
             : ""));
  }
  if (cutter == Cutter::Framecut256 && image.width != 320)
    warnings.push_back(size + "framecut256 lays its rows " + std::to_string(image.width) +
                       " bytes apart on a screen 320 wide, so the picture does not stand there "
                       "as drawn; framecut256 and the VGA package take pictures 320 wide and at "
                       "most 200 high");
  else if (cutter == Cutter::Framecut256 && image.height > 200)
    warnings.push_back(size +
                       "framecut256 shows its first 200 rows and cuts the frames in them; "
                       "the VGA package takes pictures at most 200 high");
  if (image.at(0, 0) != pcxfile::kFrameColour) {
    std::string line = name + ": pixel (0, 0) is colour " + std::to_string(image.at(0, 0)) +
                       ", not 15: a cutter finds no frame there (a sprite sheet's first frame "
                       "starts at (0, 0) in colour 15)";
    if (numbers_kept)
      line += "; if the picture's numbers are not meant, " + program_hint(cutter) +
              " or --palette FILE renumbers it by its colours";
    warnings.push_back(line);
  }
  return warnings;
}

std::string cut_forecast(Cutter cutter, std::span<const uint8_t> pcx_file) {
  const pcxfile::FrameSearch s = pcxfile::search_frames(cutter, pcx_file);
  const std::string name = pcxfile::cutter_name(cutter);
  if (s.kit_error != 0)
    return name + " will cut no sprite: its PCX kit cannot show the file (pcxFileDisplay error: " +
           std::to_string(s.kit_error) + ")";
  if (s.frames.empty()) return name + " will cut no sprite: " + s.ended;
  std::string line = name + " will cut " + plural(s.frames.size(), "sprite", "sprites") + ":";
  for (size_t i = 0; i < s.frames.size(); ++i) {
    const pcxfile::FoundFrame& f = s.frames[i];
    line += std::string(i ? ", " : " ") + f.letter + " " + size_of(f.width, f.height);
  }
  if (s.stopped_by_fault) line += "; then it stops: " + s.ended;
  return line;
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
  bool kept = false;
  IndexedImage image = numbered_picture(input, options, report, kept);
  const std::string size = size_of(image.width, image.height);
  if (output_kind(output) == OutputKind::Png) {
    pcxfile::write_png(output, image);
    report.said.push_back(output + ": " + size + ", indexed PNG of " +
                          std::to_string(image.palette.size()) + " colours");
    return report;
  }
  const PcxKind kind = pcx_kind(image, forced_colours(options));
  if (kind == PcxKind::Planes16 && image.palette.size() > 16) image.palette.resize(16);
  // The picture is encoded in full, and refused if it must be, before the output
  // file is created: a refusal leaves an existing file of that name alone.
  std::vector<uint8_t> bytes;
  try {
    bytes = pcxfile::encode_pcx(image, kind);
  } catch (const FormatError& e) {
    throw FormatError(output + ": " + e.what());
  }
  pcxfile::write_file(output, bytes);
  report.said.push_back(
      output + ": " + size +
      (kind == PcxKind::Planes16 ? ", 16 colours, 4 planes" : ", 256 colours, 1 plane of 8 bits"));
  const Cutter cutter =
      cutter_of(options.program)
          .value_or(kind == PcxKind::Planes16 ? Cutter::Framecut16 : Cutter::Framecut256);
  for (std::string& w : sheet_warnings(output, image, cutter, options.program, kept))
    report.warnings.push_back(std::move(w));
  report.said.push_back(cut_forecast(cutter, bytes));
  return report;
}

}  // namespace pcxconv
