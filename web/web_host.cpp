#include "web/web_host.h"

#include <emscripten.h>

#include <cstdlib>

#include "platform/clock.h"
#include "platform/host/snapshot.h"
#include "web/page_input.h"

namespace pc {

namespace {

// The page's side of the host (src/run.js), reached through the module's `a000`.
EM_JS(void, page_draw, (const uint8_t* rgba, int width, int height),
      { Module.a000.draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height); });
EM_JS(char*, page_poll, (), {
  const text = Module.a000.poll();
  if (!text) return 0;
  const size = lengthBytesUTF8(text) + 1;
  const p = _malloc(size);
  stringToUTF8(text, p, size);
  return p;
});
EM_JS(void, page_file_written, (const char* path),
      { Module.a000.fileWritten(UTF8ToString(path)); });

// The browser gets its turn at least this often, whatever the program does.
constexpr double kTurnEveryMs = 50;

}  // namespace

WebHost::WebHost(ScriptPlayer script, bool full_speed)
    : script_(std::move(script)), full_speed_(full_speed) {}

void WebHost::present(const ShownScreen& screen, uint64_t now_ns, bool changed) {
  if (changed) draw(screen);
  poll();
  pace(now_ns);
}

void WebHost::take_input(uint64_t now_ns, ScreenSize screen, std::vector<InputEvent>& out) {
  script_.take(now_ns, screen, out);
  out.insert(out.end(), polled_.begin(), polled_.end());
  polled_.clear();
}

uint64_t WebHost::next_input_ns() const {
  return script_.next_ns();
}

void WebHost::idle() {
  if (full_speed_) sleep_ms(double(kFramePeriodNs) / 1e6);
}

void WebHost::snapshot(const std::string& path, const ShownScreen& screen) {
  write_snapshot(path, screen);
  page_file_written(path.c_str());
}

void WebHost::end_of_run(const ShownScreen& screen, uint64_t now_ns) {
  script_.end(now_ns);
  draw(screen);
}

void WebHost::draw(const ShownScreen& screen) {
  if (std::optional<std::string> fault = screen_fault(screen))
    throw HostError("page: cannot show " + *fault);
  rgba_.resize(screen.pixels.size() * 4);
  uint8_t* out = rgba_.data();
  for (uint8_t index : screen.pixels) {
    const Rgb8 c = screen.palette[index];
    *out++ = c.r;
    *out++ = c.g;
    *out++ = c.b;
    *out++ = 255;
  }
  page_draw(rgba_.data(), screen.width, screen.height);
}

void WebHost::poll() {
  char* text = page_poll();
  if (!text) return;
  std::string_view lines(text);
  while (!lines.empty()) {
    const size_t end = lines.find('\n');
    page_input(lines.substr(0, end), polled_);
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
  }
  std::free(text);
}

void WebHost::pace(uint64_t now_ns) {
  const double now = emscripten_get_now();
  if (!pacing_) {
    pacing_ = true;
    pace_real_ms_ = now;
    pace_virtual_ns_ = now_ns;
    last_turn_ms_ = now;
    return;
  }
  if (full_speed_) {
    if (now - last_turn_ms_ >= kTurnEveryMs) sleep_ms(0);
    return;
  }
  const double ahead_ms = double(now_ns - pace_virtual_ns_) / 1e6 - (now - pace_real_ms_);
  if (ahead_ms >= 1) {
    sleep_ms(ahead_ms);
    return;
  }
  if (ahead_ms < -100) {
    pace_real_ms_ = now;
    pace_virtual_ns_ = now_ns;
  }
  if (now - last_turn_ms_ >= kTurnEveryMs) sleep_ms(0);
}

void WebHost::sleep_ms(double ms) {
  emscripten_sleep(unsigned(ms));
  last_turn_ms_ = emscripten_get_now();
}

}  // namespace pc
