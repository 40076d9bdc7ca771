// contactsheet planar|bpp SPRITES SHEET.PCX sheet.png: the page's picture of a cut, the
// sprites drawn as sprview draws them (4 screen pixels a sprite pixel, 8 a row) in
// the palette of the sheet they were cut from. Exit codes as sprview's.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "tools/pcxfile/png_io.h"
#include "tools/sprview/contact_sheet.h"

int main(int argc, char** argv) {
  if (argc != 5 || (std::strcmp(argv[1], "planar") != 0 && std::strcmp(argv[1], "bpp") != 0)) {
    std::fputs("usage: contactsheet planar|bpp SPRITES SHEET.PCX sheet.png\n", stderr);
    return 2;
  }
  const pcxfile::SpriteFormat format = std::strcmp(argv[1], "planar") == 0
                                           ? pcxfile::SpriteFormat::Planar
                                           : pcxfile::SpriteFormat::BytePerPixel;
  try {
    const sprview::SpriteSet set = sprview::read_sprite_set(argv[2], format);
    const std::vector<pcxfile::Rgb> palette = sprview::sheet_palette(set.format, argv[3]);
    sprview::RgbPicture sheet = sprview::contact_sheet(set.sprites, palette, sprview::kDefaultScale,
                                                       sprview::kDefaultColumns);
    pcxfile::write_rgb_png(argv[4], sheet.width, sheet.height, std::move(sheet.rgb));
  } catch (const pcxfile::FormatError& e) {
    std::fprintf(stderr, "sprview: %s\n", e.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "sprview: not enough memory for the contact sheet\n");
    return 1;
  }
  return 0;
}
