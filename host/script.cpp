/*
 * Turns the text of an input script into a list of timed events, and turns key strokes and times
 * back into script text. parse_script walks the text line by line, peeling words off the front of
 * a shrinking view, and a LineParser made for each event line checks the arguments and throws a
 * ScriptError at the first bad one. parse_script_header reads the comment lines at the top in a
 * separate pass over the same text, so the two can be called in either order. The helpers work on
 * views into the caller's text, while the results hold strings of their own.
 */
#include "host/script.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "host/keyboard.h"
#include "host/screen_digest.h"
#include "machine/cp866.h"

namespace pc {

namespace {

// Snapshots are PNG files, and their names say so.
bool names_png(std::string_view path) {
  // The length test comes first because size() - 4 would wrap round for a shorter path. The tail
  // is lowered in a copy, so "SHOT.PNG" passes and keeps its spelling.
  if (path.size() < 4) return false;
  std::string tail(path.substr(path.size() - 4));
  for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".png";
}

// '\r' counts as a blank, so lines ending in CR LF parse like those ending in LF. '\n' is absent
// because the callers have already split the text at it.
constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// A '#' at the start of a line or after a blank starts a comment; one inside a
// word (a file name such as "shot#1.png") does not.
std::string_view strip_comment(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || is_blank(line[i - 1]))) return line.substr(0, i);
  return line;
}

