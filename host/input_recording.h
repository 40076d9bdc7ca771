// The input of a run written as an input script that replays it (A000_RECORD_INPUT):
// a header the program wrapper composes (program, version, settings), then every key,
// mouse move and button at the virtual time the host took it, to the nanosecond, each
// followed by a checkpoint (`expect`) of the screen it left, and a checkpoint at every
// whole virtual second.
//
// A checkpoint is asked of the machine as a request for the shown screen
// (InputEvent::ScreenCheck, numbered from ScriptPlayer::kOthers up), queued behind the input it
// follows, so it sees the screen just as a replay's `expect` line at that time will. Checkpoints
// before the program's first screen (still in text mode) are left out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "machine/events.h"
#include "machine/screen.h"

namespace pc {

class InputRecording {
 public:
  // Opens path for writing (throws HostError naming `label`, "A000_RECORD_INPUT=x").
  InputRecording(const std::string& path, std::string label, std::string header);
  ~InputRecording();
  InputRecording(const InputRecording&) = delete;
  InputRecording& operator=(const InputRecording&) = delete;

  // out[first..] was taken at now_ns: records its input and adds the checkpoints.
  void taken(uint64_t now_ns, std::vector<InputEvent>& out, size_t first);
  // The next whole second a checkpoint is due at.
  uint64_t next_second_ns() const { return next_second_ns_; }

  // Whether a screen check is a checkpoint this recording asked for; then check()
  // takes it.
  static bool hands_out(uint64_t check);
  void check(uint64_t check, const ShownScreen& screen);

  // Writes the script; throws HostError.
  void finish();

 private:
  struct Line {
    std::string text;  // empty: a checkpoint still waiting for its screen
    bool dropped = false;
  };
  void ask_checkpoint(uint64_t now_ns, std::vector<InputEvent>& out);
  void write_ready();

  std::FILE* file_;
  std::string label_;
  std::string text_;
  std::deque<Line> waiting_;  // lines behind the first checkpoint not yet checked
  std::deque<uint64_t> waiting_ns_;
  uint64_t first_waiting_ = 0;  // number of the line at waiting_.front()
  uint64_t next_second_ns_ = 1'000'000'000;
  bool screen_seen_ = false;
  bool finished_ = false;
};

}  // namespace pc
