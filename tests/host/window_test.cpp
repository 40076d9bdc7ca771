#include "platform/host/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/host/snapshot.h"
#include "platform/host/window_layout.h"
#include "tests/host/screens.h"

namespace pc {
namespace {

TEST(WindowLayout, ScreenRect) {
  struct Case {
    int out_w, out_h, screen_width;
    PixelRect rect;
  };
  const Case cases[] = {
      {1280, 960, 640, {0, 0, 1280, 960}},
      {960, 720, 320, {0, 0, 960, 720}},
      {960, 720, 640, {0, 0, 960, 720}},        // 640 would lose a third: uneven columns
      {1920, 1080, 640, {320, 60, 1280, 960}},  // 1280 is 8/9 of 1440: even columns
      {1920, 1080, 320, {320, 60, 1280, 960}},
      {1000, 750, 320, {20, 15, 960, 720}},
      {1000, 2000, 640, {0, 625, 1000, 750}},
      {100, 50, 640, {17, 0, 66, 49}},
      {0, 480, 640, {}},
      {640, 480, 0, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(screen_rect(c.out_w, c.out_h, c.screen_width), c.rect)
        << c.out_w << "x" << c.out_h << " " << c.screen_width;
}

TEST(WindowLayout, PointerToPixelMapsAndClamps) {
  const PixelRect r{320, 60, 1280, 960};
  struct Case {
    int x, y;
    ScreenPoint at;
  };
  const Case cases[] = {
      {320, 60, {0, 0}},      {321, 61, {0, 0}}, {322, 63, {1, 1}},        {1599, 1019, {639, 349}},
      {960, 540, {320, 175}}, {0, 0, {0, 0}},    {5000, 5000, {639, 349}}, {100, 2000, {0, 349}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pointer_to_pixel(r, c.x, c.y, 640, 350), c.at) << c.x << "," << c.y;
  EXPECT_EQ(pointer_to_pixel({0, 0, 960, 720}, 959, 719, 320, 200), (ScreenPoint{319, 199}));
}

TEST(WindowLayout, ScreenToArgbThroughPaletteWithPitch) {
  ShownScreen s{2, 2, 256, {0, 1, 254, 255}, {}};
  s.palette[0] = {1, 2, 3};
  s.palette[1] = {255, 0, 128};
  s.palette[254] = {0, 0, 0};
  s.palette[255] = {255, 255, 255};
  uint32_t out[6];
  std::fill(std::begin(out), std::end(out), 0xDEADBEEF);
  screen_to_argb(s, out, 3);
  EXPECT_EQ(out[0], 0xFF010203u);
  EXPECT_EQ(out[1], 0xFFFF0080u);
  EXPECT_EQ(out[2], 0xDEADBEEFu);  // past the row: untouched
  EXPECT_EQ(out[3], 0xFF000000u);
  EXPECT_EQ(out[4], 0xFFFFFFFFu);
  EXPECT_EQ(out[5], 0xDEADBEEFu);
}

// Sets an environment variable (or unsets it, for nullptr) for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* before = std::getenv(name)) before_ = before;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (before_)
      setenv(name_, before_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> before_;
};

TEST(Window, NoDisplayMeansNoWindow) {
  {
    const ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
    EXPECT_FALSE(display_available());
    EXPECT_EQ(open_window("a000 test"), nullptr);
  }
  // SDL would fall back to its off-screen driver; that is no display to anyone.
  const ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
  const ScopedEnv x("DISPLAY", nullptr);
  const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  EXPECT_FALSE(display_available());
  EXPECT_EQ(open_window("a000 test"), nullptr);
}

// Named outright, SDL's off-screen driver is taken: windows without a desktop. It
// loads the GL libraries, whose leftovers at exit a leak checker blames on the test,
// so it runs with the display tests, where the runner allows for that.
TEST(WindowOffScreen, TakenWhenAskedFor) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs with the display tests";
  const ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  const ScopedEnv x("DISPLAY", nullptr);
  EXPECT_TRUE(display_available());
  std::unique_ptr<Window> w = open_window("a000 test");
  ASSERT_NE(w, nullptr);
  w->present(test::pattern_screen(320, 200, 256));
  std::vector<InputEvent> events;
  w->poll(events);
  EXPECT_TRUE(events.empty());
}

// The rest needs a display (the test suite runs one under Xvfb when it can).
class WindowOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
    ASSERT_TRUE(display_available());
    window_ = open_window(title_);
    ASSERT_NE(window_, nullptr);
    window_->present(screen_);
    // What the display says of its own accord (focus, exposure) is not under test.
    SDL_Delay(50);
    std::vector<InputEvent> ignored;
    window_->poll(ignored);
  }

  SDL_Window* sdl_window() const {
    for (Uint32 id = 1; id < 64; ++id)
      if (SDL_Window* w = SDL_GetWindowFromID(id); w && title_ == SDL_GetWindowTitle(w)) return w;
    return nullptr;
  }

  std::vector<InputEvent> poll() {
    std::vector<InputEvent> events;
    window_->poll(events);
    return events;
  }

  static void push_key(SDL_Keycode sym, SDL_Scancode code, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }

  static void push_text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
  }

