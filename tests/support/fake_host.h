// A host for tests: plays a list of input events, and keeps what the machine handed
// out (the virtual time of every presentation, snapshots, the end of the run) so
// that a test can read it. Paced or not, and wanting frames or not, as a test asks.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "machine/host_interface.h"

namespace pc::test {

class FakeHost : public Host {
 public:
  bool wants_frames() const override { return frames; }
  void present(const ShownScreen& screen, uint64_t now_ns, bool changed) override {
    presented_ns.push_back(now_ns);
    if (changed) {
      ++changes;
      changed_ns.push_back(now_ns);
    }
    last_presented = screen;
    // What a window would have polled by this retrace.
    for (auto it = at_presentation.begin(); it != at_presentation.end();) {
      if (it->first <= presented_ns.size()) {
        polled.push_back(it->second);
        it = at_presentation.erase(it);
      } else {
        ++it;
      }
    }
  }
  void take_input(uint64_t now_ns, ScreenSize, std::vector<InputEvent>& out) override {
    while (next < script.size() && script[next].time_ns <= now_ns)
      out.push_back(script[next++].event);
    out.insert(out.end(), polled.begin(), polled.end());
    polled.clear();
  }
  uint64_t next_input_ns() const override {
    return next < script.size() ? script[next].time_ns : UINT64_MAX;
  }
  bool paced() const override { return pace; }
  void idle() override { ++idles; }
  // With sleeps set, a key wait with nothing to show sleeps until the next script line.
  uint64_t idle_until(uint64_t now_ns, uint64_t until_ns) override {
    if (!sleeps) return Host::idle_until(now_ns, until_ns);
    slept.emplace_back(now_ns, until_ns);
    return until_ns;
  }
  void snapshot(const std::string& path, const ShownScreen& screen) override {
    snapshots[path] = screen;
  }
  void end_of_run(const ShownScreen& screen, uint64_t now_ns) override {
    ends.emplace_back(now_ns, screen);
  }
  bool wants_end_screen() const override { return end_screen; }

  bool frames = false;
  bool end_screen = true;
  bool pace = false;
  bool sleeps = false;
  std::vector<ScriptEvent> script;
  size_t next = 0;
  // Events a window would poll: each arrives with the presentation of its number (1 = first).
  std::vector<std::pair<size_t, InputEvent>> at_presentation;
  std::vector<InputEvent> polled;

  std::vector<uint64_t> presented_ns;
  int changes = 0;  // presentations of a screen that differs from the one before
  std::vector<uint64_t> changed_ns;
  std::vector<std::pair<uint64_t, uint64_t>> slept;  // idle_until's now and until
  ShownScreen last_presented;
  std::map<std::string, ShownScreen> snapshots;
  std::vector<std::pair<uint64_t, ShownScreen>> ends;
  int idles = 0;
};

}  // namespace pc::test
