// The input script played against virtual time: every line handed out once, in file
// order, when virtual time reaches it. Every host plays its script through this one,
// the desktop's and the web page's alike.
//
// A line that checks the screen (expect, digest) is handed out as a snapshot request
// that names no file (is_screen_check); the host gives the screen it was handed back
// to check(). A screen that is not the one expected ends the run with exit code 3:
// one line on standard error, and the screen written beside the script as
// SCRIPT.fail.png.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/events.h"
#include "machine/screen.h"

namespace pc {

class ScriptPlayer {
 public:
  // `path` is the script's file, `label` what messages name it by ("A000_SCRIPT=x.txt").
  ScriptPlayer(std::vector<ScriptEvent> script = {}, std::string path = {}, std::string label = {});

  // Appends the lines due by now_ns that were not handed out before.
  void take_due(uint64_t now_ns, std::vector<InputEvent>& out);
  // When the next line falls due; UINT64_MAX when none is left.
  uint64_t next_ns() const;

  // Whether path is a check this player handed out; then check() takes it.
  bool hands_out(const std::string& path) const;
  // Checks the shown screen against the line behind path; throws pc::ProgramExit{3}
  // on a mismatch, HostError when no screen is shown yet (the program is still in
  // text mode).
  void check(const std::string& path, const ShownScreen& screen);
  // At the end of the run: "LABEL: replayed: all N checkpoints agree" on standard
  // error, when the script had checkpoints.
  void report() const;

 private:
  std::vector<ScriptEvent> script_;
  std::string path_, label_;
  size_t next_ = 0;
  int expects_ = 0, agreed_ = 0;
  bool screen_seen_ = false, failed_ = false;
};

// Whether the screen is the text mode's (the black 640x400 screen of a program that
// has not set a graphics mode, or has left it).
bool is_text_screen(const ShownScreen& screen);

}  // namespace pc
