// Input that the host hands to the machine: keys, mouse, snapshot requests and
// the end of a run asked for from outside, each at the virtual time it is due.
#pragma once

#include <cstdint>
#include <string>

#include "machine/types.h"

namespace pc {

struct InputEvent {
  enum class Kind { Key, MouseMove, Button, Snapshot, Interrupt };
  Kind kind = Kind::Key;
  KeyStroke key;     // Key
  int x = 0, y = 0;  // MouseMove: screen pixel of the current mode
  int button = 0;    // Button: 0 left, 1 right, 2 middle
  bool down = false;
  std::string path;  // Snapshot: PNG file to write
};

// One line of an input script: the event and the virtual time it is due.
struct ScriptEvent {
  uint64_t time_ns = 0;
  InputEvent event;
  int line = 0;
  std::string text;  // the line's event as written, without its time: "snap p20.png"
};

}  // namespace pc
