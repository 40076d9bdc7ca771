#include "host/hosts.h"

#include "host/snapshot.h"

namespace pc {

HeadlessHost::HeadlessHost(ScriptPlayer script, std::unique_ptr<Recorder> recorder)
    : script_(std::move(script)), recorder_(std::move(recorder)) {}

void HeadlessHost::present(const ShownScreen& screen, uint64_t now_ns, bool changed) {
  if (recorder_ && changed) recorder_->add_frame(screen, now_ns);
}

void HeadlessHost::take_input(uint64_t now_ns, ScreenSize screen, std::vector<InputEvent>& out) {
  script_.take_due(now_ns, screen, out);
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

WindowHost::WindowHost(std::unique_ptr<Window> window, Pacer pacer, ScriptPlayer script,
                       std::unique_ptr<Recorder> recorder)
    : HeadlessHost(std::move(script), std::move(recorder)),
      window_(std::move(window)),
      pacer_(pacer) {}

void WindowHost::present(const ShownScreen& screen, uint64_t now_ns, bool changed) {
  HeadlessHost::present(screen, now_ns, changed);
  if (changed)
    window_->present(screen);
  else
    window_->refresh();
  window_->poll(polled_);
  pacer_.retrace(now_ns);
}

void WindowHost::take_input(uint64_t now_ns, ScreenSize screen, std::vector<InputEvent>& out) {
  HeadlessHost::take_input(now_ns, screen, out);
  out.insert(out.end(), polled_.begin(), polled_.end());
  polled_.clear();
}

void WindowHost::idle() {
  pacer_.idle();
}

}  // namespace pc
