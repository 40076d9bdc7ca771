// pcxconv's PCX reader on the input as a file, compared with the reference reading
// (the same pixels and palette, or a refusal where it refuses); then the picture it
// gives written again as the kind pcxconv would choose and read back: the pixels must
// come back.
#include <cstring>

#include "fuzz/reference/reference.h"
#include "fuzz/target.h"
#include "tools/pcxconv/convert.h"
#include "tools/pcxfile/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::input_file({data, size}, "PICTURE.PCX");
  // A PNG file is read by libpng, which the reference does not stand in for.
  const bool png = size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
  const auto want = reference::standard_pcx({data, size});
  pcxfile::IndexedImage image;
  try {
    image = pcxfile::read_picture(path);
  } catch (const pcxfile::FormatError& e) {
    if (want && !png) fuzz::finding(std::string("a readable picture refused: ") + e.what());
    return 0;
  }
  if (!png) {
    if (!want) fuzz::finding("a picture read that the reference refuses");
    std::vector<uint8_t> palette;
    for (const pcxfile::Rgb& c : image.palette) palette.insert(palette.end(), {c.r, c.g, c.b});
    if (image.width != want->width || image.height != want->height || image.pixels != want->pixels)
      fuzz::finding("the pixels differ from the reference's");
    if (palette != want->palette) fuzz::finding("the palette differs from the reference's");
  }
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() != size_t(image.width) * size_t(image.height))
    fuzz::finding("a picture of " + std::to_string(image.width) + "x" +
                  std::to_string(image.height) + " with " + std::to_string(image.pixels.size()) +
                  " pixels");
  if (image.highest_index() >= int(image.palette.size())) fuzz::finding("a pixel past the palette");
  const pcxfile::PcxKind kind = pcxconv::pcx_kind(image, pcxconv::Colours::Auto);
  if (kind == pcxfile::PcxKind::Planes16 && image.palette.size() > 16) image.palette.resize(16);
  std::vector<uint8_t> again;
  try {
    again = pcxfile::encode_pcx(image, kind);
  } catch (const pcxfile::FormatError&) {
    return 0;  // sides a header cannot say
  }
  const pcxfile::IndexedImage back = pcxfile::decode_pcx(again);
  if (back.width != image.width || back.height != image.height || back.pixels != image.pixels)
    fuzz::finding("the picture written again reads back otherwise");
  return 0;
}
