// Conversions between code page 866 text and UTF-8.
#include "machine/cp866.h"

namespace pc {
namespace {

// Each lead byte carries the top bits and each following byte six more: 416h gives D0h (C0h | 10h)
// and 96h (80h | 16h).
void append_utf8(std::string& out, char32_t u) {
  if (u > 0x10FFFF) u = 0xFFFD;  // no such character: the replacement character
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | u >> 6);
    out += char(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += char(0xE0 | u >> 12);
    out += char(0x80 | (u >> 6 & 0x3F));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xF0 | u >> 18);
    out += char(0x80 | (u >> 12 & 0x3F));
    out += char(0x80 | (u >> 6 & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

}  // namespace

std::string unicode_to_utf8(char32_t u) {
  std::string out;
  append_utf8(out, u);
  return out;
}

std::string cp866_to_utf8(std::string_view text) {
  std::string out;
  // Only a first guess: Cyrillic letters take two bytes, box-drawing characters three, and the
  // string grows when needed.
  out.reserve(text.size() * 2);
  for (const char ch : text) {
    const auto c = uint8_t(ch);
    append_utf8(out, cp866_is_control(c) ? char32_t(c) : cp866_to_unicode(c));
  }
  return out;
}

std::string utf8_to_cp866(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const detail::Utf8Char ch = detail::next_utf8(text, pos);
    // The loop ends only because the length is at least 1, for invalid input too.
    pos += ch.length;
    // Malformed input and characters that the code page lacks both end up as one '?' per decoded
    // step.
    const std::optional<uint8_t> c = ch.valid ? unicode_to_cp866(ch.code) : std::nullopt;
    out += char(c.value_or('?'));
  }
  return out;
}

}  // namespace pc
