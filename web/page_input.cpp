/*
 * Turns one tab-separated line of page input at a time into at most one event, appended to the
 * caller's list. page_input splits the line, picks a branch by the first field and the exact field
 * count, and passes key lines to dom_key. That tries a control key name, then a function key, then
 * a single character that code page 866 must contain. Nothing is kept between calls, and a line
 * that fails a check leaves the list as it was.
 */
#include "web/page_input.h"

#include <charconv>
#include <string>
#include <utility>

#include "host/keyboard.h"
#include "machine/cp866.h"

namespace pc {

namespace {

// DOM names of the keys that type no text.
constexpr std::pair<std::string_view, KeyStroke> control_keys[] = {
    {"Escape", keys::Escape},  {"Enter", keys::Enter},      {"Backspace", keys::Backspace},
    {"Tab", keys::Tab},        {"ArrowUp", keys::Up},       {"ArrowDown", keys::Down},
    {"ArrowLeft", keys::Left}, {"ArrowRight", keys::Right}, {"Home", keys::Home},
    {"End", keys::End},        {"PageUp", keys::PgUp},      {"PageDown", keys::PgDn},
    {"Insert", keys::Ins},     {"Delete", keys::Del},
};

// Physical keys named by the US character they type unshifted.
constexpr std::pair<std::string_view, char> us_keys[] = {
    {"Minus", '-'},      {"Equal", '='},     {"BracketLeft", '['}, {"BracketRight", ']'},
    {"Backslash", '\\'}, {"Semicolon", ';'}, {"Quote", '\''},      {"Backquote", '`'},
    {"Comma", ','},      {"Period", '.'},    {"Slash", '/'},       {"Space", ' '},
};

// Keypad keys as the PC numbers them.
constexpr std::pair<std::string_view, uint8_t> keypad_keys[] = {
    {"NumpadDivide", 0x35},  {"NumpadMultiply", 0x37}, {"NumpadSubtract", 0x4A},
    {"NumpadAdd", 0x4E},     {"NumpadEnter", 0x1C},    {"Numpad1", 0x4F},
    {"Numpad2", 0x50},       {"Numpad3", 0x51},        {"Numpad4", 0x4B},
    {"Numpad5", 0x4C},       {"Numpad6", 0x4D},        {"Numpad7", 0x47},
    {"Numpad8", 0x48},       {"Numpad9", 0x49},        {"Numpad0", 0x52},
    {"NumpadDecimal", 0x53}, {"IntlBackslash", 0x56},
};

// The set 1 scan code of a physical key, 0 when it has none the programs know.
uint8_t scan_of_code(std::string_view code) {
  // The size test comes first so that code[3] exists; "KeyQ" is looked up as 'q', the unshifted
  // character.
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
    return us_scan_code(uint8_t(code[3] - 'A' + 'a'));
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
    return us_scan_code(uint8_t(code[5]));
  for (const auto& [name, c] : us_keys)
    if (code == name) return us_scan_code(uint8_t(c));
  for (const auto& [name, scan] : keypad_keys)
    if (code == name) return scan;
  return 0;
}

// The one code point of a key's text, or nullopt when `key` is a name.
std::optional<char32_t> single_code_point(std::string_view key) {
  if (key.empty()) return std::nullopt;
  const auto lead = uint8_t(key[0]);
  // The UTF-8 lead byte gives the sequence length; 0 marks a continuation byte (0x80 to 0xBF),
  // which cannot start a character. A name such as "Enter" has a one-byte lead but five bytes, so
  // the size test turns it away.
  const size_t length = lead < 0x80    ? 1
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC0 ? 2
                                       : 0;
  if (length == 0 || key.size() != length) return std::nullopt;
  // Drops the length bits of the lead byte. For D0 AF the mask is 0x1F, leaving 0x10; the loop
  // then makes 0x400 | 0x2F = U+042F.
  char32_t u = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((uint8_t(key[i]) & 0xC0) != 0x80) return std::nullopt;
    u = (u << 6) | (uint8_t(key[i]) & 0x3F);
  }
  return u;
}

// The views point into the line, so its text must outlive them. Even an empty line yields one
// field, which lets page_input read f[0] unchecked.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  for (size_t start = 0;;) {
    const size_t tab = line.find('\t', start);
    // At the last field tab is npos, and substr cuts the oversized count at the end of the line.
    out.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return out;
    start = tab + 1;
  }
}

// Accepts only a number that fills the whole field: "12px" and an empty field fail. v may already
// be overwritten on failure.
bool to_int(std::string_view s, int& v) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

std::optional<KeyStroke> dom_key(std::string_view key, std::string_view code) {
  for (const auto& [name, stroke] : control_keys)
    if (key == name) return stroke;
  // The lower bound leaves a typed capital "F" to the character path below.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    if (std::optional<KeyStroke> f = named_key(key)) return f;
  }
  const std::optional<char32_t> u = single_code_point(key);
  if (!u) return std::nullopt;
  const std::optional<uint8_t> c = unicode_to_cp866(*u);
  if (!c) return std::nullopt;
  const uint8_t scan = scan_of_code(code);
  // The physical key decides the scan code, whatever the layout types; the character's own is the
  // fallback when the code is unknown.
  return KeyStroke{*c, scan ? scan : us_scan_code(*c)};
}

void page_input(std::string_view line, std::vector<InputEvent>& out) {
  const std::vector<std::string_view> f = fields(line);
  InputEvent e;
  if (f[0] == "key" && f.size() == 3) {
    const std::optional<KeyStroke> key = dom_key(f[1], f[2]);
    if (!key) return;
    e.kind = InputEvent::Kind::Key;
    e.key = *key;
  } else if (f[0] == "mouse" && f.size() == 3) {
    e.kind = InputEvent::Kind::MouseMove;
    if (!to_int(f[1], e.x) || !to_int(f[2], e.y)) return;
  } else if (f[0] == "button" && f.size() == 3) {
    e.kind = InputEvent::Kind::Button;
    if (!to_int(f[1], e.button) || e.button < 0 || e.button > 2) return;
    // Any value other than "1" counts as a release.
    e.down = f[2] == "1";
  } else if (f[0] == "snap" && f.size() == 2 && !f[1].empty()) {
    e.kind = InputEvent::Kind::Snapshot;
    e.path = std::string(f[1]);
  } else if (f[0] == "stop" && f.size() == 1) {
    e.kind = InputEvent::Kind::Interrupt;
  } else {
    return;
  }
  out.push_back(std::move(e));
}

}  // namespace pc
