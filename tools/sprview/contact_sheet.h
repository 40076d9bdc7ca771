// What sprview does: reads the records of a sprite file, in either format, and lays
// the sprites out on a contact sheet, transparent pixels shown as a checkerboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/pcxfile/image.h"
#include "tools/pcxfile/sprite_file.h"

namespace sprview {

struct SpriteSet {
  pcxfile::SpriteFormat format = pcxfile::SpriteFormat::Planar;
  std::vector<pcxfile::Sprite> sprites;
};

// With no format given, the file must read as exactly one of the two formats.
// Throws pcxfile::FormatError for a damaged, empty or ambiguous file.
SpriteSet read_sprite_set(const std::string& path,
                          std::optional<pcxfile::SpriteFormat> format = std::nullopt);

// The palette to show a set with: the palette of a picture (PCX or PNG, read as
// pcxconv reads it) when one is named,
// else the EGA colours for planar sprites and a default 256 for byte-per-pixel
// ones; padded with black to 256 entries, so every index shows.
std::vector<pcxfile::Rgb> sheet_palette(pcxfile::SpriteFormat format,
                                        const std::string& picture_path);

struct RgbPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
};

// What sprview draws with when not told otherwise.
inline constexpr int kDefaultScale = 4;
inline constexpr int kDefaultColumns = 8;

// Sheets beyond these are refused before they are allocated: a side of 16384 pixels,
// and 64 Mpixel in all (192 MB of RGB). A sheet of 16384 a side would be 256 Mpixel,
// most of it margins, which a small file of long thin sprites asks for.
inline constexpr int64_t kMaxSheetSide = 16384;
inline constexpr int64_t kMaxSheetPixels = int64_t(64) << 20;

// Sprites in rows of `columns` cells, each pixel `scale` x `scale`; every cell as
// wide as the widest sprite and as tall as the tallest. A sprite without pixels
// (a side of 0) has no cell: the sprites after it move up. Throws
// pcxfile::FormatError when the sheet would be wider or taller than max_side, or
// hold more than max_pixels.
RgbPicture contact_sheet(const std::vector<pcxfile::Sprite>& sprites,
                         const std::vector<pcxfile::Rgb>& palette, int scale, int columns,
                         int64_t max_side = kMaxSheetSide, int64_t max_pixels = kMaxSheetPixels);

// The whole of sprview's job: reads the set at `input`, draws its contact sheet in the
// palette of `palette_picture` (or the default one) and writes it to `output` as a
// PNG. A file it cannot read or write, or a sheet over the limits, is one line on
// standard error ("sprview: " and the fault) and exit code 1; else 0, with the set
// drawn in *drawn.
int write_contact_sheet(const std::string& input, std::optional<pcxfile::SpriteFormat> format,
                        const std::string& palette_picture, const std::string& output, int scale,
                        int columns, SpriteSet* drawn = nullptr);

}  // namespace sprview
