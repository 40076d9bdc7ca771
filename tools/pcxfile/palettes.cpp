#include "tools/pcxfile/palettes.h"

namespace pcxfile {

std::vector<Rgb> ega_palette() {
  // An EGA colour number is rgbRGB: bits 0..2 the strong primaries, bits 3..5 their
  // weak thirds; the default attribute values turn colours 0..15 into these.
  static constexpr uint8_t kAttribute[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                             56, 57, 58, 59, 60, 61, 62, 63};
  std::vector<Rgb> palette;
  for (uint8_t a : kAttribute) {
    auto level = [a](int strong, int weak) {
      return uint8_t(((a >> strong) & 1) * 0xAA + ((a >> weak) & 1) * 0x55);
    };
    palette.push_back({level(2, 5), level(1, 4), level(0, 3)});
  }
  return palette;
}

std::vector<Rgb> default_palette256() {
  std::vector<Rgb> palette = ega_palette();
  for (int i = 0; i < 16; ++i) {
    const uint8_t v = uint8_t(i * 17);
    palette.push_back({v, v, v});
  }
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        palette.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)});
  palette.resize(256);
  return palette;
}

}  // namespace pcxfile
