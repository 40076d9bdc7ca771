#include "host/hosts.h"

#include <algorithm>
#include <thread>

#include "host/snapshot.h"
#include "machine/clock.h"

namespace pc {

HeadlessHost::HeadlessHost(std::vector<ScriptEvent> script, std::unique_ptr<Recorder> recorder)
    : script_(std::move(script)), recorder_(std::move(recorder)) {}

void HeadlessHost::present(const ShownScreen& screen, uint64_t now_ns, bool changed) {
  if (recorder_ && changed) recorder_->add_frame(screen, now_ns);
}

void HeadlessHost::take_input(uint64_t now_ns, std::vector<InputEvent>& out) {
  while (script_pos_ < script_.size() && script_[script_pos_].time_ns <= now_ns)
    out.push_back(script_[script_pos_++].event);
}

uint64_t HeadlessHost::next_input_ns() const {
  return script_pos_ < script_.size() ? script_[script_pos_].time_ns : UINT64_MAX;
}

void HeadlessHost::snapshot(const std::string& path, const ShownScreen& screen) {
  write_snapshot(path, screen);
}

void HeadlessHost::end_of_run(const ShownScreen& screen, uint64_t now_ns) {
  if (!recorder_) return;
  recorder_->add_frame(screen, now_ns);
  recorder_->finish(now_ns);
}

WindowHost::WindowHost(std::unique_ptr<Window> window, bool full_speed,
                       std::vector<ScriptEvent> script, std::unique_ptr<Recorder> recorder)
    : HeadlessHost(std::move(script), std::move(recorder)),
      window_(std::move(window)),
      full_speed_(full_speed) {}

void WindowHost::present(const ShownScreen& screen, uint64_t now_ns, bool changed) {
  HeadlessHost::present(screen, now_ns, changed);
  if (changed)
    window_->present(screen);
  else
    window_->refresh();
  window_->poll(polled_);
  if (!full_speed_) pace(now_ns);
}

void WindowHost::take_input(uint64_t now_ns, std::vector<InputEvent>& out) {
  HeadlessHost::take_input(now_ns, out);
  out.insert(out.end(), polled_.begin(), polled_.end());
  polled_.clear();
}

void WindowHost::idle() {
  if (full_speed_) std::this_thread::sleep_for(std::chrono::nanoseconds(kFramePeriodNs));
}

uint64_t WindowHost::idle_until(uint64_t now_ns, uint64_t until_ns) {
  using namespace std::chrono;
  // Where virtual time stands against real time: the pacing's count, or at full speed
  // from here on.
  const auto start = steady_clock::now();
  const bool paced = pacing_ && !full_speed_;
  const auto real0 = paced ? pace_real_ : start;
  const uint64_t virtual0 = paced ? pace_virtual_ : now_ns;
  auto virtual_at = [&](steady_clock::time_point t) {
    return std::max<int64_t>(int64_t(virtual0) + duration_cast<nanoseconds>(t - real0).count(), 0);
  };
  // A signal does not end SDL's wait: the machine gets its turn (to see Ctrl+C) a few
  // times a second. Woken, it runs on to the retrace just passed, which has no need to
  // be slept up to.
  constexpr auto slice = milliseconds(250);
  for (;;) {
    const auto now = steady_clock::now();
    const uint64_t v = uint64_t(virtual_at(now));
    if (v >= until_ns) return until_ns;
    if (!polled_.empty() || now - start >= slice)
      return std::clamp(v - v % kFramePeriodNs, now_ns, until_ns);
    const auto slice_left = duration_cast<nanoseconds>(slice - (now - start));
    window_->wait(
        ceil<milliseconds>(nanoseconds(std::min<uint64_t>(until_ns - v, slice_left.count()))),
        polled_);
    window_->refresh();
  }
}

void WindowHost::pace(uint64_t now_ns) {
  using namespace std::chrono;
  const auto now = steady_clock::now();
  if (!pacing_) {
    pacing_ = true;
    pace_real_ = now;
    pace_virtual_ = now_ns;
    return;
  }
  const int64_t virtual_ns = int64_t(now_ns - pace_virtual_);
  const int64_t real_ns = duration_cast<nanoseconds>(now - pace_real_).count();
  const int64_t ahead = virtual_ns - real_ns;
  if (ahead > 0) {
    std::this_thread::sleep_for(nanoseconds(ahead));
  } else if (ahead < -100'000'000) {
    pace_real_ = now;
    pace_virtual_ = now_ns;
  }
}

}  // namespace pc
