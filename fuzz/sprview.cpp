// sprview's sprite-file reader, in either format or found from the file, then the
// contact sheet at the program's own limits. The sprites read are compared with the
// reference's strict reading of the file (the same sprites, pixel for pixel, or a
// refusal where it refuses), and the sheet with what those sprites must put on it: as
// many pixels of each colour as the sprites' drawn pixels at that scale give, the
// checkerboard where they are transparent, and the background everywhere else.
//
// Choices: byte 0 the format (auto, planar, byte-per-pixel), byte 1 the scale (1 to
// 16) and byte 2 the columns (1 to 64), the ranges the program takes. Inputs are kept
// short (CMakeLists.txt) so that a sheet at the side limit stays quick to check.
#include <unordered_map>

#include "fuzz/reference/reference.h"
#include "fuzz/target.h"
#include "tools/sprview/contact_sheet.h"

namespace {

using pcxfile::Rgb;

// The sheet's own colours.
constexpr Rgb kBackground{40, 40, 48}, kCheckerLight{200, 200, 200}, kCheckerDark{150, 150, 150};
constexpr int kCheckerSide = 4;

uint32_t key(Rgb c) {
  return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

std::optional<std::vector<reference::SheetSprite>> read_as(
    reference::Bytes file, std::optional<pcxfile::SpriteFormat> format,
    pcxfile::SpriteFormat& found) {
  if (file.empty()) return std::nullopt;
  auto planar =
      format != pcxfile::SpriteFormat::BytePerPixel ? reference::strict_planar(file) : std::nullopt;
  auto bpp = format != pcxfile::SpriteFormat::Planar ? reference::strict_bpp(file) : std::nullopt;
  if (planar.has_value() == bpp.has_value()) return std::nullopt;
  found = planar ? pcxfile::SpriteFormat::Planar : pcxfile::SpriteFormat::BytePerPixel;
  return planar ? planar : bpp;
}

std::string sprites_differ(const std::vector<pcxfile::Sprite>& got,
                           const std::vector<reference::SheetSprite>& want) {
  if (got.size() != want.size())
    return std::to_string(got.size()) + " sprites, not " + std::to_string(want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    const pcxfile::Sprite& g = got[i];
    const reference::SheetSprite& w = want[i];
    if (g.width != w.width || g.height != w.height || g.colours != w.colours || g.opaque != w.drawn)
      return "sprite " + std::to_string(i + 1) + " is not its record";
  }
  return "";
}

// "" when the sheet holds the pixels of every colour that the sprites give it.
std::string sheet_differs(const sprview::RgbPicture& sheet,
                          const std::vector<reference::SheetSprite>& sprites,
                          const std::vector<Rgb>& palette, int scale) {
  std::unordered_map<uint32_t, uint64_t> want;
  uint64_t covered = 0;
  for (const reference::SheetSprite& s : sprites) {
    if (s.width == 0 || s.height == 0) continue;
    for (int y = 0; y < s.height * scale; ++y)
      for (int x = 0; x < s.width * scale; ++x) {
        const size_t i = size_t(y / scale) * size_t(s.width) + size_t(x / scale);
        const bool light = (x / kCheckerSide + y / kCheckerSide) % 2 == 0;
        ++want[key(s.drawn[i] ? palette[s.colours[i]] : light ? kCheckerLight : kCheckerDark)];
      }
    covered += uint64_t(s.width) * s.height * uint64_t(scale) * uint64_t(scale);
  }
  const uint64_t pixels = uint64_t(sheet.width) * uint64_t(sheet.height);
  if (pixels < covered) return "a sheet smaller than its sprites";
  want[key(kBackground)] += pixels - covered;
  // Counted in a table of every colour, of which only the colours seen are cleared.
  static std::vector<uint32_t> counts(1u << 24);
  std::vector<uint32_t> seen;
  for (size_t p = 0; p < pixels; ++p) {
    const uint8_t* c = &sheet.rgb[3 * p];
    const uint32_t k = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    if (counts[k]++ == 0) seen.push_back(k);
  }
  std::string fault;
  for (const uint32_t k : seen) {
    const auto w = want.find(k);
    if (fault.empty() && (w == want.end() || w->second != counts[k]))
      fault = std::to_string(counts[k]) + " pixels of colour " + std::to_string(k) + ", not " +
              std::to_string(w == want.end() ? 0 : w->second);
    counts[k] = 0;
  }
  return fault;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t choice = in.take();
  std::optional<pcxfile::SpriteFormat> format;
  if (choice % 3 == 1) format = pcxfile::SpriteFormat::Planar;
  if (choice % 3 == 2) format = pcxfile::SpriteFormat::BytePerPixel;
  const int scale = 1 + in.take() % 16, columns = 1 + in.take() % 64;
  const std::string path = fuzz::input_file(in.rest(), "SPRITES.SPR");
  pcxfile::SpriteFormat found{};
  const auto want = read_as(in.rest(), format, found);
  sprview::SpriteSet set;
  try {
    set = sprview::read_sprite_set(path, format);
  } catch (const pcxfile::FormatError& e) {
    if (want) fuzz::finding(std::string("a readable file refused: ") + e.what());
    return 0;
  }
  if (!want) fuzz::finding("a file read that the reference refuses");
  if (set.format != found) fuzz::finding("read in the other format");
  if (const std::string d = sprites_differ(set.sprites, *want); !d.empty()) fuzz::finding(d);
  const std::vector<Rgb> palette = sprview::sheet_palette(set.format, "");
  sprview::RgbPicture sheet;
  try {
    sheet = sprview::contact_sheet(set.sprites, palette, scale, columns);
  } catch (const pcxfile::FormatError&) {
    return 0;  // over the program's limits
  }
  if (sheet.rgb.size() != size_t(sheet.width) * size_t(sheet.height) * 3)
    fuzz::finding("a sheet whose pixels do not fill it");
  if (const std::string d = sheet_differs(sheet, *want, palette, scale); !d.empty())
    fuzz::finding("the sheet differs: " + d);
  return 0;
}
