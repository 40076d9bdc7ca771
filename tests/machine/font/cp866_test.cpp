/*
 * Checks the conversions between code page 866, Unicode and UTF-8 in both directions, byte by
 * byte, over whole strings and in literals converted at compile time. Two views of the bytes below
 * 20h and of 7Fh run through the tests: cp866_to_unicode names the symbol drawn for the byte,
 * while cp866_to_utf8 leaves control characters as they are. The tests share no state, so their
 * order does not matter.
 */
#include "machine/cp866.h"

#include <gtest/gtest.h>

#include <string>

namespace pc {
namespace {

// Both ends are included. The counter is wider than a byte because a uint8_t could not pass a last
// of 0xFF, and the loop would not end.
std::string bytes_from(unsigned first, unsigned last) {
  std::string s;
  for (unsigned c = first; c <= last; ++c) s += char(c);
  return s;
}

TEST(Cp866, EveryByteIsOneCharacterAndBack) {
  for (unsigned c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    // A byte without a way back, or two bytes sharing one character, would fail here.
    EXPECT_EQ(unicode_to_cp866(cp866_to_unicode(uint8_t(c))), uint8_t(c));
  }
}

TEST(Cp866, UpperHalfReadsAsTheCodePage) {
  EXPECT_EQ(cp866_to_utf8(bytes_from(0x80, 0xFF)),
            "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмноп"
            "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
            "рстуфхцчшщъыьэюяЁёЄєЇїЎў°∙·√№¤■\u00A0");
}

TEST(Cp866, LowerHalfIsAsciiWithTheSymbolsOfTheControlCodes) {
  std::string symbols;
  for (unsigned c = 0x01; c < 0x20; ++c) symbols += unicode_to_utf8(cp866_to_unicode(uint8_t(c)));
  EXPECT_EQ(symbols, "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
  EXPECT_EQ(cp866_to_unicode(0x7F), U'⌂');
  EXPECT_EQ(cp866_to_utf8(bytes_from(0x20, 0x7E)), bytes_from(0x20, 0x7E));
}

TEST(Cp866, ConsoleTextKeepsControlCharacters) {
  // The lengths are given because the text ends in a NUL, which a plain C string would drop. The
  // three letters take 3 bytes in the code page and 6 in UTF-8, hence 11 and 14.
  EXPECT_EQ(cp866_to_utf8(std::string("\x8D\xA5\xE2\r\n\t\a\b\x1B\x7F\0", 11)),
            std::string("Нет\r\n\t\a\b\x1B\x7F\0", 14));
  EXPECT_EQ(utf8_to_cp866(std::string("\r\n\t\0\x7F", 5)), std::string("\r\n\t\0\x7F", 5));
  // The symbols of the control codes are taken as well, as the byte that shows them.
  EXPECT_EQ(utf8_to_cp866("☺►⌂"), "\x01\x10\x7F");
}

TEST(Cp866, Utf8RoundTripOfAllBytes) {
  const std::string all = bytes_from(0x00, 0xFF);
  EXPECT_EQ(utf8_to_cp866(cp866_to_utf8(all)), all);
}

TEST(Cp866, Utf8ToCp866) {
  struct Case {
    const char* utf8;
    std::string cp866;
  } cases[] = {
      {"Пакет", "\x8F\xA0\xAA\xA5\xE2"},
      {"ЁЖЯ ёжя", "\xF0\x86\x9F\x20\xF1\xA6\xEF"},
      {"╔═╗\n╚═╝", "\xC9\xCD\xBB\n\xC8\xCD\xBC"},
      {"№ 5, 10°", "\xFC 5, 10\xF8"},
      {"", ""},
      // No code page 866 form.
      {"€", "?"},
      {"日本", "??"},
      {"😀!", "?!"},
      // Ill-formed: each broken piece becomes one '?'.
      {"\x80", "?"},
      {"\xFF"
       "a",
       "?a"},
      {"\xD0", "?"},
      {"\xE2\x94"
       "A",
       "?A"},
      {"\xC0\xAF", "??"},            // overlong '/'
      {"\xE0\x80\x80", "???"},       // overlong NUL
      {"\xED\xA0\x80", "???"},       // surrogate
      {"\xF4\x90\x80\x80", "????"},  // beyond U+10FFFF
      {"\xD0\x9F\xD0", "\x8F?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(utf8_to_cp866(c.utf8), c.cp866);
  }
}

TEST(Cp866, UnicodeToUtf8) {
  EXPECT_EQ(unicode_to_utf8(U'A'), "A");
  EXPECT_EQ(unicode_to_utf8(U'Ж'), "Ж");
  EXPECT_EQ(unicode_to_utf8(U'╬'), "╬");
  EXPECT_EQ(unicode_to_utf8(U'😀'), "😀");
  EXPECT_EQ(unicode_to_utf8(0x110000), "\uFFFD");
}

TEST(Cp866, LiteralsAreConvertedWhileCompiling) {
  constexpr std::string_view kText = cp866<"Нет аргументов \n\r">();
  static_assert(kText.size() == 17);
  EXPECT_EQ(kText, "\x8D\xA5\xE2\x20\xA0\xE0\xA3\xE3\xAC\xA5\xAD\xE2\xAE\xA2\x20\x0A\x0D");
  EXPECT_EQ(kText.data()[kText.size()], '\0');

  static_assert(cp866<"">().empty());
  // A NUL inside the literal is kept as text. The expected view needs its length of 3, as without
  // it the view would stop after 'A'.
  static_assert(cp866<"A\0Б">() == std::string_view("A\0\x81", 3));
  static_assert(cp866<"░█■\u00A0">() == "\xB0\xDB\xFE\xFF");
  constexpr std::string_view kTitle = cp866<"Пакет поддерживает 256 цветов.">();
  EXPECT_EQ(cp866_to_utf8(kTitle), "Пакет поддерживает 256 цветов.");
}

}  // namespace
}  // namespace pc
