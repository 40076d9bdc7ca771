/*
 * Checks the window's layout arithmetic without opening a window, then what opening one does when
 * there is no display. The layout tests follow one chain: screen_rect places the picture in the
 * output, pointer_to_pixel maps output positions back to screen pixels, and scale_screen must draw
 * by that same mapping. The last test changes environment variables to steer SDL's choice of
 * driver.
 */
#include "host/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/snapshot.h"
#include "host/window_layout.h"
#include "tests/host/scoped_env.h"

namespace pc {
namespace {

using test::ScopedEnv;

TEST(WindowLayout, ScreenRect) {
  struct Case {
    int out_w, out_h, screen_width;
    PixelRect rect;
  };
  // For 1000x750 and a 320-pixel screen, three times the width gives 960x720, centred by margins
  // of 20 and 15. In 100x50 the height limits the width to 66, whose 4:3 height rounds down to 49.
  // A zero size gives an empty rectangle.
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
  // Two rows at a pitch of 3 pixels, one more than the width, so elements 2 and 5 are gaps that
  // must keep the fill value.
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

// Every frame pixel inside the picture shows the screen pixel under it, in the
// frame's pixel width; the frame around the picture keeps what it had.
TEST(WindowLayout, ScaleScreenFillsThePictureAlone) {
  ShownScreen s{3, 2, 16, {0, 1, 2, 3, 4, 5}, {}};
  uint32_t colours[256] = {};
  // The entries differ in their low byte, so on a little-endian host the 2- and 3-byte copies
  // still tell the indices apart.
  for (uint32_t i = 0; i < 256; ++i) colours[i] = 0x11223300u + i;
  const PixelRect picture{1, 2, 7, 5};
  const int frame_w = 10, frame_h = 9;
  for (int bytes : {4, 3, 2}) {
    // Here the pitch counts bytes, and the 3 extra ones catch code that takes rows to be packed or
    // aligned.
    const int pitch = frame_w * bytes + 3;
    std::vector<uint8_t> frame(size_t(pitch) * frame_h, 0xEE);
    scale_screen(s, colours, picture, frame.data(), pitch, bytes);
    for (int y = 0; y < frame_h; ++y)
      for (int x = 0; x < frame_w; ++x) {
        uint32_t got = 0, want = 0;
        std::memcpy(&got, &frame[size_t(y) * pitch + size_t(x) * bytes], size_t(bytes));
        const bool inside = x >= picture.x && x < picture.x + picture.w && y >= picture.y &&
                            y < picture.y + picture.h;
        if (inside) {
          // Using the pointer mapping as the reference ties drawing to clicking: the pixel seen is
          // the pixel hit. Seven columns for three pixels split 3, 2, 2.
          const ScreenPoint at = pointer_to_pixel(picture, x, y, s.width, s.height);
          std::memcpy(&want, &colours[s.pixels[size_t(at.y) * s.width + at.x]], size_t(bytes));
        } else {
          std::memset(&want, 0xEE, size_t(bytes));
        }
        EXPECT_EQ(got, want) << bytes << " bytes, at " << x << "," << y;
      }
  }
}

TEST(Window, NoDisplayMeansNoWindow) {
  {
    // Named but not to be had: asked for outright, that is an error with SDL's reason.
    const ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
    EXPECT_FALSE(display_available());
    try {
      open_window("a000 test");
      ADD_FAILURE() << "no error";
    } catch (const HostError& e) {
      EXPECT_STREQ(e.what(),
                   "window: the display of SDL_VIDEODRIVER=no-such-driver cannot be opened: "
                   "no-such-driver not available");
    }
  }
  // SDL would fall back to its off-screen driver; that is no display to anyone.
  const ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
  const ScopedEnv x("DISPLAY", nullptr);
  const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  EXPECT_FALSE(display_available());
  // With no driver named and no display, the result is a null pointer, not the exception a named
  // driver gives, so callers have to handle both.
  EXPECT_EQ(open_window("a000 test"), nullptr);
}

}  // namespace
}  // namespace pc
