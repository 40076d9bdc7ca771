// Code page 866: the programs keep their texts as code page 866 bytes and the host
// console shows them as UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

char32_t cp866_to_unicode(uint8_t c);
std::optional<uint8_t> unicode_to_cp866(char32_t u);
std::string cp866_to_utf8(std::string_view text);
// Characters with no code page 866 form become '?'.
std::string utf8_to_cp866(std::string_view text);

// The 8x8 glyphs of all 256 characters, row 0 first, bit 7 the leftmost pixel.
extern const std::array<std::array<uint8_t, 8>, 256> font8x8;

}  // namespace pc
