// The input script (A000_SCRIPT): timed keys, mouse moves, buttons and snapshots.
//
//   <time> key <key>          a character, a decimal code, or a key name
//   <time> mouse <x> <y>      move the mouse to screen pixel (x, y)
//   <time> button <n> down|up
//   <time> snap <file.png>    snapshot of the shown screen
//
// Times are virtual seconds from program start: "2.5", "2.5s", "300ms". '#' starts
// a comment. Events are kept in file order and must not go back in time.
//
// A '#' starts a comment at the start of a line or after a blank, so a file name may
// hold one ("shot#1.png"); the '#' key is "35". A key is one character (its code and
// the scan code of the US key that types it; a character outside ASCII types its
// code page 866 byte with scan code 0), a decimal code of two or more digits ("65",
// "007"; a single digit is the digit's own key), or a name in any case: Escape Enter
// Space Backspace Tab Up Down Left Right Home End PgUp PgDn Ins Del F1..F12. The
// file name of snap is the rest of the line, blanks inside it kept. Several events
// may share a time; they happen in file order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"
#include "platform/screen.h"

namespace pc {

// "file:line: what is wrong" for the first bad line.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<ScriptEvent> parse_script(std::string_view text, std::string_view file_name);
std::vector<ScriptEvent> load_script(const std::string& path);  // also fails on unreadable file

// Plays a script for a host: hands out its events as they fall due, each once. A
// mouse position off the screen of the current mode is moved to the screen's edge,
// and a line says so; at the end of the run one line lists the events the run never
// reached. Both lines start with the script's name, "A000_SCRIPT=s.txt", and go to
// `say` (standard error unless a test asks otherwise).
class ScriptPlayer {
 public:
  using Say = std::function<void(const std::string& line)>;

  ScriptPlayer() : ScriptPlayer({}, {}) {}
  ScriptPlayer(std::vector<ScriptEvent> events, std::string name, Say say = {});

  void take(uint64_t now_ns, ScreenSize screen, std::vector<InputEvent>& out);
  // When the next event falls due, or UINT64_MAX when none is left.
  uint64_t next_ns() const;
  // The run ended at now_ns: tells of the events left, if any.
  void end(uint64_t now_ns);

 private:
  InputEvent on_screen(const ScriptEvent& e, ScreenSize screen) const;

  std::vector<ScriptEvent> events_;
  size_t next_ = 0;
  std::string name_;
  Say say_;
};

// The script A000_SCRIPT names (none when it is unset); a ScriptError's message starts
// with the variable, so the user learns where the path came from.
ScriptPlayer load_script_setting(const std::string& path);

// A key name ("Escape", "F5", "a", "65") as the BIOS buffers it.
std::optional<KeyStroke> key_from_name(std::string_view name);

}  // namespace pc
