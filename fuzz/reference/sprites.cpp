// The two sprite formats: the EGA and VGA loaders' sets, their drawing, and sprview's
// strict reading.
#include <algorithm>

#include "fuzz/reference/reference.h"

namespace reference {
namespace {

constexpr size_t kPlanarSetSize = 20, kBppSetSize = 16;
constexpr size_t kLongestRecord = 32767;
constexpr uint32_t kPointerSaveBytes = 2048;

}  // namespace

std::vector<std::vector<uint8_t>> planar_set(Bytes file) {
  std::vector<std::vector<uint8_t>> set;
  size_t at = 0;
  while (set.size() < kPlanarSetSize && file.size() - at >= 2) {
    const size_t length = word(file, at);
    at += 2;
    if (length < 4 || file.size() - at < length - 2) break;
    const Bytes record = file.subspan(at, length - 2);
    at += record.size();
    if (2 + 5 * size_t(record[0]) * record[1] > record.size()) break;
    set.emplace_back(record.begin(), record.end());
  }
  return set;
}

Window screen_window(int x1, int y1, int x2, int y2) {
  return {std::clamp(x1, 0, kEgaWidth - 1), std::clamp(y1, 0, kEgaHeight - 1),
          std::clamp(x2, 0, kEgaWidth - 1), std::clamp(y2, 0, kEgaHeight - 1)};
}

void draw_planar(Planes& planes, int page, int x, int y, Bytes sprite, const Window& w) {
  const int n = sprite[0], m = sprite[1];
  for (int row = 0; row < m; ++row)
    for (int g = 0; g < n; ++g) {
      const Bytes group = sprite.subspan(2 + 5 * size_t(row * n + g), 5);
      for (int k = 0; k < 8; ++k) {
        const int px = x + 8 * g + k, py = y + row;
        if (!(group[0] >> (7 - k) & 1) || px < w.x1 || px > w.x2 || py < w.y1 || py > w.y2)
          continue;
        uint8_t colour = 0;
        for (int p = 0; p < 4; ++p) colour = uint8_t(colour | (group[1 + p] >> (7 - k) & 1) << p);
        set_ega_pixel(planes, page, px, py, colour);
      }
    }
}

bool pointer_fits(Bytes sprite) {
  return 4 + 4 * (uint32_t(sprite[0]) + 1) * (uint32_t(sprite[1]) + 2) <= kPointerSaveBytes;
}

BppSet bpp_set(Bytes file, const std::string& name, uint32_t largest_block) {
  BppSet set;
  for (size_t at = 0; file.size() - at >= 2;) {
    const uint32_t length = word(file, at);
    at += 2;
    if (set.records.size() == kBppSetSize) {
      set.fatal = "Too many sprites in " + name;
      break;
    }
    if (length < 4) {
      set.fatal = "Reading error in " + name;
      break;
    }
    if (length > largest_block) {
      set.fatal = "Not enough memory :" + std::to_string(length - largest_block) + " Byte";
      break;
    }
    if (file.size() - at < length || 4 + uint32_t(word(file, at)) * word(file, at + 2) > length) {
      set.fatal = "Reading error in " + name;
      break;
    }
    set.records.emplace_back(file.begin() + long(at), file.begin() + long(at + length));
    at += length;
  }
  return set;
}

void draw_bpp(std::span<uint8_t> target, int width, int height, int x, int y, Bytes sprite) {
  const int w = word(sprite, 0), h = word(sprite, 2);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const uint8_t c = sprite[4 + size_t(row) * size_t(w) + size_t(col)];
      const int px = x + col, py = y + row;
      if (c != 0 && px >= 0 && px < width && py >= 0 && py < height)
        target[size_t(py) * size_t(width) + size_t(px)] = c;
    }
}

std::optional<std::vector<SheetSprite>> strict_planar(Bytes file) {
  std::vector<SheetSprite> sprites;
  for (size_t at = 0; at < file.size();) {
    if (file.size() - at < 4) return std::nullopt;
    const size_t length = word(file, at), n = file[at + 2], m = file[at + 3];
    if (length > kLongestRecord || length > file.size() - at || length != 5 * n * m + 4)
      return std::nullopt;
    SheetSprite s{int(8 * n), int(m), {}, {}};
    for (size_t row = 0; row < m; ++row)
      for (size_t g = 0; g < n; ++g) {
        const Bytes group = file.subspan(at + 4 + 5 * (row * n + g), 5);
        for (int k = 0; k < 8; ++k) {
          uint8_t colour = 0;
          for (int p = 0; p < 4; ++p) colour = uint8_t(colour | (group[1 + p] >> (7 - k) & 1) << p);
          s.colours.push_back(colour);
          s.drawn.push_back(group[0] >> (7 - k) & 1);
        }
      }
    sprites.push_back(std::move(s));
    at += length;
  }
  return sprites;
}

std::optional<std::vector<SheetSprite>> strict_bpp(Bytes file) {
  std::vector<SheetSprite> sprites;
  for (size_t at = 0; at < file.size();) {
    if (file.size() - at < 6) return std::nullopt;
    const size_t length = word(file, at), w = word(file, at + 2), h = word(file, at + 4);
    if (length + 2 > kLongestRecord || length + 2 > file.size() - at || length != w * h + 4)
      return std::nullopt;
    SheetSprite s{int(w), int(h), {}, {}};
    for (size_t i = 0; i < w * h; ++i) {
      const uint8_t c = file[at + 6 + i];
      s.colours.push_back(c);
      s.drawn.push_back(c != 0);
    }
    sprites.push_back(std::move(s));
    at += length + 2;
  }
  return sprites;
}

}  // namespace reference
