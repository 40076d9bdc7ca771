#include "host/script_player.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <utility>

#include "host/script.h"

namespace pc {

ScriptPlayer::ScriptPlayer(std::vector<ScriptEvent> script, std::string name, Say say)
    : script_(std::move(script)), name_(std::move(name)), say_(std::move(say)) {
  if (!say_) say_ = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

void ScriptPlayer::take_due(uint64_t now_ns, ScreenSize screen, std::vector<InputEvent>& out) {
  while (next_ < script_.size() && script_[next_].time_ns <= now_ns)
    out.push_back(on_screen(script_[next_++], screen));
}

uint64_t ScriptPlayer::next_ns() const {
  return next_ < script_.size() ? script_[next_].time_ns : UINT64_MAX;
}

InputEvent ScriptPlayer::on_screen(const ScriptEvent& e, ScreenSize screen) const {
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

void ScriptPlayer::end(uint64_t now_ns) {
  const size_t left = script_.size() - next_;
  if (left == 0) return;
  char ended[32];
  std::snprintf(ended, sizeof ended, "%.2f s", double(now_ns) / 1e9);
  std::ostringstream line;
  line << name_ << ": " << left << (left == 1 ? " event" : " events") << " after the run ended at "
       << ended << (left == 1 ? " was" : " were") << " not used: ";
  for (size_t i = next_; i < script_.size(); ++i)
    line << (i == next_ ? "" : ", ") << "line " << script_[i].line << " (" << script_[i].text
         << ')';
  say_(line.str());
  next_ = script_.size();
}

ScriptPlayer load_script_setting(const std::string& path) {
  if (path.empty()) return {};
  const std::string name = "A000_SCRIPT=" + path;
  try {
    return ScriptPlayer(load_script(path), name);
  } catch (const ScriptError& e) {
    throw ScriptError(std::string("A000_SCRIPT=") + e.what());
  }
}

}  // namespace pc
