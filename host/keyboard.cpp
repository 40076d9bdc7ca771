/*
 * Turns typed characters and key names into keystroke data for a US keyboard. Characters are
 * looked up in a table built at compile time from the keyboard's rows. Names are searched for in a
 * short list without regard to case, and function keys are worked out from their number.
 */
#include "host/keyboard.h"

#include <array>
#include <utility>

namespace pc {

namespace {

// The rows of a US keyboard as set 1 scan codes number them, unshifted and shifted.
struct KeyRow {
  uint8_t first_scan;
  std::string_view plain, shifted;
};
// Both strings of a row run in step, since the table builder indexes them together: 'e' and 'E' at
// index 2 of the 0x10 row both give 0x12.
constexpr KeyRow us_rows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

constexpr std::array<uint8_t, 128> make_us_scan_table() {
  std::array<uint8_t, 128> table{};
  for (const KeyRow& row : us_rows) {
    for (size_t i = 0; i < row.plain.size(); ++i) {
      table[uint8_t(row.plain[i])] = uint8_t(row.first_scan + i);
      table[uint8_t(row.shifted[i])] = uint8_t(row.first_scan + i);
    }
  }
  // These keys sit in no row; characters set by neither loop keep 0, which means no key.
  for (KeyStroke k : {keys::Escape, keys::Enter, keys::Space, keys::Backspace, keys::Tab})
    table[k.ascii] = k.scan;
  return table;
}
constexpr std::array<uint8_t, 128> us_scan_table = make_us_scan_table();

constexpr std::pair<std::string_view, KeyStroke> key_names[] = {
    {"Escape", keys::Escape},       {"Enter", keys::Enter}, {"Space", keys::Space},
    {"Backspace", keys::Backspace}, {"Tab", keys::Tab},     {"Up", keys::Up},
    {"Down", keys::Down},           {"Left", keys::Left},   {"Right", keys::Right},
    {"Home", keys::Home},           {"End", keys::End},     {"PgUp", keys::PgUp},
    {"PgDn", keys::PgDn},           {"Ins", keys::Ins},     {"Del", keys::Del},
};

constexpr char lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace

uint8_t us_scan_code(uint8_t ascii) {
  // The table ends at 127, so higher codes must not index it.
  return ascii < us_scan_table.size() ? us_scan_table[ascii] : 0;
}

std::optional<KeyStroke> named_key(std::string_view name) {
  for (const auto& [key_name, key] : key_names)
    if (equal_ignoring_case(name, key_name)) return key;
  // Three characters at most keep n below 100. "F11" gives 11 and so scan code 0x85, while "F01"
  // and "F13" give nothing.
  if (name.size() >= 2 && name.size() <= 3 && lower(name[0]) == 'f') {
    int n = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (name[1] != '0' && n >= 1 && n <= 12) return keys::function_key(n);
  }
  return std::nullopt;
}

}  // namespace pc
