// The input script played against virtual time: every line handed out once, in file
// order, when virtual time reaches it. Every host plays its script through this one,
// the desktop's and the web page's alike.
//
// A mouse position off the screen of the current mode is moved to the screen's edge,
// and a line says so; at the end of the run one line lists the events the run never
// reached. Both lines start with the script's name, "A000_SCRIPT=s.txt", and go to
// `say` (standard error unless a test asks otherwise).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/events.h"
#include "machine/screen.h"

namespace pc {

class ScriptPlayer {
 public:
  using Say = std::function<void(const std::string& line)>;

  ScriptPlayer() : ScriptPlayer({}, {}) {}
  ScriptPlayer(std::vector<ScriptEvent> script, std::string name, Say say = {});

  // Appends the lines due by now_ns that were not handed out before; `screen` is the
  // size of the current mode's screen, which mouse positions are on.
  void take_due(uint64_t now_ns, ScreenSize screen, std::vector<InputEvent>& out);
  // When the next line falls due; UINT64_MAX when none is left.
  uint64_t next_ns() const;
  // The run ended at now_ns: tells of the lines left, if any.
  void end(uint64_t now_ns);

 private:
  InputEvent on_screen(const ScriptEvent& e, ScreenSize screen) const;

  std::vector<ScriptEvent> script_;
  size_t next_ = 0;
  std::string name_;
  Say say_;
};

// The script A000_SCRIPT names (none when it is unset); a ScriptError's message starts
// with the variable, so the user learns where the path came from.
ScriptPlayer load_script_setting(const std::string& path);

}  // namespace pc
