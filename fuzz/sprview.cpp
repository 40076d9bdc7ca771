// sprview's sprite-file reader, in either format or found from the file (the first
// byte chooses, and the scale and columns of the sheet), then the contact sheet.
// The sheet's side limit is lowered to keep each input small; the sizing is the same.
#include "fuzz/target.h"
#include "tools/sprview/contact_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t choice = in.take();
  std::optional<pcxfile::SpriteFormat> format;
  if (choice % 3 == 1) format = pcxfile::SpriteFormat::Planar;
  if (choice % 3 == 2) format = pcxfile::SpriteFormat::BytePerPixel;
  const int scale = 1 + choice / 3 % 4, columns = 1 + choice / 12 % 9;
  const std::string path = fuzz::input_file(in.rest(), "SPRITES.SPR");
  try {
    const sprview::SpriteSet set = sprview::read_sprite_set(path, format);
    const std::vector<pcxfile::Rgb> palette = sprview::sheet_palette(set.format, "");
    const sprview::RgbPicture sheet =
        sprview::contact_sheet(set.sprites, palette, scale, columns, 2048);
    if (sheet.rgb.size() != size_t(sheet.width) * size_t(sheet.height) * 3)
      fuzz::finding("a sheet whose pixels do not fill it");
  } catch (const pcxfile::FormatError&) {
  }
  return 0;
}
