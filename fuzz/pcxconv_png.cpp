// pcxconv's PNG reader on the input as a file, in the three colour settings and
// with transparency kept or turned into colour 0 (the first byte chooses), and the
// PCX encoding of what it gives.
#include "fuzz/target.h"
#include "tools/pcxconv/convert.h"
#include "tools/pcxfile/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t choice = in.take();
  const auto colours = pcxconv::Colours(choice % 3);
  const pcxfile::PngOptions options{.colours = colours == pcxconv::Colours::Sixteen ? 16 : 256,
                                    .transparent_to_zero = (choice & 0x80) == 0};
  const std::string path = fuzz::input_file(in.rest(), "picture.png");
  try {
    pcxfile::IndexedImage image = pcxfile::read_picture(path, options);
    if (image.pixels.size() != size_t(image.width) * size_t(image.height) ||
        image.palette.empty() || image.palette.size() > 256 ||
        image.highest_index() >= int(image.palette.size()))
      fuzz::finding("an image whose pixels and palette do not agree");
    const pcxfile::PcxKind kind = pcxconv::pcx_kind(image, colours);
    if (kind == pcxfile::PcxKind::Planes16 && image.palette.size() > 16) image.palette.resize(16);
    pcxfile::encode_pcx(image, kind);
  } catch (const pcxfile::FormatError&) {
  }
  return 0;
}
