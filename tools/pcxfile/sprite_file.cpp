#include "tools/pcxfile/sprite_file.h"

#include <algorithm>

#include "tools/pcxfile/bytes.h"

namespace pcxfile {

namespace {

std::string where(size_t record, size_t offset) {
  return "sprite record " + std::to_string(record) + " at offset " + std::to_string(offset);
}

// The record that starts at `at`: checks its length word against the bytes left and
// the limit, and gives the record's size in bytes.
size_t record_size(std::span<const uint8_t> file, size_t at, size_t number, size_t length,
                   size_t head) {
  const size_t left = file.size() - at;
  if (length < head)
    throw FormatError(where(number, at) + ": length word " + std::to_string(length) +
                      " is shorter than the record head");
  if (length > kMaxSpriteRecordBytes)
    throw FormatError(where(number, at) + ": length word " + std::to_string(length) +
                      " is over 32767");
  if (length > left)
    throw FormatError(where(number, at) + " is cut short: " + std::to_string(left) + " of its " +
                      std::to_string(length) + " bytes are there");
  return length;
}

Sprite planar_record(std::span<const uint8_t> r) {
  const int n = r[2], m = r[3];
  Sprite s(8 * n, m);
  for (int y = 0; y < m; ++y)
    for (int g = 0; g < n; ++g) {
      const uint8_t* group = r.data() + 4 + (size_t(y) * size_t(n) + size_t(g)) * 5;
      for (int bit = 0; bit < 8; ++bit) {
        const int shift = 7 - bit;
        uint8_t colour = 0;
        for (int p = 0; p < 4; ++p) colour |= uint8_t((group[1 + p] >> shift & 1) << p);
        s.set(g * 8 + bit, y, colour, group[0] >> shift & 1);
      }
    }
  return s;
}

Sprite bpp_record(std::span<const uint8_t> r) {
  Sprite s(le16(r, 2), le16(r, 4));
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const uint8_t c = r[6 + size_t(y) * size_t(s.width) + size_t(x)];
      s.set(x, y, c, c != 0);
    }
  return s;
}

}  // namespace

void Sprite::set(int x, int y, uint8_t colour, bool is_drawn) {
  const size_t i = size_t(y) * size_t(width) + size_t(x);
  colours[i] = colour;
  opaque[i] = is_drawn;
}

std::vector<Sprite> parse_planar_sprites(std::span<const uint8_t> file) {
  std::vector<Sprite> sprites;
  for (size_t at = 0; at < file.size();) {
    const size_t number = sprites.size() + 1;
    if (file.size() - at < 4)
      throw FormatError(where(number, at) + " is cut short inside its head");
    const size_t length = le16(file, at);
    const size_t size = record_size(file, at, number, length, 4);
    const size_t data = 5 * size_t(file[at + 2]) * file[at + 3];
    if (length != data + 4)
      throw FormatError(where(number, at) + ": length word " + std::to_string(length) +
                        " is not 5 * N * M + 4 = " + std::to_string(data + 4));
    sprites.push_back(planar_record(file.subspan(at, size)));
    at += size;
  }
  return sprites;
}

std::vector<Sprite> parse_bpp_sprites(std::span<const uint8_t> file) {
  std::vector<Sprite> sprites;
  for (size_t at = 0; at < file.size();) {
    const size_t number = sprites.size() + 1;
    if (file.size() - at < 6)
      throw FormatError(where(number, at) + " is cut short inside its head");
    const size_t length = le16(file, at);
    const size_t size = record_size(file, at, number, length + 2, 6);
    const size_t pixels = size_t(le16(file, at + 2)) * le16(file, at + 4);
    if (length != pixels + 4)
      throw FormatError(where(number, at) + ": length word " + std::to_string(length) +
                        " is not Width * Height + 4 = " + std::to_string(pixels + 4));
    sprites.push_back(bpp_record(file.subspan(at, size)));
    at += size;
  }
  return sprites;
}

std::vector<Sprite> parse_sprites(std::span<const uint8_t> file, SpriteFormat format) {
  return format == SpriteFormat::Planar ? parse_planar_sprites(file) : parse_bpp_sprites(file);
}

std::vector<uint8_t> encode_planar_sprite(const Sprite& s) {
  const size_t n = (size_t(s.width) + 7) / 8;
  if (n > 255 || s.height > 255 || 5 * n * size_t(s.height) + 4 > kMaxSpriteRecordBytes)
    throw FormatError("a planar sprite of " + std::to_string(s.width) + "x" +
                      std::to_string(s.height) + " does not fit a record");
  std::vector<uint8_t> out(4 + 5 * n * size_t(s.height));
  put_le16(out.data(), uint16_t(out.size()));
  out[2] = uint8_t(n);
  out[3] = uint8_t(s.height);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      if (s.colour(x, y) > 15)
        throw FormatError("colour " + std::to_string(s.colour(x, y)) +
                          " does not fit a 16-colour sprite");
      uint8_t* group = out.data() + 4 + (size_t(y) * n + size_t(x) / 8) * 5;
      const uint8_t bit = uint8_t(0x80 >> (x % 8));
      if (s.drawn(x, y)) group[0] |= bit;
      for (int p = 0; p < 4; ++p)
        if (s.colour(x, y) >> p & 1) group[1 + p] |= bit;
    }
  return out;
}

std::vector<uint8_t> encode_bpp_sprite(const Sprite& s) {
  const size_t pixels = size_t(s.width) * size_t(s.height);
  if (s.width > 0xFFFF || s.height > 0xFFFF || pixels + 6 > kMaxSpriteRecordBytes)
    throw FormatError("a byte-per-pixel sprite of " + std::to_string(s.width) + "x" +
                      std::to_string(s.height) + " does not fit a record");
  std::vector<uint8_t> out(6 + pixels);
  put_le16(out.data(), uint16_t(pixels + 4));
  put_le16(out.data() + 2, uint16_t(s.width));
  put_le16(out.data() + 4, uint16_t(s.height));
  std::copy(s.colours.begin(), s.colours.end(), out.begin() + 6);
  return out;
}

}  // namespace pcxfile
