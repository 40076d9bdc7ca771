/*
 * Hashes a shown screen's pixels together with its palette, and tells whether a text has a
 * digest's form.
 */
#include "host/screen_digest.h"

#include <cctype>

namespace pc {

std::string screen_digest(const ShownScreen& screen) {
  std::vector<uint8_t> bytes(screen.pixels);
  bytes.reserve(bytes.size() + size_t(screen.colours) * 3);
  for (int i = 0; i < screen.colours && i < 256; ++i) {
    const Rgb8 c = screen.palette[size_t(i)];
    bytes.insert(bytes.end(), {c.r, c.g, c.b});
  }
  return sha256_hex(bytes);
}

bool is_digest(std::string_view text) {
  if (text.size() != 64) return false;
  // isxdigit is undefined for negative char values, hence the cast.
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace pc
