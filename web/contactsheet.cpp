// contactsheet planar|bpp SPRITES SHEET.PCX sheet.png: the page's picture of a cut, the
// sprites drawn as sprview draws them (4 screen pixels a sprite pixel, 8 a row) in
// the palette of the sheet they were cut from. Exit codes as sprview's.
#include <cstdio>
#include <cstring>

#include "tools/sprview/contact_sheet.h"

int main(int argc, char** argv) {
  if (argc != 5 || (std::strcmp(argv[1], "planar") != 0 && std::strcmp(argv[1], "bpp") != 0)) {
    std::fputs("usage: contactsheet planar|bpp SPRITES SHEET.PCX sheet.png\n", stderr);
    return 2;
  }
  const pcxfile::SpriteFormat format = std::strcmp(argv[1], "planar") == 0
                                           ? pcxfile::SpriteFormat::Planar
                                           : pcxfile::SpriteFormat::BytePerPixel;
  return sprview::write_contact_sheet(argv[2], format, argv[3], argv[4], sprview::kDefaultScale,
                                      sprview::kDefaultColumns);
}