  const std::string title_ = "a000 window test";
  ShownScreen screen_ = test::pattern_screen(640, 350, 16);
  std::unique_ptr<Window> window_;
};

TEST_F(WindowOnDisplay, KeysReachTheBufferOnceEach) {
  push_key(SDLK_a, SDL_SCANCODE_A);
  push_text("a");
  push_key(SDLK_a, SDL_SCANCODE_A, KMOD_SHIFT);
  push_text("A");
  // A Russian layout: the Zhe key is the US semicolon key.
  push_key(SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON);
  push_text("\xD0\xB6");
  push_text("\xE2\x82\xAC");  // no code page 866 form: dropped
  push_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  push_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
  push_key(SDLK_F12, SDL_SCANCODE_F12);
  push_key(SDLK_UP, SDL_SCANCODE_UP);
  push_key(SDLK_KP_8, SDL_SCANCODE_KP_8);            // Num Lock off: Up
  push_key(SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM);  // on: the text event types it
  push_text("8");
  push_key(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT);  // types nothing
  const std::vector<KeyStroke> expected = {
      {'a', 0x1E}, {'A', 0x1E}, {0xA6, 0x27}, {27, 0x01},  {13, 0x1C},
      {0, 0x86},   {0, 0x48},   {0, 0x48},    {'8', 0x48},
  };
  std::vector<KeyStroke> got;
  for (const InputEvent& e : poll()) {
    ASSERT_EQ(e.kind, InputEvent::Kind::Key);
    got.push_back(e.key);
  }
  EXPECT_EQ(got, expected);
}

TEST_F(WindowOnDisplay, MouseMapsToScreenPixels) {
  SDL_Window* w = sdl_window();
  ASSERT_NE(w, nullptr);
  int width, height;
  SDL_GetWindowSize(w, &width, &height);
  const PixelRect r = screen_rect(width, height, 640);
  auto motion = [](int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
  };
  // The display's own pointer may be anywhere: start from a place it cannot be.
  motion(-10, height + 10);
  motion(r.x + r.w / 2, r.y + r.h / 2);
  motion(r.x + r.w / 2, r.y + r.h / 2);  // the same pixel again: no event
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_RIGHT;
  press.button.state = SDL_PRESSED;
  press.button.x = r.x + r.w - 1;
  press.button.y = r.y;
  SDL_PushEvent(&press);
  press.type = SDL_MOUSEBUTTONUP;
  press.button.state = SDL_RELEASED;
  SDL_PushEvent(&press);

  const std::vector<InputEvent> events = poll();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].kind, InputEvent::Kind::MouseMove);
  EXPECT_EQ((ScreenPoint{events[0].x, events[0].y}), (ScreenPoint{0, 349}));
  EXPECT_EQ((ScreenPoint{events[1].x, events[1].y}), (ScreenPoint{320, 175}));
  EXPECT_EQ(events[2].kind, InputEvent::Kind::MouseMove);  // where the press is
  EXPECT_EQ((ScreenPoint{events[2].x, events[2].y}), (ScreenPoint{639, 0}));
  EXPECT_EQ(events[3].kind, InputEvent::Kind::Button);
  EXPECT_EQ(events[3].button, 1);
  EXPECT_TRUE(events[3].down);
  EXPECT_EQ(events[4].kind, InputEvent::Kind::Button);
  EXPECT_FALSE(events[4].down);

  // After a switch to mode 13h the same place is a pixel of 320x200.
  window_->present(test::pattern_screen(320, 200, 256));
  motion(r.x + r.w / 2, r.y + r.h / 2);
  const std::vector<InputEvent> after = poll();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ((ScreenPoint{after[0].x, after[0].y}), (ScreenPoint{160, 100}));
}

TEST_F(WindowOnDisplay, CloseIsEscapeAndAltEnterTogglesFullScreen) {
  SDL_Window* w = sdl_window();
  ASSERT_NE(w, nullptr);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(w);
  SDL_PushEvent(&close);
  push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
  std::vector<KeyStroke> keys;
  for (const InputEvent& e : poll())
    if (e.kind != InputEvent::Kind::MouseMove) {
      EXPECT_EQ(e.kind, InputEvent::Kind::Key);
      keys.push_back(e.key);
    }
  EXPECT_EQ(keys, (std::vector<KeyStroke>{{27, 0x01}}));
  EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  window_->present(screen_);
  push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT);
  for (const InputEvent& e : poll())  // the display's pointer may move across the change
    EXPECT_EQ(e.kind, InputEvent::Kind::MouseMove);
  EXPECT_FALSE(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(WindowOnDisplay, RefusesAScreenWithTooFewPixels) {
  ShownScreen broken = screen_;
  broken.pixels.resize(100);
  EXPECT_THROW(window_->present(broken), HostError);
  window_->present(screen_);
}

}  // namespace
}  // namespace pc
