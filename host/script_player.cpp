#include "host/script_player.h"

#include <utility>

namespace pc {

ScriptPlayer::ScriptPlayer(std::vector<ScriptEvent> script) : script_(std::move(script)) {}

void ScriptPlayer::take_due(uint64_t now_ns, std::vector<InputEvent>& out) {
  while (next_ < script_.size() && script_[next_].time_ns <= now_ns)
    out.push_back(script_[next_++].event);
}

uint64_t ScriptPlayer::next_ns() const {
  return next_ < script_.size() ? script_[next_].time_ns : UINT64_MAX;
}

}  // namespace pc
