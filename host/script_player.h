// The input script played against virtual time: every line handed out once, in file
// order, when virtual time reaches it. Every host plays its script through this one,
// the desktop's and the web page's alike.
//
// A mouse position off the screen of the current mode is moved to the screen's edge,
// and a line says so; at the end of the run one line lists the events the run never
// reached. Both lines start with the script's name, "A000_SCRIPT=s.txt", and go to
// `say` (standard error unless a test asks otherwise).
//
// A line that checks the screen (expect, digest) is handed to the machine as a request
// for the shown screen (InputEvent::ScreenCheck, numbered by the line); the host gives
// the screen it gets back to check(). A screen that is not the one expected ends the
// run with exit code 3: one line, and the screen written beside the script as
// SCRIPT.fail.png.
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
  // `name` is what messages name the script by ("A000_SCRIPT=x.txt"), `path` its file
  // (beside which a failed check writes its screen).
  ScriptPlayer(std::vector<ScriptEvent> script, std::string name, Say say = {},
               std::string path = {});

  // Appends the lines due by now_ns that were not handed out before; `screen` is the
  // size of the current mode's screen, which mouse positions are on.
  void take_due(uint64_t now_ns, ScreenSize screen, std::vector<InputEvent>& out);
  // When the next line falls due; UINT64_MAX when none is left.
  uint64_t next_ns() const;
  // The run ended at now_ns: tells of the lines left, if any, and, when the script had
  // checkpoints and none failed, "NAME: replayed: all N checkpoints agree". Once.
  void end(uint64_t now_ns);

  // Whether a screen check is one this player handed out; then check() takes it.
  static bool hands_out(uint64_t check) { return check < kOthers; }
  // Checks the shown screen against the line behind the check; throws
  // pc::ProgramExit{3} on a mismatch, HostError when no screen is shown yet (the
  // program is still in text mode).
  void check(uint64_t check, const ShownScreen& screen);

  // Screen checks from this number up are the host's others (an input recording's).
  static constexpr uint64_t kOthers = uint64_t(1) << 63;

 private:
  InputEvent on_screen(const ScriptEvent& e, ScreenSize screen) const;
  void report() const;

  std::vector<ScriptEvent> script_;
  size_t next_ = 0;
  std::string name_;
  Say say_;
  std::string path_;
  int expects_ = 0, agreed_ = 0;
  bool screen_seen_ = false, failed_ = false, ended_ = false;
};

// Whether the screen is the text mode's (the black 640x400 screen of a program that
// has not set a graphics mode, or has left it).
bool is_text_screen(const ShownScreen& screen);

}  // namespace pc
