#include "platform/host/hosts.h"

#include <thread>

#include "platform/clock.h"
#include "platform/host/snapshot.h"

namespace pc {

HeadlessHost::HeadlessHost(ScriptPlayer script, std::unique_ptr<Recorder> recorder)
    : script_(std::move(script)), recorder_(std::move(recorder)) {}

void HeadlessHost::present(const ShownScreen& screen, uint64_t now_ns, bool changed) {
  if (recorder_ && changed) recorder_->add_frame(screen, now_ns);
}

void HeadlessHost::take_input(uint64_t now_ns, ScreenSize screen, std::vector<InputEvent>& out) {
  script_.take(now_ns, screen, out);
}

uint64_t HeadlessHost::next_input_ns() const {
  return script_.next_ns();
}

void HeadlessHost::snapshot(const std::string& path, const ShownScreen& screen) {
  write_snapshot(path, screen);
}

void HeadlessHost::end_of_run(const ShownScreen& screen, uint64_t now_ns) {
  script_.end(now_ns);
  if (!recorder_) return;
  recorder_->add_frame(screen, now_ns);
  recorder_->finish(now_ns);
}

WindowHost::WindowHost(std::unique_ptr<Window> window, bool full_speed, ScriptPlayer script,
                       std::unique_ptr<Recorder> recorder)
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

void WindowHost::take_input(uint64_t now_ns, ScreenSize screen, std::vector<InputEvent>& out) {
  HeadlessHost::take_input(now_ns, screen, out);
  out.insert(out.end(), polled_.begin(), polled_.end());
  polled_.clear();
}

void WindowHost::idle() {
  if (full_speed_) std::this_thread::sleep_for(std::chrono::nanoseconds(kFramePeriodNs));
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
