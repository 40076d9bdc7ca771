#include "host/recorder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "host/snapshot.h"
#include "tests/host/screens.h"
#include "tests/support/temp_dir.h"

namespace pc {
namespace {

constexpr uint64_t ms = 1'000'000;

// A recording as a viewer plays it: each frame's delay, its colour table size, its
// rectangle, and the full picture (in colours) after it is drawn.
struct PlayedFrame {
  int delay_cs = 0;
  int table_entries = 0;
  GifImageDesc place{};
  std::vector<Rgb8> picture;
};

struct Played {
  int width = 0, height = 0;
  bool loops_forever = false;
  std::vector<PlayedFrame> frames;
};

Played play(const std::string& path) {
  Played played;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) throw std::runtime_error("cannot open " + path);
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    throw std::runtime_error("cannot decode " + path);
  }
  played.width = gif->SWidth;
  played.height = gif->SHeight;
  std::vector<Rgb8> canvas(size_t(gif->SWidth) * gif->SHeight);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    for (int b = 0; b + 1 < image.ExtensionBlockCount; ++b) {
      const ExtensionBlock& block = image.ExtensionBlocks[b];
      const ExtensionBlock& next = image.ExtensionBlocks[b + 1];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 &&
          next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0)
        played.loops_forever = true;
    }
    PlayedFrame frame;
    GraphicsControlBlock control;
    if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) frame.delay_cs = control.DelayTime;
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    frame.table_entries = map ? map->ColorCount : 0;
    frame.place = image.ImageDesc;
    frame.place.ColorMap = nullptr;
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        const GifColorType c = map->Colors[image.RasterBits[y * d.Width + x]];
        canvas[size_t(d.Top + y) * gif->SWidth + size_t(d.Left + x)] = {c.Red, c.Green, c.Blue};
      }
    frame.picture = canvas;
    played.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &error);
  return played;
}

// The recording's size: 4:3, small.
constexpr int kGifWidth = 320, kGifHeight = 240;

// The screen as it should look at the recording's size, nearest-neighbour.
std::vector<Rgb8> scaled(const ShownScreen& s) {
  std::vector<Rgb8> out(kGifWidth * kGifHeight);
  for (int y = 0; y < kGifHeight; ++y)
    for (int x = 0; x < kGifWidth; ++x)
      out[size_t(y) * kGifWidth + x] =
          s.palette[s.pixels[size_t(y * s.height / kGifHeight) * s.width +
                             size_t(x * s.width / kGifWidth)]];
  return out;
}

int total_cs(const Played& p) {
  return std::accumulate(p.frames.begin(), p.frames.end(), 0,
                         [](int sum, const PlayedFrame& f) { return sum + f.delay_cs; });
}

TEST(GifRecorder, MergesRepeatsAndKeepsTheTimes) {
  test::TempDir dir;
  const std::string path = dir.file("run.gif");
  const ShownScreen a = test::pattern_screen(640, 350, 16, 0);
  ShownScreen b = a;
  for (int y = 200; y < 204; ++y)
    for (int x = 100; x < 120; ++x) b.pixels[size_t(y) * 640 + x] = 9;  // a small change
  ShownScreen c = b;
  c.palette[3] = {255, 0, 0};  // the colours change, not the numbers

  std::unique_ptr<Recorder> r = open_gif_recorder(path);
  r->add_frame(a, 1000 * ms);  // times count from the first frame
  r->add_frame(a, 1014 * ms);
  r->add_frame(a, 1500 * ms);
  r->add_frame(b, 2000 * ms);
  r->add_frame(b, 2700 * ms);
  r->add_frame(c, 3500 * ms);
  r->finish(4000 * ms);

  const Played p = play(path);
  EXPECT_EQ(p.width, kGifWidth);
  EXPECT_EQ(p.height, kGifHeight);
  EXPECT_TRUE(p.loops_forever);
  ASSERT_EQ(p.frames.size(), 3u);
  EXPECT_EQ(p.frames[0].delay_cs, 100);
  EXPECT_EQ(p.frames[1].delay_cs, 150);
  EXPECT_EQ(p.frames[2].delay_cs, 50);
  for (const PlayedFrame& f : p.frames) EXPECT_EQ(f.table_entries, 16);
  EXPECT_EQ(p.frames[0].picture, scaled(a));
  EXPECT_EQ(p.frames[1].picture, scaled(b));
  EXPECT_EQ(p.frames[2].picture, scaled(c));
  // Only the changed rows were stored for b; c's new colours needed the whole picture.
  EXPECT_LT(p.frames[1].place.Width * p.frames[1].place.Height, kGifWidth * kGifHeight / 50);
  EXPECT_EQ(p.frames[2].place.Width * p.frames[2].place.Height, kGifWidth * kGifHeight);
}

