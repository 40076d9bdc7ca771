// The window on a display: the suite runs these under a virtual X server of their own.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "common/png_codec.h"
#include "host/window.h"
#include "host/window_layout.h"
#include "machine/host_interface.h"
#include "tests/host/scoped_env.h"
#include "tests/host/screens.h"
#include "tests/support/temp_dir.h"

namespace pc {

void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << r.w << "x" << r.h << " at (" << r.x << ", " << r.y << ")";
}

namespace {

using test::ScopedEnv;

// Where the picture of `screen` is drawn on the whole X display: the rectangle of
// pixels in the screen's colours, found along the row and the column through the
// first such pixel. Empty if the display cannot be grabbed (xwd, ImageMagick's
// convert) or does not show the picture.
PixelRect picture_on_display(const ShownScreen& screen) {
  const test::TempDir dir;
  const std::string png = dir.file("display.png");
  const std::string command =
      "xwd -root -silent | /usr/bin/convert xwd:- png:'" + png + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  const PngPicture shot = read_png(png, {8192, false});
  const auto first = screen.palette.begin(), last = first + screen.colours;
  auto lit = [&](int x, int y) {
    const size_t i = size_t(y) * shot.width + x;
    Rgb8 c;
    if (shot.indexed())
      c = shot.palette[std::min<size_t>(shot.pixels[i], shot.palette.size() - 1)];
    else
      c = {shot.pixels[i * 3], shot.pixels[i * 3 + 1], shot.pixels[i * 3 + 2]};
    return std::find(first, last, c) != last;
  };
  // A lit pixel first, then the run of lit pixels through it across and down.
  for (int y = 0; y < shot.height; y += 8)
    for (int x = 0; x < shot.width; x += 8) {
      if (!lit(x, y)) continue;
      int left = x, right = x, top = y, bottom = y;
      while (left > 0 && lit(left - 1, y)) --left;
      while (right + 1 < shot.width && lit(right + 1, y)) ++right;
      const int mid = (left + right) / 2;
      top = y;
      while (top > 0 && lit(mid, top - 1)) --top;
      while (bottom + 1 < shot.height && lit(mid, bottom + 1)) ++bottom;
      return {left, top, right - left + 1, bottom - top + 1};
    }
  return {};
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

TEST_F(WindowOnDisplay, CloseIsEscapeAndAltEnterTypesNothing) {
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
  window_->present(screen_);
  push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT);
  for (const InputEvent& e : poll())  // the display's pointer may move across the change
    EXPECT_EQ(e.kind, InputEvent::Kind::MouseMove);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

// Full screen and back: the picture is laid out from the window's own size each time,
// with or without a window manager to carry the change out, and ends where it began.
TEST_F(WindowOnDisplay, FullScreenAndBackDrawsThePictureWhereItWas) {
  if (std::system("command -v xwd >/dev/null && test -x /usr/bin/convert") != 0)
    GTEST_SKIP() << "xwd or ImageMagick's convert missing";
  SDL_Window* w = sdl_window();
  ASSERT_NE(w, nullptr);
  // Presents a few frames as the machine would, taking what the display says between.
  auto show = [&] {
    for (int n = 0; n < 10; ++n) {
      poll();
      window_->present(screen_);
      SDL_Delay(20);
    }
  };
  show();
  const PixelRect before = picture_on_display(screen_);
  int x, y, width, height;
  SDL_GetWindowPosition(w, &x, &y);
  SDL_GetWindowSize(w, &width, &height);
  PixelRect at = screen_rect(width, height, 640);
  at.x += x, at.y += y;
  ASSERT_EQ(before, at);

  push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
  show();
  const PixelRect full = picture_on_display(screen_);
  if (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
    SDL_Rect desktop;
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w), &desktop), 0);
    EXPECT_EQ(full, screen_rect(desktop.w, desktop.h, 640));
  } else {
    EXPECT_EQ(full, before);  // refused: the window stays as it was
  }

  push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
  show();
  EXPECT_FALSE(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  EXPECT_EQ(picture_on_display(screen_), before);
}

TEST_F(WindowOnDisplay, RefusesAScreenWithTooFewPixels) {
  ShownScreen broken = screen_;
  broken.pixels.resize(100);
  EXPECT_THROW(window_->present(broken), HostError);
  window_->present(screen_);
}

}  // namespace
}  // namespace pc
