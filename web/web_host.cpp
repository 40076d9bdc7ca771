#include "web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "web/page_input.h"

namespace pc {

namespace {

// The page's side of the host (src/run.js), reached through the module's `a000`.
// The RGBA picture at `rgba` (in the module's memory, where it stays until the next
// call) has changed in rows top to bottom - 1; the page draws it at its next frame.
EM_JS(void, page_draw, (const uint8_t* rgba, int width, int height, int top, int bottom), {
  Module.a000.draw(
      function() { return HEAPU8; }, rgba, width, height, top, bottom);
});
// Draws the picture now, before its memory goes.
EM_JS(void, page_flush, (), { Module.a000.flush(); });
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
// Gives the browser its turn until the page has input for the module or `ms` have
// passed: one turn for the whole wait, whatever its length.
EM_ASYNC_JS(void, page_wait_input, (int ms), { await Module.a000.inputOrTimeout(ms); });

// Gives the browser its turn for `ms` (0: a turn and no more), or until it has drawn
// the frame presented, whichever is nearer. The page wakes the module itself
// (wakeUp): woken by an animation frame, the module runs within that frame, and what
// it presents then is drawn at it; a sleep the page need not take returns at once.
EM_JS(void, page_sleep, (int ms), {
  Asyncify.handleSleep(function(wakeUp) { Module.a000.sleep(ms, wakeUp); });
});

// The browser's clock, and a sleep that gives the browser its turn (whole
// milliseconds).
class BrowserTime final : public RealTime {
 public:
  uint64_t now_ns() override { return uint64_t(emscripten_get_now() * 1e6); }
  void sleep_ns(uint64_t ns) override { page_sleep(int(ns / 1'000'000)); }
};

BrowserTime g_browser_time;

// The browser gets its turn at least this often, whatever the program does. The page's
// Stop is input, which ends a key wait's sleep: the wait needs no slices of its own.
constexpr PacerOptions kPageTurns{.shortest_sleep_ns = 1'000'000,
                                  .longest_awake_ns = 50'000'000,
                                  .longest_idle_ns = 60'000'000'000};

// The page's canvas as the host's window. Only the rows that changed since the last
// screen are turned into RGBA and drawn again.
class PageCanvas final : public Window {
 public:
  ~PageCanvas() override { page_flush(); }

  void present(const ShownScreen& screen) override {
    if (std::optional<std::string> fault = screen_fault(screen))
      throw HostError("page: cannot show " + *fault);
    const auto width = size_t(screen.width), height = size_t(screen.height);
    const bool whole =
        screen.width != width_ || screen.height != height_ || screen.palette != palette_;
    if (whole) {
      width_ = screen.width;
      height_ = screen.height;
      palette_ = screen.palette;
      for (size_t i = 0; i < colours_.size(); ++i) {
        const Rgb8 c = palette_[i];
        const uint8_t bytes[4] = {c.r, c.g, c.b, 255};
        std::memcpy(&colours_[i], bytes, 4);
      }
      shown_.resize(screen.pixels.size());
      rgba_.resize(screen.pixels.size());
    }
    size_t top = height, bottom = 0;
    for (size_t y = 0; y < height; ++y) {
      const uint8_t* row = screen.pixels.data() + y * width;
      uint8_t* kept = shown_.data() + y * width;
      if (!whole && std::equal(row, row + width, kept)) continue;
      std::copy(row, row + width, kept);
      uint32_t* out = rgba_.data() + y * width;
      for (size_t x = 0; x < width; ++x) out[x] = colours_[row[x]];
      top = std::min(top, y);
      bottom = y + 1;
    }
    if (top < bottom)
      page_draw(reinterpret_cast<const uint8_t*>(rgba_.data()), width_, height_, int(top),
                int(bottom));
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
  // The browser's turn until the page has input or the time is up: a waiting program
  // leaves the tab idle in between.
  void wait(std::chrono::milliseconds timeout, std::vector<InputEvent>& out) override {
    const size_t before = out.size();
    poll(out);
    if (out.size() > before || timeout.count() <= 0) return;
    page_wait_input(int(timeout.count()));
    poll(out);
  }

 private:
  int width_ = 0, height_ = 0;
  std::array<Rgb8, 256> palette_{};
  std::array<uint32_t, 256> colours_{};  // the palette as RGBA pixels
  std::vector<uint8_t> shown_;           // the colour numbers drawn
  std::vector<uint32_t> rgba_;           // and their colours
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
