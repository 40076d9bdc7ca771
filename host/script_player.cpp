/*
 * Plays a parsed script against virtual time and keeps the score of its screen checks. A single
 * index, next_, moves through the events: take_due hands out those that are due, next_ns tells
 * when the following one is, and end reports what remains. A check line leaves as a request
 * carrying its index, and check() uses that index to find the line again when the screen arrives.
 * The flags set by check() decide whether end closes with a summary.
 */
#include "host/script_player.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <utility>

#include "host/screen_digest.h"
#include "host/script.h"
#include "host/snapshot.h"
#include "machine/host_interface.h"
#include "machine/machine.h"

namespace pc {

namespace {

std::string seconds(uint64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", double(ns) / 1e9);
  return text;
}

}  // namespace

// Judged by size alone; the pixels are not looked at.
bool is_text_screen(const ShownScreen& screen) {
  return screen.width == 640 && screen.height == 400;
}

ScriptPlayer::ScriptPlayer(std::vector<ScriptEvent> script, std::string name, Say say,
                           std::string path)
    : script_(std::move(script)),
      name_(std::move(name)),
      say_(std::move(say)),
      path_(std::move(path)) {
  if (!say_) say_ = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  // Counted up front so that report() can tell a full replay from one that ended early.
  expects_ = int(std::count_if(script_.begin(), script_.end(), [](const ScriptEvent& e) {
    return e.kind == ScriptEvent::Kind::Expect;
  }));
}

// Can be called as often as the host likes: next_ moves past each event as it is appended, so none
// is handed out twice. It relies on the script being sorted by time.
void ScriptPlayer::take_due(uint64_t now_ns, ScreenSize screen, std::vector<InputEvent>& out) {
  while (next_ < script_.size() && script_[next_].time_ns <= now_ns) {
    const ScriptEvent& e = script_[next_];
    if (e.kind == ScriptEvent::Kind::Input) {
      out.push_back(on_screen(e, screen));
    } else {
      InputEvent request;
      request.kind = InputEvent::Kind::ScreenCheck;
      request.check = next_;
      out.push_back(std::move(request));
    }
    ++next_;
  }
}

uint64_t ScriptPlayer::next_ns() const {
  return next_ < script_.size() ? script_[next_].time_ns : UINT64_MAX;
}

InputEvent ScriptPlayer::on_screen(const ScriptEvent& e, ScreenSize screen) const {
  // Works on a copy, so the script keeps the position as written for the message below. On a
  // 640x350 screen, "mouse 700 400" becomes 639, 349. A size of zero or less is left alone, since
  // clamp needs an upper bound no lower than 0.
  InputEvent event = e.event;
  if (event.kind != InputEvent::Kind::MouseMove || screen.width <= 0 || screen.height <= 0)
    return event;
  event.x = std::clamp(event.x, 0, screen.width - 1);
  event.y = std::clamp(event.y, 0, screen.height - 1);
  if (event.x != e.event.x || event.y != e.event.y) {
    std::ostringstream line;
    line << name_ << ':' << e.line << ": mouse " << e.event.x << ' ' << e.event.y
         << " is outside the " << screen.width << "×" << screen.height << " screen; moved to "
         << event.x << ' ' << event.y;
    say_(line.str());
  }
  return event;
}

void ScriptPlayer::check(uint64_t check, const ShownScreen& screen) {
  const ScriptEvent& line = script_.at(size_t(check));
  const std::string where = name_ + ':' + std::to_string(line.line) + ": ";
  const bool expect = line.kind == ScriptEvent::Kind::Expect;
  // Once a check has met a screen of another size, later checks accept a 640x400 screen too. Until
  // then such a screen counts as text mode and is refused.
  if (!is_text_screen(screen)) screen_seen_ = true;
  if (!screen_seen_) {
    failed_ = true;
    throw HostError(where + (expect ? "expect" : "digest") + " at " + seconds(line.time_ns) +
                    " s comes before the first screen (the program is still in text mode)");
  }
  const std::string digest = screen_digest(screen);
  if (!expect) {
    say_(script_time(line.time_ns) + " expect " + digest);
    return;
  }
  if (digest == line.digest) {
    ++agreed_;
    return;
  }
  // Set before anything is thrown, so that a later end() gives no summary of agreement.
  failed_ = true;
  say_(where + "at " + seconds(line.time_ns) + " s the screen is " + digest +
       ", the script expects " + line.digest);
  const std::string fail_path = path_ + ".fail.png";
  // Failing to save the picture is only reported, so the run still ends with exit code 3 for the
  // mismatch.
  try {
    write_snapshot(fail_path, screen);
  } catch (const HostError& e) {
    say_(e.what());
  }
  throw ProgramExit{3};
}

void ScriptPlayer::end(uint64_t now_ns) {
  if (ended_) return;
  ended_ = true;
  const size_t left = script_.size() - next_;
  if (left != 0) {
    char ended[32];
    std::snprintf(ended, sizeof ended, "%.2f s", double(now_ns) / 1e9);
    std::ostringstream line;
    line << name_ << ": " << left << (left == 1 ? " event" : " events")
         << " after the run ended at " << ended << (left == 1 ? " was" : " were") << " not used: ";
    for (size_t i = next_; i < script_.size(); ++i)
      line << (i == next_ ? "" : ", ") << "line " << script_[i].line << " (" << script_[i].text
           << ')';
    say_(line.str());
    // Marks the leftover events as used up, so next_ns gives UINT64_MAX and take_due adds nothing
    // from here on.
    next_ = script_.size();
  }
  report();
}

void ScriptPlayer::report() const {
  if (expects_ == 0 || failed_) return;
  // Since a mismatch returns above, a lower count means some checks were never made, as in "3 of 5
  // checkpoints reached".
  if (agreed_ == expects_)
    say_(name_ + ": replayed: all " + std::to_string(agreed_) + " checkpoints agree");
  else
    say_(name_ + ": replayed: " + std::to_string(agreed_) + " of " + std::to_string(expects_) +
         " checkpoints reached, all agree");
}

}  // namespace pc
