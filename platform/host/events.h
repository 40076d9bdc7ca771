// Input that the host hands to the machine: keys, mouse and window events.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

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

}  // namespace pc
