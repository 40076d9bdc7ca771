#include "host/script_player.h"

#include <cstdio>
#include <utility>

#include "host/screen_digest.h"
#include "host/script.h"
#include "host/snapshot.h"
#include "machine/host_interface.h"
#include "machine/machine.h"

namespace pc {

namespace {

const std::string kHandedOut = std::string(1, '\0') + "line ";

std::string seconds(uint64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", double(ns) / 1e9);
  return text;
}

}  // namespace

bool is_text_screen(const ShownScreen& screen) {
  return screen.width == 640 && screen.height == 400;
}

ScriptPlayer::ScriptPlayer(std::vector<ScriptEvent> script, std::string path, std::string label)
    : script_(std::move(script)), path_(std::move(path)), label_(std::move(label)) {
  for (const ScriptEvent& e : script_)
    if (e.event.kind == InputEvent::Kind::Snapshot && is_screen_check(e.event.path) &&
        e.event.path != std::string(1, '\0') + "digest")
      ++expects_;
}

void ScriptPlayer::take_due(uint64_t now_ns, std::vector<InputEvent>& out) {
  while (next_ < script_.size() && script_[next_].time_ns <= now_ns) {
    const InputEvent& e = script_[next_].event;
    if (e.kind == InputEvent::Kind::Snapshot && is_screen_check(e.path)) {
      InputEvent request;
      request.kind = InputEvent::Kind::Snapshot;
      request.path = kHandedOut + std::to_string(next_);
      out.push_back(std::move(request));
    } else {
      out.push_back(e);
    }
    ++next_;
  }
}

uint64_t ScriptPlayer::next_ns() const {
  return next_ < script_.size() ? script_[next_].time_ns : UINT64_MAX;
}

bool ScriptPlayer::hands_out(const std::string& path) const {
  return path.starts_with(kHandedOut);
}

void ScriptPlayer::check(const std::string& path, const ShownScreen& screen) {
  const size_t index = std::stoul(path.substr(kHandedOut.size()));
  const ScriptEvent& line = script_.at(index);
  const std::string where = label_ + ':' + std::to_string(line.line) + ": ";
  const std::string what = line.event.path.substr(1);
  if (!is_text_screen(screen)) screen_seen_ = true;
  if (!screen_seen_) {
    failed_ = true;
    throw HostError(where + what.substr(0, what.find(' ')) + " at " + seconds(line.time_ns) +
                    " s comes before the first screen (the program is still in text mode)");
  }
  const std::string digest = screen_digest(screen);
  if (what == "digest") {
    std::fprintf(stderr, "%s expect %s\n", script_time(line.time_ns).c_str(), digest.c_str());
    return;
  }
  const std::string expected = what.substr(what.find(' ') + 1);
  if (digest == expected) {
    ++agreed_;
    return;
  }
  failed_ = true;
  std::fprintf(stderr, "%sat %s s the screen is %s, the script expects %s\n", where.c_str(),
               seconds(line.time_ns).c_str(), digest.c_str(), expected.c_str());
  const std::string fail_path = path_ + ".fail.png";
  try {
    write_snapshot(fail_path, screen);
  } catch (const HostError& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  throw ProgramExit{3};
}

void ScriptPlayer::report() const {
  if (expects_ == 0 || failed_) return;
  if (agreed_ == expects_)
    std::fprintf(stderr, "%s: replayed: all %d checkpoints agree\n", label_.c_str(), agreed_);
  else
    std::fprintf(stderr, "%s: replayed: %d of %d checkpoints reached, all agree\n", label_.c_str(),
                 agreed_, expects_);
}

}  // namespace pc
