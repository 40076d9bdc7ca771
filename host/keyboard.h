// Keystrokes as the BIOS keyboard buffer holds them: the keys that have a name, and
// the scan codes of a US keyboard. Shared by the input script and the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "machine/types.h"

namespace pc {

namespace keys {
constexpr KeyStroke Escape{27, 0x01};
constexpr KeyStroke Enter{13, 0x1C};
constexpr KeyStroke Space{32, 0x39};
constexpr KeyStroke Backspace{8, 0x0E};
constexpr KeyStroke Tab{9, 0x0F};
// Extended keys put 0 in the character byte.
constexpr KeyStroke Up{0, 0x48};
constexpr KeyStroke Down{0, 0x50};
constexpr KeyStroke Left{0, 0x4B};
constexpr KeyStroke Right{0, 0x4D};
constexpr KeyStroke Home{0, 0x47};
constexpr KeyStroke End{0, 0x4F};
constexpr KeyStroke PgUp{0, 0x49};
constexpr KeyStroke PgDn{0, 0x51};
constexpr KeyStroke Ins{0, 0x52};
constexpr KeyStroke Del{0, 0x53};
// F1..F10 are 3Bh..44h; F11 and F12 came later and sit apart.
constexpr KeyStroke function_key(int n) {
  return {0, uint8_t(n <= 10 ? 0x3A + n : 0x85 + (n - 11))};
}
}  // namespace keys

// The scan code of the key that types this character on a US keyboard (with or
// without Shift), 0 for a character no key types.
uint8_t us_scan_code(uint8_t ascii);

// A key by its name ("Escape", "PgDn", "F11"), case-insensitively.
std::optional<KeyStroke> named_key(std::string_view name);

}  // namespace pc
