#include "host/hosts.h"

#include <algorithm>
#include <chrono>

#include "host/script.h"
#include "host/snapshot.h"
#include "machine/clock.h"

namespace pc {

HeadlessHost::HeadlessHost(ScriptPlayer script, std::unique_ptr<Recorder> recorder)
    : script_(std::move(script)), recorder_(std::move(recorder)) {}

void HeadlessHost::record_input(std::unique_ptr<InputRecording> recording) {
  input_recording_ = std::move(recording);
}

void HeadlessHost::present(const ShownScreen& screen, uint64_t now_ns, bool changed) {
  if (recorder_ && changed) recorder_->add_frame(screen, now_ns);
}

void HeadlessHost::take_input(uint64_t now_ns, ScreenSize screen, std::vector<InputEvent>& out) {
  const size_t first = out.size();
  script_.take_due(now_ns, screen, out);
  take_own_input(out);
  if (input_recording_) input_recording_->taken(now_ns, out, first);
}

// A recording's checkpoints at whole seconds are due as input is. Headless, only while
// the script has lines left: a key wait with nothing left to come ends at once, and
// must end so in the replay too.
uint64_t HeadlessHost::next_input_ns() const {
  uint64_t next = script_.next_ns();
  if (input_recording_ && (paced() || next != UINT64_MAX))
    next = std::min(next, input_recording_->next_second_ns());
  return next;
}

void HeadlessHost::snapshot(const std::string& path, const ShownScreen& screen) {
  write_snapshot(path, screen);
}

void HeadlessHost::check_screen(uint64_t check, const ShownScreen& screen) {
  if (ScriptPlayer::hands_out(check))
    script_.check(check, screen);
  else if (input_recording_ && InputRecording::hands_out(check))
    input_recording_->check(check, screen);
}

void HeadlessHost::end_of_run(const ShownScreen& screen, uint64_t now_ns) {
  script_.end(now_ns);
  if (input_recording_) input_recording_->finish();
  if (!recorder_) return;
  recorder_->add_frame(screen, now_ns);
  recorder_->finish(now_ns);
}

WindowHost::WindowHost(std::unique_ptr<Window> window, Pacer pacer, ScriptPlayer script,
                       std::unique_ptr<Recorder> recorder)
    : HeadlessHost(std::move(script), std::move(recorder)),
      window_(std::move(window)),
      pacer_(pacer) {}

void WindowHost::present(const ShownScreen& screen, uint64_t now_ns, bool changed) {
  HeadlessHost::present(screen, now_ns, changed);
  if (changed) {
    pacer_.before_frame(now_ns);
    window_->present(screen);
    window_->poll(polled_);
    pacer_.retrace(now_ns);
    return;
  }
  uint64_t lead_ns = pacer_.retrace(now_ns, false);
  // Nothing new to show, and real time has not reached this retrace: the window is
  // looked at where the lead is waited out.
  if (pacer_.running_ahead()) return;
  window_->refresh();
  window_->poll(polled_);
  if (lead_ns == 0) return;
  // The lead is waited out unless input comes first, which is then taken at this
  // retrace.
  const uint64_t end = pacer_.real_now_ns() + lead_ns;
  while (polled_.empty()) {
    window_->wait(std::chrono::ceil<std::chrono::milliseconds>(std::chrono::nanoseconds(lead_ns)),
                  polled_);
    window_->refresh();
    const uint64_t now = pacer_.real_now_ns();
    if (now >= end) break;
    lead_ns = end - now;
  }
  pacer_.waited();
}

void WindowHost::take_own_input(std::vector<InputEvent>& out) {
  out.insert(out.end(), polled_.begin(), polled_.end());
  polled_.clear();
}

void WindowHost::idle() {
  pacer_.idle();
}

uint64_t WindowHost::idle_until(uint64_t now_ns, uint64_t until_ns) {
  // The machine gets its turn (to see Ctrl+C) every slice of the wait at least.
  // Woken, it runs on to the retrace just passed, which has no need to be slept up to.
  const uint64_t slice_ns = pacer_.longest_idle_ns();
  const uint64_t start = pacer_.real_now_ns();
  for (;;) {
    const uint64_t now = pacer_.real_now_ns();
    const uint64_t v = pacer_.virtual_at(now, start, now_ns);
    if (v >= until_ns) return until_ns;
    if (!polled_.empty() || now - start >= slice_ns)
      return std::clamp(v - v % kFramePeriodNs, now_ns, until_ns);
    const uint64_t wait_ns = std::min(until_ns - v, slice_ns - (now - start));
    window_->wait(std::chrono::ceil<std::chrono::milliseconds>(std::chrono::nanoseconds(wait_ns)),
                  polled_);
    window_->refresh();
  }
}

}  // namespace pc
