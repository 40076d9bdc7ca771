// Input that the host hands to the machine: keys, mouse, snapshot requests, requests
// for the shown screen (a check of it) and the end of a run asked for from outside,
// each at the virtual time it is due.
#pragma once

#include <cstdint>
#include <string>

#include "machine/types.h"

namespace pc {

struct InputEvent {
  enum class Kind { Key, MouseMove, Button, Snapshot, ScreenCheck, Interrupt };
  Kind kind = Kind::Key;
  KeyStroke key;     // Key
  int x = 0, y = 0;  // MouseMove: screen pixel of the current mode
  int button = 0;    // Button: 0 left, 1 right, 2 middle
  bool down = false;
  std::string path;    // Snapshot: PNG file to write
  uint64_t check = 0;  // ScreenCheck: the host's number for it (Host::check_screen)
};

// One line of an input script: the event and the virtual time it is due. Input (and
// snapshots) go to the machine as they are; a check of the shown screen, `expect`
// (the screen's digest must be this one) or `digest` (tell the screen's digest), is
// the script player's.
struct ScriptEvent {
  enum class Kind { Input, Expect, Digest };
  uint64_t time_ns = 0;
  InputEvent event;  // Input
  int line = 0;
  std::string text;  // the line's event as written, without its time: "snap p20.png"
  Kind kind = Kind::Input;
  std::string digest;  // Expect: 64 hex digits, lower case
};

}  // namespace pc
