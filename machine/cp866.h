// Code page 866, the Russian code page of the PC: the programs keep their texts as code
// page 866 bytes, the BIOS draws them with the 8x8 font below, and the host console shows
// them as UTF-8.
//
// Texts are written in the source as UTF-8 literals and converted while compiling:
//   constexpr std::string_view kTitle = pc::cp866<"Пакет поддерживает 256 цветов.">();
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pc {

// The character each byte stands for. 01h-1Fh and 7Fh are the symbols the font shows for
// them; in console text they are control characters (line ends, tabs, the bell), which is
// how cp866_to_utf8 writes them. 00h is U+0000 and shows blank.
inline constexpr std::array<char32_t, 256> kCp866Unicode = {
    // 00h-1Fh
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // ☺☻♥♦♣♠•
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // ◘○◙♂♀♪♫☼
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // ►◄↕‼¶§▬↨
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // ↑↓→←∟↔▲▼
    // 20h-7Fh: ASCII, and the house at 7Fh
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E,
    0x2302,  // ⌂
    // 80h-9Fh: А-Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // АБВГДЕЖЗ
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // ИЙКЛМНОП
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // РСТУФХЦЧ
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // ШЩЪЫЬЭЮЯ
    // A0h-AFh: а-п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // абвгдежз
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // ийклмноп
    // B0h-DFh: shades, box drawing and blocks
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // ░▒▓│┤╡╢╖
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // ╕╣║╗╝╜╛┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // └┴┬├─┼╞╟
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // ╚╔╩╦╠═╬╧
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // ╨╤╥╙╘╒╓╫
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // ╪┘┌█▄▌▐▀
    // E0h-EFh: р-я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // рстуфхцч
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // шщъыьэюя
    // F0h-FFh
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // ЁёЄєЇїЎў
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // °∙·√№¤■ and no-break space
};

constexpr bool cp866_is_control(uint8_t c) {
  return c < 0x20 || c == 0x7F;
}

constexpr char32_t cp866_to_unicode(uint8_t c) {
  return kCp866Unicode[c];
}

namespace detail {

// (character, byte) for every byte, sorted by character for binary search.
inline constexpr auto kCp866ByUnicode = [] {
  std::array<std::pair<char32_t, uint8_t>, 256> pairs{};
  for (size_t c = 0; c < 256; ++c) pairs[c] = {kCp866Unicode[c], uint8_t(c)};
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}();

}  // namespace detail

// Takes both the symbols of 01h-1Fh and 7Fh and the control characters of those codes.
constexpr std::optional<uint8_t> unicode_to_cp866(char32_t u) {
  if (u < 0x20 || u == 0x7F) return uint8_t(u);
  const auto& table = detail::kCp866ByUnicode;
  const auto it = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, uint8_t>{u, 0});
  if (it == table.end() || it->first != u) return std::nullopt;
  return it->second;
}

// One character in UTF-8 (beyond U+10FFFF: U+FFFD).
std::string unicode_to_utf8(char32_t u);
// The control bytes 00h-1Fh and 7Fh stay themselves, so line ends survive.
std::string cp866_to_utf8(std::string_view text);
// Invalid UTF-8 and characters with no code page 866 form become '?'.
std::string utf8_to_cp866(std::string_view text);

// The 8x8 glyphs of all 256 characters, row 0 first, bit 7 the leftmost pixel.
extern const std::array<std::array<uint8_t, 8>, 256> font8x8;

namespace detail {

struct Utf8Char {
  char32_t code;  // meaningful only when valid
  size_t length;  // bytes taken: the whole character, or the ill-formed part of one
  bool valid;
};

// The character starting at text[pos] (pos < text.size()). An ill-formed sequence takes
// its longest start that could have begun a character, and at least one byte.
constexpr Utf8Char next_utf8(std::string_view text, size_t pos) {
  const auto lead = uint8_t(text[pos]);
  if (lead < 0x80) return {lead, 1, true};
  size_t length;
  char32_t code;
  // Bounds of the second byte that exclude overlong forms, surrogates and > U+10FFFF.
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, 1, false};
  }
  for (size_t k = 1; k < length; ++k) {
    if (pos + k >= text.size()) return {0, k, false};
    const auto b = uint8_t(text[pos + k]);
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return {0, k, false};
    code = code << 6 | (b & 0x3F);
  }
  return {code, length, true};
}

// Not constexpr: reaching one of these while compiling a literal is the compile error,
// and the compiler's message names it.
inline void literal_is_not_valid_utf8() {}
inline void character_has_no_code_page_866_form() {}

}  // namespace detail

// A UTF-8 string literal as a template argument.
template <size_t N>
struct Utf8Literal {
  char text[N];
  consteval Utf8Literal(const char (&s)[N]) { std::copy_n(s, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

namespace detail {

static_assert(std::string_view("Ж") == "\xD0\x96", "string literals must be compiled as UTF-8");

template <Utf8Literal S>
consteval size_t cp866_length() {
  size_t count = 0;
  for (size_t pos = 0; pos < S.view().size(); ++count) {
    const Utf8Char ch = next_utf8(S.view(), pos);
    if (!ch.valid) literal_is_not_valid_utf8();
    if (!unicode_to_cp866(ch.code)) character_has_no_code_page_866_form();
    pos += ch.length;
  }
  return count;
}

// The bytes of S in code page 866 and a NUL after them, in static storage.
template <Utf8Literal S>
inline constexpr auto kCp866Literal = [] {
  std::array<char, cp866_length<S>() + 1> bytes{};
  size_t out = 0;
  for (size_t pos = 0; pos < S.view().size(); ++out) {
    const Utf8Char ch = next_utf8(S.view(), pos);
    bytes[out] = char(*unicode_to_cp866(ch.code));
    pos += ch.length;
  }
  return bytes;
}();

}  // namespace detail

// The code page 866 form of a UTF-8 literal; a character without one does not compile.
// The view's size leaves out the NUL that follows the bytes.
template <Utf8Literal S>
consteval std::string_view cp866() {
  return {detail::kCp866Literal<S>.data(), detail::kCp866Literal<S>.size() - 1};
}

}  // namespace pc
