// The input script (A000_SCRIPT): timed keys, mouse moves, buttons and snapshots.
//
//   <time> key <key>          a character, a decimal code, or a key name
//   <time> mouse <x> <y>      move the mouse to screen pixel (x, y)
//   <time> button <n> down|up
//   <time> snap <file.png>    snapshot of the shown screen
//   <time> expect <digest>    the shown screen must have this digest (screen_digest.h)
//   <time> digest             writes "<time> expect <digest>" of the shown screen on
//                             standard error
//
// Times are virtual seconds from program start: "2.5", "2.5s", "300ms"; up to nine
// decimals are kept, so "12.340000123" is a time to the nanosecond. '#' starts a
// comment. Events are kept in file order and must not go back in time.
//
// A '#' starts a comment at the start of a line or after a blank, so a file name may
// hold one ("shot#1.png"); the '#' key is "35". A key is one character (its code and
// the scan code of the US key that types it; a character outside ASCII types its
// code page 866 byte with scan code 0), a decimal code of two or more digits ("65",
// "007"; a single digit is the digit's own key), or a name in any case: Escape Enter
// Space Backspace Tab Up Down Left Right Home End PgUp PgDn Ins Del F1..F12, or
// "CODE:SCAN" (two decimal bytes: the character code and the scan code exactly, as a
// recording writes a key no other form gives). The file name of snap is the rest of
// the line, blanks inside it kept. Several events may share a time; they happen in
// file order.
//
// A recorded script starts with a header of comments: "# a000 input script", then
// "# program: NAME", "# version: VERSION" and "# A000_NAME=VALUE" lines for the
// settings the run was made with. parse_script_header reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/events.h"

namespace pc {

// "file:line: what is wrong" for the first bad line.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<ScriptEvent> parse_script(std::string_view text, std::string_view file_name);
std::vector<ScriptEvent> load_script(const std::string& path);  // also fails on unreadable file

// The player of a script: host/script_player.h; the script A000_SCRIPT names, read
// with its header: program/run_script.h.

// A key name ("Escape", "F5", "a", "65", "97:30") as the BIOS buffers it.
std::optional<KeyStroke> key_from_name(std::string_view name);
// A name for the key that key_from_name reads back as exactly this stroke.
std::string key_name(KeyStroke key);

// A time as a script writes it: seconds with as many decimals as it needs (to the
// nanosecond), "12.34", "3".
std::string script_time(uint64_t ns);

// The header of a recorded script. Empty (`recorded` false) for a script without one.
struct ScriptHeader {
  bool recorded = false;
  std::string program, version;
  int program_line = 0, version_line = 0;
  struct Setting {
    std::string name, value;
    int line = 0;
  };
  std::vector<Setting> settings;  // "A000_SEED", "1234", ...
};
// The settings a header may carry: those that change what a run does.
inline constexpr const char* kRecordedSettings[] = {"A000_SPEED", "A000_SEED",  "A000_HEAP",
                                                    "A000_TICKS", "A000_MOUSE", "A000_ADAPTER"};
inline constexpr std::string_view kHeaderFirstLine = "# a000 input script";
ScriptHeader parse_script_header(std::string_view text, std::string_view file_name);
// The file's text; a ScriptError names the path when it cannot be read.
std::string read_script_file(const std::string& path);

}  // namespace pc
