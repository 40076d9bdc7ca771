#include "web/web_host.h"

#include <emscripten.h>

#include <chrono>
#include <cstdlib>
#include <memory>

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

// The browser's clock, and a sleep that gives the browser its turn (whole
// milliseconds; 0 is a turn and no more).
class BrowserTime final : public RealTime {
 public:
  uint64_t now_ns() override { return uint64_t(emscripten_get_now() * 1e6); }
  void sleep_ns(uint64_t ns) override { emscripten_sleep(unsigned(ns / 1'000'000)); }
};

BrowserTime g_browser_time;

// The browser gets its turn at least this often, whatever the program does.
constexpr PacerOptions kPageTurns{.shortest_sleep_ns = 1'000'000, .longest_awake_ns = 50'000'000};

// The page's canvas as the host's window.
class PageCanvas final : public Window {
 public:
  void present(const ShownScreen& screen) override {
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
  // The canvas keeps what was drawn into it.
  void refresh() override {}
  void poll(std::vector<InputEvent>& out) override {
    char* text = page_poll();
    if (!text) return;
    std::string_view lines(text);
    while (!lines.empty()) {
      const size_t end = lines.find('\n');
      page_input(lines.substr(0, end), out);
      lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    }
    std::free(text);
  }
  // The browser's turns, a frame apart at most, until the page has input or the time
  // is up: a waiting program leaves the tab idle in between.
  void wait(std::chrono::milliseconds timeout, std::vector<InputEvent>& out) override {
    constexpr std::chrono::milliseconds kTurn(16);
    const size_t before = out.size();
    for (std::chrono::milliseconds left = timeout;; left -= kTurn) {
      poll(out);
      if (out.size() > before || left <= std::chrono::milliseconds(0)) return;
      emscripten_sleep(unsigned(std::min(left, kTurn).count()));
    }
  }

 private:
  std::vector<uint8_t> rgba_;
};

}  // namespace

WebHost::WebHost(ScriptPlayer script, bool full_speed)
    : WindowHost(std::make_unique<PageCanvas>(), Pacer(g_browser_time, full_speed, kPageTurns),
                 std::move(script)) {}

void WebHost::snapshot(const std::string& path, const ShownScreen& screen) {
  WindowHost::snapshot(path, screen);
  page_file_written(path.c_str());
}

void WebHost::end_of_run(const ShownScreen& screen, uint64_t now_ns) {
  WindowHost::end_of_run(screen, now_ns);
  window().present(screen);
}

}  // namespace pc