// Takes the next blank-separated word off the front of `rest`; empty at the end.
std::string_view next_word(std::string_view& rest) {
  // trim also drops blanks at the far end, so a rest made only of blanks becomes empty and yields
  // an empty word. From " mouse 10 20 " the word is "mouse" and `rest` becomes " 10 20".
  rest = trim(rest);
  size_t end = 0;
  while (end < rest.size() && !is_blank(rest[end])) ++end;
  std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A whole number of at most `max`, digits only (no sign).
std::optional<int> parse_number(std::string_view s, int max) {
  // The limit of nine digits keeps the sum below inside an int whatever `max` is. Leading zeros
  // count towards the nine.
  if (!all_digits(s) || s.size() > 9) return std::nullopt;
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  if (n > max) return std::nullopt;
  return n;
}

// "2.5", "2.5s" or "300ms" in nanoseconds; digits beyond a nanosecond are dropped.
std::optional<uint64_t> parse_time_ns(std::string_view s) {
  uint64_t unit_ns = 1'000'000'000;
  // "ms" has to be tried before "s", since "300ms" ends in both. With no suffix the unit stays one
  // second.
  if (s.ends_with("ms")) {
    unit_ns = 1'000'000;
    s.remove_suffix(2);
  } else if (s.ends_with("s")) {
    s.remove_suffix(1);
  }
  std::string_view whole = s, fraction;
  if (size_t dot = s.find('.'); dot != std::string_view::npos) {
    whole = s.substr(0, dot);
    fraction = s.substr(dot + 1);
    // A dot needs digits on both sides: "2." fails here and ".5" fails the test on `whole` below.
    if (!all_digits(fraction)) return std::nullopt;
  }
  // Ten digits of seconds (over 300 years) keep the product inside 64 bits.
  if (!all_digits(whole) || whole.size() > 10) return std::nullopt;
  uint64_t ns = 0;
  for (char c : whole) ns = ns * 10 + uint64_t(c - '0');
  ns *= unit_ns;
  // Integer steps keep the time exact where a double would round. For "2.5" the whole part gives
  // 2,000,000,000 and the digit 5 adds 5 * 100,000,000, making 2,500,000,000. After enough digits
  // place_ns reaches 0, so the rest add nothing.
  uint64_t place_ns = unit_ns;
  for (char c : fraction) {
    place_ns /= 10;
    ns += uint64_t(c - '0') * place_ns;
  }
  return ns;
}

// The code point of a text that is exactly one UTF-8 character.
std::optional<char32_t> single_utf8_char(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto lead = uint8_t(s[0]);
  size_t length;
  char32_t u;
  // The lead byte gives the length and the top bits. 0x80 to 0xBF are continuation bytes, 0xC0 and
  // 0xC1 could only start overlong forms, and 0xF5 upwards would pass U+10FFFF, so all of these
  // are refused.
  if (lead < 0x80) {
    length = 1, u = lead;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    length = 2, u = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3, u = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4, u = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (s.size() != length) return std::nullopt;
  // Each further byte must look like 10xxxxxx and adds six bits. E2 82 AC starts as 0x2, becomes
  // 0x82 and ends as 0x20AC.
  for (size_t i = 1; i < length; ++i) {
    const auto c = uint8_t(s[i]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    u = (u << 6) | (c & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // `smallest` is indexed by the length in bytes. E0 80 80 decodes to 0, below the 0x800 that
  // needs three bytes, and is refused.
  if (u < smallest[length] || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) return std::nullopt;
  return u;
}

// Checks the arguments of one script line and puts the file name and line number in front of each
// complaint. It keeps only a view of the file name, so it must not outlive that text. The argument
// readers take `rest` by reference and move it on, so they have to be called in the order the
// words stand in the line.
class LineParser {
 public:
  LineParser(std::string_view file_name, int line) : file_name_(file_name), line_(line) {}

  [[noreturn]] void fail(std::string_view what) const {
    std::ostringstream message;
    message << file_name_ << ':' << line_ << ": " << what;
    throw ScriptError(message.str());
  }

  std::string quoted(std::string_view word) const { return '"' + std::string(word) + '"'; }

  // The next argument of `verb`, which must be there.
  std::string_view argument(std::string_view& rest, std::string_view verb,
                            std::string_view what) const {
    std::string_view word = next_word(rest);
    if (word.empty()) fail(std::string(verb) + ": missing " + std::string(what));
    return word;
  }

  // `rest` is taken by value, so looking for a surplus word leaves the caller's view where it was.
  void expect_end(std::string_view rest, std::string_view verb) const {
    std::string_view word = next_word(rest);
    if (!word.empty()) fail(std::string(verb) + ": unexpected " + quoted(word));
  }

  KeyStroke key(std::string_view& rest) const {
    std::string_view word = argument(rest, "key", "key");
    expect_end(rest, "key");
    if (std::optional<KeyStroke> k = key_from_name(word)) return *k;
    // A valid character gets its own message, because the cause is the code page and not a
    // misspelt name. Both fail calls throw, so the end of the function is not reached without a
    // value.
    if (single_utf8_char(word)) fail("key: " + quoted(word) + " has no code page 866 form");
    fail("key: unknown key " + quoted(word) +
         " (a character, a code 0 to 255, or a name such as Escape, Enter, Up, F1)");
  }

  int coordinate(std::string_view& rest, std::string_view what) const {
    static constexpr int max_pixel = 32767;
    std::string_view word = argument(rest, "mouse", what);
    std::optional<int> n = parse_number(word, max_pixel);
    if (!n) fail("mouse: bad " + std::string(what) + ' ' + quoted(word) + " (a pixel 0 to 32767)");
    return *n;
  }

  void button(std::string_view& rest, InputEvent& event) const {
    std::string_view number = argument(rest, "button", "button number");
    std::optional<int> n = parse_number(number, 2);
    if (!n) fail("button: bad button " + quoted(number) + " (0 left, 1 right, 2 middle)");
    std::string_view state = argument(rest, "button", "down or up");
    if (state != "down" && state != "up") fail("button: " + quoted(state) + " is not down or up");
    expect_end(rest, "button");
    // The event is written only after the number, the state and the end of the line have all
    // passed.
    event.button = *n;
    event.down = state == "down";
  }

 private:
  std::string_view file_name_;
  int line_;
};

}  // namespace

// The order of the tests settles what an ambiguous name means. "5" is one character and so the 5
// key, while "05" is character code 5 and "65" is code 65. A single byte from 0x80 up is not a
// UTF-8 character and gives nullopt, as do numbers over 255.
std::optional<KeyStroke> key_from_name(std::string_view name) {
  if (name.size() == 1) {
    const auto c = uint8_t(name[0]);
    if (c < 0x80) return KeyStroke{c, us_scan_code(c)};
    return std::nullopt;
  }
  if (all_digits(name)) {
    std::optional<int> code = parse_number(name, 255);
    if (!code) return std::nullopt;
    return KeyStroke{uint8_t(*code), us_scan_code(uint8_t(*code))};
  }
  // A colon in a longer name commits it to the CODE:SCAN form, so "97:" or "97:300" gives nullopt
  // without trying the later forms. ":" alone was taken above as a character.
  if (size_t colon = name.find(':'); colon != std::string_view::npos) {
    std::optional<int> code = parse_number(name.substr(0, colon), 255);
    std::optional<int> scan = parse_number(name.substr(colon + 1), 255);
    if (!code || !scan) return std::nullopt;
    return KeyStroke{uint8_t(*code), uint8_t(*scan)};
  }
  if (std::optional<KeyStroke> k = named_key(name)) return k;
  // A character outside ASCII types its code page 866 byte; no US key has it.
  if (std::optional<char32_t> u = single_utf8_char(name))
    if (std::optional<uint8_t> c = unicode_to_cp866(*u)) return KeyStroke{*c, 0};
  return std::nullopt;
}

std::vector<ScriptEvent> parse_script(std::string_view text, std::string_view file_name) {
  std::vector<ScriptEvent> events;
  // A view into the script text, kept so that the message about going back can quote the earlier
  // time as it was written.
  std::string_view previous_time;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark
  int line_number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // When the last line has no '\n', find gives npos, and end + 1 would wrap to 0 and never
    // shorten the text; taking text.size() ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++line_number;

    std::string_view rest = strip_comment(line);
    std::string_view time_word = next_word(rest);
    if (time_word.empty()) continue;
    const LineParser p(file_name, line_number);

    ScriptEvent e;
    e.line = line_number;
    std::optional<uint64_t> time_ns = parse_time_ns(time_word);
    if (!time_ns)
      p.fail("bad time " + p.quoted(time_word) + " (seconds such as 2.5, 2.5s or 300ms)");
    e.time_ns = *time_ns;
    // Only a strictly smaller time is refused, so equal times pass. ScriptPlayer::take_due depends
    // on this order, as it stops at the first event that is not yet due.
    if (!events.empty() && e.time_ns < events.back().time_ns)
      p.fail("time " + p.quoted(time_word) + " goes back (the event before is at " +
             p.quoted(previous_time) + ")");
    previous_time = time_word;

    // Taken before the verb is removed, so it holds the whole event without time or comment, such
    // as "key a". ScriptPlayer::end quotes it for events that were not used.
    e.text = std::string(trim(rest));
    std::string_view verb = next_word(rest);
    if (verb.empty())
      p.fail("missing event after the time (key, mouse, button, snap, expect or digest)");
    if (verb == "key") {
      e.event.kind = InputEvent::Kind::Key;
      e.event.key = p.key(rest);
    } else if (verb == "mouse") {
      e.event.kind = InputEvent::Kind::MouseMove;
      e.event.x = p.coordinate(rest, "x");
      e.event.y = p.coordinate(rest, "y");
      p.expect_end(rest, "mouse");
    } else if (verb == "button") {
      e.event.kind = InputEvent::Kind::Button;
      p.button(rest, e.event);
    } else if (verb == "snap") {
      // The file name is the rest of the line, so it may hold blanks.
      e.event.kind = InputEvent::Kind::Snapshot;
      e.event.path = std::string(trim(rest));
      if (e.event.path.empty()) p.fail("snap: missing file name");
      if (!names_png(e.event.path))
        p.fail("snap: " + p.quoted(e.event.path) + " does not end in .png (a snapshot is a PNG)");
    } else if (verb == "expect") {
      e.kind = ScriptEvent::Kind::Expect;
      std::string_view digest = p.argument(rest, "expect", "digest");
      p.expect_end(rest, "expect");
      if (!is_digest(digest))
        p.fail("expect: " + p.quoted(digest) + " is not a digest (64 hex digits)");
      // Digests are stored in lower case because ScriptPlayer::check compares them as plain
      // strings.
      std::string lower(digest);
      for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
      e.digest = std::move(lower);
    } else if (verb == "digest") {
      e.kind = ScriptEvent::Kind::Digest;
      p.expect_end(rest, "digest");
    } else {
      p.fail("unknown event " + p.quoted(verb) + " (key, mouse, button, snap, expect or digest)");
    }
    events.push_back(std::move(e));
  }
  return events;
}

// Each short form is tried through key_from_name, which keeps the two functions inverse. A stroke
// whose character matches a key but whose scan code differs fails that test and is written as
// "CODE:SCAN", which reads back exactly for any two bytes.
std::string key_name(KeyStroke key) {
  const auto reads_back = [&](const std::string& name) { return key_from_name(name) == key; };
  // A printable character ('#' would start a comment), or a key's name, when it reads
  // back as this stroke; else the exact form.
  if (key.ascii > 32 && key.ascii < 127 && key.ascii != '#') {
    const std::string one(1, char(key.ascii));
    if (reads_back(one)) return one;
  }
  static constexpr const char* names[] = {
      "Escape", "Enter", "Space", "Backspace", "Tab", "Up",  "Down", "Left", "Right",
      "Home",   "End",   "PgUp",  "PgDn",      "Ins", "Del", "F1",   "F2",   "F3",
      "F4",     "F5",    "F6",    "F7",        "F8",  "F9",  "F10",  "F11",  "F12"};
  for (const char* name : names)
    if (reads_back(name)) return name;
  return std::to_string(key.ascii) + ':' + std::to_string(key.scan);
}

std::string script_time(uint64_t ns) {
  std::string text = std::to_string(ns / 1'000'000'000);
  if (const uint64_t fraction = ns % 1'000'000'000) {
    std::string digits = std::to_string(fraction);
    // to_string drops leading zeros, so they are put back to make nine digits. For 50,000,000 ns
    // the digits become "050000000", then "05" once the trailing zeros go, and the result is
    // "0.05". The trimming stops because a nonzero fraction has a nonzero digit.
    digits.insert(0, 9 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += '.' + digits;
  }
  return text;
}

ScriptHeader parse_script_header(std::string_view text, std::string_view file_name) {
  ScriptHeader header;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int line_number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++line_number;
    if (line_number == 1) {
      // Without the exact first line the script counts as not recorded, and the rest is not looked
      // at, so ordinary comments cannot raise header errors.
      if (line != kHeaderFirstLine) return header;
      header.recorded = true;
      continue;
    }
    if (!line.starts_with('#')) break;  // the header ends with the first event
    const LineParser p(file_name, line_number);
    // Comments that match none of the prefixes are passed over. A repeated program or version line
    // replaces the earlier one, while repeated settings are all kept in file order.
    line = trim(line.substr(1));
    if (line.starts_with("program:")) {
      header.program = std::string(trim(line.substr(8)));
      header.program_line = line_number;
    } else if (line.starts_with("version:")) {
      header.version = std::string(trim(line.substr(8)));
      header.version_line = line_number;
    } else if (line.starts_with("A000_")) {
      const size_t equals = line.find('=');
      if (equals == std::string_view::npos) p.fail("header: " + p.quoted(line) + " has no value");
      // The name is not trimmed, so "A000_SEED =1" is refused. The value is trimmed and may be
      // empty.
      const std::string name(line.substr(0, equals));
      bool carried = false;
      for (const char* n : kRecordedSettings) carried = carried || name == n;
      if (!carried)
        p.fail("header: " + name +
               " is not a setting a script carries (A000_SPEED, A000_SEED, A000_HEAP, "
               "A000_TICKS, A000_MOUSE, A000_ADAPTER)");
      header.settings.push_back({name, std::string(trim(line.substr(equals + 1))), line_number});
    }
  }
  // Checked once the header has been read, since the two lines may come in either order. An empty
  // value counts as missing, and when both are missing the program is the one named.
  if (header.recorded && (header.program.empty() || header.version.empty())) {
    std::ostringstream message;
    message << file_name << ":1: header: no \"# "
            << (header.program.empty() ? "program" : "version")
            << ":\" line (a recorded script names its program and version)";
    throw ScriptError(message.str());
  }
  return header;
}

std::string read_script_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ScriptError(path + ": cannot read: " + std::strerror(errno));
  std::string text;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    // A read interrupted by a signal is tried again and loses nothing, since no bytes were
    // delivered.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved first because close may change it before the message is built.
      const int error = errno;
      ::close(fd);
      throw ScriptError(path + ": cannot read: " + std::strerror(error));
    }
    text.append(buffer, size_t(n));
  }
  ::close(fd);
  return text;
}

// The path also serves as the file name in error messages. The text is a temporary that lives
// until parse_script returns, which is enough because the events copy what they keep.
std::vector<ScriptEvent> load_script(const std::string& path) {
  return parse_script(read_script_file(path), path);
}

}  // namespace pc
