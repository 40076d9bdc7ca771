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

// The player of a script, and the script A000_SCRIPT names: host/script_player.h.

// A key name ("Escape", "F5", "a", "65") as the BIOS buffers it.
std::optional<KeyStroke> key_from_name(std::string_view name);

}  // namespace pc
