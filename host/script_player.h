// The input script played against virtual time: every line handed out once, in file
// order, when virtual time reaches it. Every host plays its script through this one,
// the desktop's and the web page's alike.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/events.h"

namespace pc {

class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<ScriptEvent> script = {});

  // Appends the lines due by now_ns that were not handed out before.
  void take_due(uint64_t now_ns, std::vector<InputEvent>& out);
  // When the next line falls due; UINT64_MAX when none is left.
  uint64_t next_ns() const;

 private:
  std::vector<ScriptEvent> script_;
  size_t next_ = 0;
};

}  // namespace pc
