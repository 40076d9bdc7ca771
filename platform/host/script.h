// The input script (A000_SCRIPT): timed keys, mouse moves, buttons and snapshots.
//
//   <time> key <key>          a character, a decimal code, or a key name
//   <time> mouse <x> <y>      move the mouse to screen pixel (x, y)
//   <time> button <n> down|up
//   <time> snap <file.png>    snapshot of the shown screen
//
// Times are virtual seconds from program start: "2.5", "2.5s", "300ms". '#' starts
// a comment. Events are kept in file order and must not go back in time.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/events.h"

namespace pc {

struct ScriptEvent {
  uint64_t time_ns = 0;
  InputEvent event;
  int line = 0;
};

// "file:line: what is wrong" for the first bad line.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<ScriptEvent> parse_script(std::string_view text, std::string_view file_name);
std::vector<ScriptEvent> load_script(const std::string& path);  // also fails on unreadable file

// A key name ("Escape", "F5", "a", "65") as the BIOS buffers it.
std::optional<KeyStroke> key_from_name(std::string_view name);

}  // namespace pc
