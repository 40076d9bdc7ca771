#include "tools/sprview/contact_sheet.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "tools/pcxfile/palettes.h"
#include "tools/pcxfile/picture.h"
#include "tools/pcxfile/png_io.h"

namespace sprview {

using pcxfile::FormatError;
using pcxfile::Rgb;
using pcxfile::Sprite;
using pcxfile::SpriteFormat;

namespace {

constexpr int kMargin = 6;
constexpr int kCheckerSide = 4;
constexpr Rgb kBackground{40, 40, 48};
constexpr Rgb kCheckerLight{200, 200, 200}, kCheckerDark{150, 150, 150};

const char* name(SpriteFormat f) {
  return f == SpriteFormat::Planar ? "planar" : "byte-per-pixel";
}

}  // namespace

SpriteSet read_sprite_set(const std::string& path, std::optional<SpriteFormat> format) {
  const std::vector<uint8_t> file = pcxfile::read_file(path);
  if (file.empty()) throw FormatError(path + ": an empty file, no sprite records");
  if (format) {
    try {
      return {*format, pcxfile::parse_sprites(file, *format)};
    } catch (const FormatError& e) {
      throw FormatError(path + ": not a " + name(*format) + " sprite file: " + e.what());
    }
  }
  std::vector<SpriteSet> readable;
  std::string faults;
  for (SpriteFormat f : {SpriteFormat::Planar, SpriteFormat::BytePerPixel}) {
    try {
      readable.push_back({f, pcxfile::parse_sprites(file, f)});
    } catch (const FormatError& e) {
      faults += std::string(faults.empty() ? "" : "; ") + "as " + name(f) + ": " + e.what();
    }
  }
  if (readable.empty()) {
    // A picture given in place of the sprites is named for what it is.
    if (const std::string kind = pcxfile::content_kind(file); !kind.empty())
      throw FormatError(path + ": " + kind + ", not a sprite file");
    throw FormatError(path + ": damaged sprite file (" + faults + ")");
  }
  if (readable.size() > 1)
    throw FormatError(path + ": reads as either format; say which with --format");
  return readable.front();
}

std::vector<Rgb> sheet_palette(SpriteFormat format, const std::string& picture_path) {
  std::vector<Rgb> palette = !picture_path.empty() ? pcxfile::read_picture(picture_path).palette
                             : format == SpriteFormat::Planar ? pcxfile::ega_palette()
                                                              : pcxfile::default_palette256();
  palette.resize(256);
  return palette;
}

RgbPicture contact_sheet(const std::vector<Sprite>& sprites, const std::vector<Rgb>& palette,
                         int scale, int columns, int64_t max_side, int64_t max_pixels) {
  // In 64 bits: a record's sides reach 65535 each, times the scale.
  int64_t cell_w = 1, cell_h = 1;
  std::vector<const Sprite*> shown;
  for (const Sprite& s : sprites) {
    if (s.width == 0 || s.height == 0) continue;
    shown.push_back(&s);
    cell_w = std::max(cell_w, int64_t(s.width) * scale);
    cell_h = std::max(cell_h, int64_t(s.height) * scale);
  }
  cell_w += kMargin;
  cell_h += kMargin;
  const int64_t count = std::max<int64_t>(1, int64_t(shown.size()));
  const int64_t across = std::min<int64_t>(columns, count);
  const int64_t down = (count + across - 1) / across;
  const int64_t width = across * cell_w + kMargin, height = down * cell_h + kMargin;
  if (width > max_side || height > max_side || width * height > max_pixels)
    throw FormatError("a contact sheet of " + std::to_string(width) + "x" + std::to_string(height) +
                      " pixels is over the limits of " + std::to_string(max_side) + " a side and " +
                      std::to_string(max_pixels) + " pixels in all");
  RgbPicture sheet{int(width), int(height), {}};
  sheet.rgb.resize(size_t(sheet.width) * size_t(sheet.height) * 3);
  auto put = [&sheet](int x, int y, Rgb c) {
    uint8_t* p = &sheet.rgb[(size_t(y) * size_t(sheet.width) + size_t(x)) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  };
  for (int y = 0; y < sheet.height; ++y)
    for (int x = 0; x < sheet.width; ++x) put(x, y, kBackground);
  for (size_t i = 0; i < shown.size(); ++i) {
    const Sprite& s = *shown[i];
    const int left = kMargin + int(int64_t(i) % across * cell_w),
              top = kMargin + int(int64_t(i) / across * cell_h);
    for (int y = 0; y < s.height * scale; ++y)
      for (int x = 0; x < s.width * scale; ++x) {
        const int sx = x / scale, sy = y / scale;
        const bool light = (x / kCheckerSide + y / kCheckerSide) % 2 == 0;
        put(left + x, top + y,
            s.drawn(sx, sy) ? palette[s.colour(sx, sy)]
            : light         ? kCheckerLight
                            : kCheckerDark);
      }
  }
  return sheet;
}

int write_contact_sheet(const std::string& input, std::optional<pcxfile::SpriteFormat> format,
                        const std::string& palette_picture, const std::string& output, int scale,
                        int columns, SpriteSet* drawn) {
  try {
    SpriteSet set = read_sprite_set(input, format);
    const std::vector<pcxfile::Rgb> palette = sheet_palette(set.format, palette_picture);
    RgbPicture sheet = contact_sheet(set.sprites, palette, scale, columns);
    pcxfile::write_rgb_png(output, sheet.width, sheet.height, std::move(sheet.rgb));
    if (drawn) *drawn = std::move(set);
  } catch (const pcxfile::FormatError& e) {
    std::fprintf(stderr, "sprview: %s\n", e.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "sprview: not enough memory for the contact sheet\n");
    return 1;
  }
  return 0;
}

}  // namespace sprview
