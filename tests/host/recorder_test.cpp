#include "host/recorder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "machine/clock.h"
#include "machine/host_interface.h"
#include "tests/host/screens.h"
#include "tests/support/gif_player.h"
#include "tests/support/temp_dir.h"

namespace pc {
namespace {

using test::play_gif;
using test::PlayedFrame;

constexpr uint64_t retrace = kFramePeriodNs;
constexpr uint64_t cs = 10'000'000;

// The frames of a recording as they are drawn.
std::vector<PlayedFrame> frames_of(const std::string& path) {
  std::vector<PlayedFrame> frames;
  play_gif(path, [&](const PlayedFrame& f) { frames.push_back(f); });
  return frames;
}

// A pattern screen whose last colour shows only in one block, at (x, y).
ShownScreen with_block(int width, int height, int colours, int x, int y) {
  ShownScreen s = test::pattern_screen(width, height, colours);
  const uint8_t last = uint8_t(colours - 1);
  for (uint8_t& p : s.pixels)
    if (p == last) p = 0;
  for (int row = y; row < y + 4; ++row)
    for (int column = x; column < x + 20; ++column) s.pixels[size_t(row) * width + column] = last;
  return s;
}

TEST(GifRecorder, EachFrameIsTheScreenAtTheModesOwnSize) {
  struct Case {
    int width, height, colours;
    int aspect_byte;  // (byte + 15) / 64 = 4 * height / (3 * width), the 4:3 monitor's pixel
  };
  for (const Case& c : {Case{640, 350, 16, 32}, Case{320, 200, 256, 38}, Case{640, 480, 16, 49}}) {
    SCOPED_TRACE(c.width);
    test::TempDir dir;
    const std::string path = dir.file("run.gif");
    const ShownScreen a = with_block(c.width, c.height, c.colours, 100, 150);
    ShownScreen b = a;  // a small change of numbers
    for (int x = 30; x < 40; ++x) b.pixels[size_t(60) * c.width + x] = 9;
    ShownScreen recoloured = b;  // only the block's colour changes
    recoloured.palette[size_t(c.colours - 1)] = {255, 0, 0};
    ShownScreen dark = recoloured;  // a colour that is everywhere
    dark.palette[0] = {1, 2, 3};

    std::unique_ptr<Recorder> r = open_gif_recorder(path);
    r->add_frame(a, 100 * retrace);
    r->add_frame(b, 200 * retrace);
    r->add_frame(recoloured, 300 * retrace);
    r->add_frame(dark, 400 * retrace);
    r->finish(500 * retrace);

    const std::vector<PlayedFrame> frames = frames_of(path);
    const test::PlayedGif gif = play_gif(path);
    EXPECT_EQ(gif.width, c.width);
    EXPECT_EQ(gif.height, c.height);
    EXPECT_EQ(gif.aspect_byte, c.aspect_byte);
    EXPECT_TRUE(gif.loops_forever);
    ASSERT_EQ(frames.size(), 4u);
    const ShownScreen* shown[] = {&a, &b, &recoloured, &dark};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(test::frame_mismatch(frames[i], *shown[i]), "") << i;
      EXPECT_EQ(frames[i].table.size(), size_t(c.colours)) << i;
    }
    // The first palette is the global table; other colours come with a table of their own.
    EXPECT_FALSE(frames[1].local_table);
    EXPECT_TRUE(frames[2].local_table);
    // Only what changed is stored: the changed row, the recoloured block, and all of
    // the screen when the colour of most of it changed.
    EXPECT_EQ(frames[1].place.Width * frames[1].place.Height, 10);
    EXPECT_EQ(frames[2].place.Left, 100);
    EXPECT_EQ(frames[2].place.Top, 150);
    EXPECT_EQ(frames[2].place.Width * frames[2].place.Height, 80);
    EXPECT_EQ(frames[3].place.Width * frames[3].place.Height, c.width * c.height);
  }
}

TEST(GifRecorder, SamplesEvery2CsAndKeepsToVirtualTimeWithin1Cs) {
  // Screens at 70 a second, then held for various times, each one its own picture.
  test::TempDir dir;
  const std::string path = dir.file("times.gif");
  std::vector<uint64_t> shown_ns;
  for (int i = 0; i < 100; ++i) shown_ns.push_back(uint64_t(i) * retrace);
  for (uint64_t gap : {2, 3, 1, 5, 1, 1, 2, 30, 1, 7, 2, 2, 3, 400, 1})
    shown_ns.push_back(shown_ns.back() + gap * retrace);
  const uint64_t end_ns = shown_ns.back() + 3 * retrace;
  std::unique_ptr<Recorder> r = open_gif_recorder(path);
  ShownScreen s = test::pattern_screen(320, 200, 256);
  for (size_t i = 0; i < shown_ns.size(); ++i) {
    s.pixels[0] = uint8_t(i);
    r->add_frame(s, shown_ns[i]);
  }
  r->finish(end_ns);

  const std::vector<PlayedFrame> frames = frames_of(path);
  shown_ns.push_back(end_ns);
  size_t before = 0;
  for (const PlayedFrame& f : frames) {
    SCOPED_TRACE(f.index);
    const size_t i = f.numbers[0];
    // Screens left out were shown for less than 2 cs in all.
    ASSERT_GE(i, before);
    EXPECT_LT(shown_ns[i] - shown_ns[before], 2 * cs);
    // The picture comes and goes within 1 cs of its times.
    EXPECT_LE(std::abs(int64_t(f.start_cs * cs) - int64_t(shown_ns[i])), int64_t(cs));
    EXPECT_LE(std::abs(int64_t((f.start_cs + f.delay_cs) * cs) - int64_t(shown_ns[i + 1])),
              int64_t(cs));
    if (&f != &frames.back()) {
      EXPECT_GE(f.delay_cs, 2);
    }
    before = i + 1;
  }
  EXPECT_EQ(before, shown_ns.size() - 1) << "the last screen is the last frame";
  EXPECT_EQ(frames.back().start_cs + frames.back().delay_cs, int((end_ns + cs / 2) / cs));
  // 100 screens in 1.4 s give 70 or 71 samples at 50 a second.
  EXPECT_NEAR(std::count_if(frames.begin(), frames.end(),
                            [](const PlayedFrame& f) { return f.start_cs < 141; }),
              71, 1);
}

TEST(GifRecorder, BlankScreensTakeTheSizeOfTheFirstPicture) {
  // Text mode before and after mode 13h, then a picture of another size.
  test::TempDir dir;
  const std::string path = dir.file("modes.gif");
  const ShownScreen text{640, 400, 16, std::vector<uint8_t>(640 * 400, 0), {}};
  const ShownScreen vga = test::pattern_screen(320, 200, 256, 7);
  const ShownScreen ega = test::pattern_screen(640, 350, 16, 3);
  std::unique_ptr<Recorder> r = open_gif_recorder(path);
  r->add_frame(text, 0);
  r->add_frame(vga, 50 * retrace);
  r->add_frame(text, 100 * retrace);
  r->add_frame(ega, 150 * retrace);
  r->finish(200 * retrace);

  const std::vector<PlayedFrame> frames = frames_of(path);
  EXPECT_EQ(play_gif(path).width, 320);
  EXPECT_EQ(play_gif(path).height, 200);
  ASSERT_EQ(frames.size(), 4u);
  const ShownScreen blank{320, 200, 16, std::vector<uint8_t>(320 * 200, 0), {}};
  EXPECT_EQ(test::frame_mismatch(frames[0], blank), "");
  EXPECT_EQ(test::frame_mismatch(frames[1], vga), "");
  EXPECT_FALSE(frames[1].local_table);
  EXPECT_EQ(test::frame_mismatch(frames[2], blank), "");
  ShownScreen cut = blank;
  cut.palette = ega.palette;
  for (int y = 0; y < 200; ++y)
    std::copy_n(&ega.pixels[size_t(y) * 640], 320, &cut.pixels[size_t(y) * 320]);
  EXPECT_EQ(test::frame_mismatch(frames[3], cut), "");
}

TEST(GifRecorder, DelayLongerThanTheGifFieldIsSplit) {
  struct Case {
    int64_t total_cs;
    std::vector<int> delays;
  };
  // No part is left under 2 cs, which browsers would play as 10.
  for (const Case& c : {Case{70'000, {65535, 4465}}, Case{65'536, {65533, 3}}}) {
    test::TempDir dir;
    const std::string path = dir.file("long.gif");
    std::unique_ptr<Recorder> r = open_gif_recorder(path);
    const ShownScreen s = test::pattern_screen(640, 350, 16);
    r->add_frame(s, 0);
    r->finish(uint64_t(c.total_cs) * cs);
    const std::vector<PlayedFrame> frames = frames_of(path);
    std::vector<int> delays;
    for (const PlayedFrame& f : frames) {
      delays.push_back(f.delay_cs);
      EXPECT_EQ(test::frame_mismatch(f, s), "");
    }
    EXPECT_EQ(delays, c.delays);
  }
}

TEST(GifRecorder, EmptyRunAndDestructorStillLeavePlayableFiles) {
  test::TempDir dir;
  const std::string empty = dir.file("empty.gif");
  open_gif_recorder(empty)->finish(0);
  EXPECT_EQ(play_gif(empty).frames, 1);

  const std::string unfinished = dir.file("unfinished.gif");
  {
    std::unique_ptr<Recorder> r = open_gif_recorder(unfinished);
    r->add_frame(test::pattern_screen(320, 200, 256), 0);
    r->add_frame(test::pattern_screen(320, 200, 256, 1), 70 * retrace);
  }
  const std::vector<PlayedFrame> frames = frames_of(unfinished);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].delay_cs, 100);
  EXPECT_EQ(test::frame_mismatch(frames[1], test::pattern_screen(320, 200, 256, 1)), "");
}

TEST(GifRecorder, Failures) {
  test::TempDir dir;
  const std::string nowhere = dir.file("no/dir/run.gif");
  try {
    open_gif_recorder(nowhere);
    FAIL() << "opened " << nowhere;
  } catch (const HostError& e) {
    EXPECT_EQ(std::string(e.what()), nowhere + ": cannot create: No such file or directory");
  }

  const std::string path = dir.file("bad.gif");
  std::unique_ptr<Recorder> r = open_gif_recorder(path);
  ShownScreen bad = test::pattern_screen(320, 200, 256);
  bad.pixels.pop_back();
  try {
    r->add_frame(bad, 0);
    FAIL() << "recorded a bad screen";
  } catch (const HostError& e) {
    EXPECT_EQ(std::string(e.what()), path + ": cannot record a 320x200 screen with 63999 pixels");
  }

  if (std::filesystem::exists("/dev/full")) {
    std::unique_ptr<Recorder> full = open_gif_recorder("/dev/full");
    full->add_frame(test::pattern_screen(320, 200, 256), 0);
    EXPECT_THROW(full->finish(1000 * retrace), HostError);
  }
}

}  // namespace
}  // namespace pc