TEST(GifRecorder, RetraceRateKeepsTotalTimeAndViewableDelays) {
  // A picture that changes at every one of 70 retraces a second for 3 seconds.
  test::TempDir dir;
  const std::string path = dir.file("fast.gif");
  std::unique_ptr<Recorder> r = open_gif_recorder(path);
  ShownScreen s = test::pattern_screen(320, 200, 256);
  const uint64_t retrace_ns = 1'000'000'000 / 70;
  for (int i = 0; i < 210; ++i) {
    s.pixels[0] = uint8_t(i);
    r->add_frame(s, i * retrace_ns);
  }
  r->finish(210 * retrace_ns);
  const Played p = play(path);
  EXPECT_EQ(total_cs(p), 300);
  EXPECT_GT(p.frames.size(), 50u);
  for (size_t i = 0; i + 1 < p.frames.size(); ++i) EXPECT_GE(p.frames[i].delay_cs, 4) << i;
  EXPECT_EQ(p.frames.back().picture, scaled(s));
  EXPECT_EQ(p.frames.back().table_entries, 256);
}

TEST(GifRecorder, ModeSwitchScalesEachModeToTheSameShape) {
  test::TempDir dir;
  const std::string path = dir.file("modes.gif");
  const ShownScreen text{640, 400, 16, std::vector<uint8_t>(640 * 400, 0), {}};
  const ShownScreen ega = test::pattern_screen(640, 350, 16, 3);
  const ShownScreen vga = test::pattern_screen(320, 200, 256, 7);
  std::unique_ptr<Recorder> r = open_gif_recorder(path);
  r->add_frame(text, 0);
  r->add_frame(ega, 500 * ms);
  r->add_frame(vga, 1500 * ms);
  r->finish(1500 * ms);
  const Played p = play(path);
  ASSERT_EQ(p.frames.size(), 3u);
  EXPECT_EQ(p.frames[0].picture, scaled(text));
  EXPECT_EQ(p.frames[1].picture, scaled(ega));
  EXPECT_EQ(p.frames[2].picture, scaled(vga));
  EXPECT_EQ(p.frames[2].table_entries, 256);
  EXPECT_EQ(p.frames[2].delay_cs, 0);
  EXPECT_EQ(total_cs(p), 150);
}

TEST(GifRecorder, DelayLongerThanTheGifFieldIsSplit) {
  test::TempDir dir;
  const std::string path = dir.file("long.gif");
  std::unique_ptr<Recorder> r = open_gif_recorder(path);
  const ShownScreen s = test::pattern_screen(640, 350, 16);
  r->add_frame(s, 0);
  r->finish(700'000 * ms);  // 70 000 cs, past 65 535
  const Played p = play(path);
  ASSERT_EQ(p.frames.size(), 2u);
  EXPECT_EQ(p.frames[0].delay_cs, 65535);
  EXPECT_EQ(total_cs(p), 70000);
  EXPECT_EQ(p.frames[1].picture, scaled(s));
}

TEST(GifRecorder, EmptyRunAndDestructorStillLeavePlayableFiles) {
  test::TempDir dir;
  const std::string empty = dir.file("empty.gif");
  open_gif_recorder(empty)->finish(0);
  EXPECT_EQ(play(empty).frames.size(), 1u);

  const std::string unfinished = dir.file("unfinished.gif");
  {
    std::unique_ptr<Recorder> r = open_gif_recorder(unfinished);
    r->add_frame(test::pattern_screen(320, 200, 256), 0);
    r->add_frame(test::pattern_screen(320, 200, 256, 1), 1000 * ms);
  }
  const Played p = play(unfinished);
  ASSERT_EQ(p.frames.size(), 2u);
  EXPECT_EQ(p.frames[0].delay_cs, 100);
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
    EXPECT_THROW(full->finish(1000 * ms), HostError);
  }
}

}  // namespace
}  // namespace pc
