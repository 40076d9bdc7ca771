// egademo as a user runs it: the program in a folder of test pictures and sprites,
// headless or in a window under Xvfb, driven by an input script, checked by its exit
// code, its output and snapshots of the screen.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "host/snapshot.h"
#include "machine/cp866.h"
#include "tests/ega/egademo/demo_files.h"
#include "tests/support/recording_check.h"
#include "tests/support/run.h"
#include "tools/pcxfile/png_io.h"

namespace {

using egademo_test::DemoFolder;

// Virtual times of the default profile: the heart runs until about 7.2 s, one frame
// each retrace; the surface's four frames, 4.2 s each, until about kObjectsStart; the
// objects for 2.9 s after that.
constexpr double kHeartFrame = 14.268e-3;
constexpr double kSurfaceFrameOne = 9.0;  // inside the computation of the first frame
constexpr double kObjectsStart = 24.3;

using pc::test::contents_of;
using pc::test::Outcome;

// Runs egademo in the folder with the script and the settings given (NAME=value),
// every other A000_ setting at its default.
Outcome run_egademo(const DemoFolder& folder, const std::string& script,
                    const std::vector<std::string>& settings = {}) {
  std::ofstream(folder.file("script.txt")) << script;
  std::map<std::string, std::string> env = {{"A000_SCRIPT", "script.txt"}};
  for (const std::string& s : settings) {
    const size_t eq = s.find('=');
    env[s.substr(0, eq)] = s.substr(eq + 1);
  }
  return pc::test::run(pc::test::built_program("egademo"), {}, {folder.path(), env});
}

struct Screen {
  static constexpr int kWidth = 640, kHeight = 350;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kWidth) * kHeight);
  uint8_t at(int x, int y) const { return pixels[size_t(y) * kWidth + size_t(x)]; }
  uint8_t& at(int x, int y) { return pixels[size_t(y) * kWidth + size_t(x)]; }
};

Screen shot(const std::string& path) {
  const pc::ShownScreen s = pc::read_snapshot(path);
  EXPECT_EQ(s.width, Screen::kWidth) << path;
  EXPECT_EQ(s.height, Screen::kHeight) << path;
  Screen out;
  out.pixels = s.pixels;
  return out;
}

// Horizontal text in the 8x8 font from (x, y): the set pixels of each glyph.
void stamp_text(Screen& screen, int x, int y, std::string_view cp866_text, uint8_t colour) {
  for (size_t i = 0; i < cp866_text.size(); ++i) {
    const auto& glyph = pc::font8x8[uint8_t(cp866_text[i])];
    for (int gy = 0; gy < 8; ++gy)
      for (int gx = 0; gx < 8; ++gx)
        if (glyph[size_t(gy)] & (0x80 >> gx)) screen.at(x + 8 * int(i) + gx, y + gy) = colour;
  }
}

void fill_bar(Screen& screen, int top, uint8_t colour) {
  for (int y = top; y < Screen::kHeight; ++y)
    for (int x = 0; x < Screen::kWidth; ++x) screen.at(x, y) = colour;
}

// NEW.PCX with the first sequence's caption bar.
const Screen& heart_background() {
  static const Screen s = [] {
    Screen r;
    for (int y = 0; y < Screen::kHeight; ++y)
      for (int x = 0; x < Screen::kWidth; ++x) r.at(x, y) = egademo_test::new_at(x, y);
    fill_bar(r, 300, 8);
    stamp_text(r, 120, 310, pc::cp866<"Пакет позволяет выводить и сохранять файлы PCX формата.">(),
               15);
    stamp_text(r, 120, 320, pc::cp866<"При этом поддерживается стандартная графика.">(), 15);
    return r;
  }();
  return s;
}

// The third sequence's caption bar, rows 300 to 349.
const Screen& object_caption() {
  static const Screen s = [] {
    Screen r;
    fill_bar(r, 300, 1);
    stamp_text(r, 130, 310, pc::cp866<"Пакет позволяет работать со спрайтами точно также,">(), 15);
    stamp_text(r, 130, 320, pc::cp866<"как и с остальными объектами стандартной графики.">(), 15);
    stamp_text(r, 130, 330, pc::cp866<"       Пакет очень прост в использовании!        ">(), 14);
    return r;
  }();
  return s;
}

struct Rect {
  int x1 = 1 << 20, y1 = 1 << 20, x2 = -1, y2 = -1;
  bool empty() const { return x2 < x1; }
  void add(int x, int y) {
    x1 = std::min(x1, x);
    y1 = std::min(y1, y);
    x2 = std::max(x2, x);
    y2 = std::max(y2, y);
  }
  bool inside(const Rect& r) const { return x1 >= r.x1 && y1 >= r.y1 && x2 <= r.x2 && y2 <= r.y2; }
};

// The rectangle saved under the heart of step k: the extreme points of the heart
// are x = +-30, y = 17 and y = -26, widened by one pixel.
Rect heart_rect(int step) {
  const double s = step * 0.2;
  const auto r = [](double v) { return int(std::lround(v)); };
  return {320 - r(30 * s) - 1, 260 - r(17 * s) - 1, 320 + r(30 * s) + 1, 260 + r(26 * s) + 1};
}

// The step of the one heart on a shown screen of the first sequence: outside the
// heart's rectangle the screen is the picture and the caption, inside only the
// heart's colours differ from them, and the heart fills its rectangle but for the
// outline's last pixel. -1 when no step fits.
int heart_step(const Screen& screen, std::string* why) {
  const Screen& want = heart_background();
  Rect changed;
  for (int y = 0; y < Screen::kHeight; ++y)
    for (int x = 0; x < Screen::kWidth; ++x) {
      const uint8_t c = screen.at(x, y);
      if (c == want.at(x, y)) continue;
      if (c != 4 && c != 15) {
        *why = "colour " + std::to_string(c) + " at " + std::to_string(x) + "," + std::to_string(y);
        return -1;
      }
      changed.add(x, y);
    }
  if (changed.empty()) {
    *why = "no heart";
    return -1;
  }
  for (int step = 0; step < 15; ++step) {
    const Rect r = heart_rect(step);
    const Rect inner{r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1};
    if (changed.inside(r) && inner.inside(changed)) return step;
  }
  *why = "changes in (" + std::to_string(changed.x1) + "," + std::to_string(changed.y1) + ")-(" +
         std::to_string(changed.x2) + "," + std::to_string(changed.y2) + ")";
  return -1;
}

// A shown screen of the third sequence: the caption bar exactly as drawn, and above
// it the black background with ellipses (9..15) and block sprites (2..7) only.
void expect_object_screen(const Screen& screen, bool sprites, const std::string& when) {
  const Screen& caption = object_caption();
  for (int y = 300; y < Screen::kHeight; ++y)
    for (int x = 0; x < Screen::kWidth; ++x)
      ASSERT_EQ(screen.at(x, y), caption.at(x, y)) << when << " at " << x << "," << y;
  std::set<int> colours;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < Screen::kWidth; ++x) colours.insert(screen.at(x, y));
  int ellipse_colours = 0, sprite_colours = 0;
  for (int c : colours) {
    EXPECT_TRUE(c == 0 || (c >= 2 && c <= 7) || c >= 9) << when << ": colour " << c;
    ellipse_colours += c >= 9;
    sprite_colours += c >= 2 && c <= 7;
  }
  EXPECT_GT(ellipse_colours, 0) << when;
  if (sprites)
    EXPECT_GT(sprite_colours, 0) << when;
  else
    EXPECT_EQ(sprite_colours, 0) << when;
}

bool shows_colour(const Screen& screen, uint8_t colour) {
  return std::find(screen.pixels.begin(), screen.pixels.end(), colour) != screen.pixels.end();
}

TEST(EgademoProgram, AWholeRunWithoutAKey) {
  DemoFolder folder;
  // Thirty shots a heart frame apart, and three during the objects.
  std::string script;
  for (int i = 0; i < 30; ++i)
    script += std::to_string(1.0 + (i + 0.5) * kHeartFrame) + " snap heart" + std::to_string(i) +
              ".png\n";
  for (int i = 0; i < 3; ++i)
    script +=
        std::to_string(kObjectsStart + 0.5 + i) + " snap objects" + std::to_string(i) + ".png\n";
  const Outcome r = run_egademo(folder, script);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  std::set<int> steps;
  for (int i = 0; i < 30; ++i) {
    std::string why;
    const int step = heart_step(shot(folder.file("heart" + std::to_string(i) + ".png")), &why);
    EXPECT_GE(step, 0) << "heart shot " << i << ": " << why;
    steps.insert(step);
  }
  EXPECT_EQ(steps.size(), 15u) << "the heart grows through all its steps";
  for (int i = 0; i < 3; ++i)
    expect_object_screen(shot(folder.file("objects" + std::to_string(i) + ".png")), true,
                         "objects " + std::to_string(i));
}

TEST(EgademoProgram, EscapeInEachSequenceSaysByAndEndsWithCode1) {
  for (double at : {1.0, kSurfaceFrameOne, kObjectsStart + 1}) {
    DemoFolder folder;
    const Outcome r = run_egademo(folder, std::to_string(at) + " key Escape\n");
    EXPECT_EQ(r.code, 1) << at;
    EXPECT_EQ(r.out, "By!\r\n") << at;
    EXPECT_EQ(r.err, "") << at;
  }
}

TEST(EgademoProgram, AMissingPictureIsTheLoadersMessage) {
  for (const char* name : {"NEW.PCX", "TIMBER1.PCX"}) {
    DemoFolder folder;
    std::filesystem::remove(folder.file(name));
    const Outcome r = run_egademo(folder, "0.5s key a\n");
    EXPECT_EQ(r.code, 1) << name;
    EXPECT_EQ(r.out, std::string("File not found :") + name + "\r\n");
  }
}

// The library's own line, then one on standard error that says where the build put
// the file and where the program looks for it.
TEST(EgademoProgram, AMissingDriverFileSaysWhereItIsAndWhereItMustBe) {
  DemoFolder folder;
  std::filesystem::remove(folder.file("EGAVGA.BGI"));
  const Outcome r = run_egademo(folder, "");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "BGI error: graphics not initialised (driver file EGAVGA.BGI not found)\r\n");
  const std::string here = std::filesystem::canonical(folder.path()).string();
  EXPECT_EQ(r.err, std::string("EGAVGA.BGI: the build writes it into ") + A000_RUN_DIR +
                       "; this program reads it from its current directory, " + here +
                       " (copy it there, or run the program there)\n");
}

TEST(EgademoProgram, WithoutAMouseDriverOrSpritesTheRunHasNoPointer) {
  struct Case {
    const char* setting;
    bool sprite_file;  // false: PRILIP.SPR is empty, or missing
    bool remove;
  };
  const Case cases[] = {
      {"A000_MOUSE=none", true, false},
      {"A000_MOUSE=dead", true, false},
      {"A000_MOUSE=driver", false, false},
      {"A000_MOUSE=driver", false, true},
  };
  for (const Case& c : cases) {
    DemoFolder folder;
    if (c.remove)
      std::filesystem::remove(folder.file("PRILIP.SPR"));
    else if (!c.sprite_file)
      pcxfile::write_file(folder.file("PRILIP.SPR"), {});
    const std::string what = std::string(c.setting) + (c.sprite_file ? "" : " no sprites");
    // The key ends the heart at once; the surface then runs from about 0.1 s, the
    // objects from about 17.2 s.
    const Outcome r = run_egademo(folder,
                                  "0.1s key a\n"
                                  "1s mouse 40 40\n"
                                  "1.5s snap surface.png\n"
                                  "2s mouse 600 300\n"
                                  "2.5s snap surface2.png\n"
                                  "18s snap objects.png\n",
                                  {c.setting});
    EXPECT_EQ(r.code, 0) << what;
    EXPECT_EQ(r.out, "") << what;
    for (const char* name : {"surface.png", "surface2.png"})
      EXPECT_FALSE(shows_colour(shot(folder.file(name)), egademo_test::kPointerColour))
          << what << ": " << name;
    expect_object_screen(shot(folder.file("objects.png")), c.sprite_file, what);
  }
}

TEST(EgademoProgram, ARunWithASeedRepeatsExactlyAndIsRecorded) {
  DemoFolder folder;
  std::string first;
  for (int run = 0; run < 2; ++run) {
    const Outcome r = run_egademo(folder, "0.1s key F1\n3s mouse 200 100\n",
                                  {"A000_SEED=77", "A000_RECORD=run.gif"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string gif = contents_of(folder.file("run.gif"));
    if (run == 0)
      first = gif;
    else
      EXPECT_TRUE(gif == first) << "the second run recorded other frames";
  }
  int error = 0;
  GifFileType* gif = DGifOpenFileName(folder.file("run.gif").c_str(), &error);
  ASSERT_NE(gif, nullptr) << GifErrorString(error);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  EXPECT_EQ(gif->SWidth, 640);  // the EGA mode as it is, with the shape of its pixels
  EXPECT_EQ(gif->SHeight, 350);
  EXPECT_EQ(gif->AspectByte, 32);
  // At most 50 frames a second are kept; the objects move every frame for 2.9 s.
  EXPECT_GT(gif->ImageCount, 60) << "the objects move every frame";
  DGifCloseFile(gif, &error);
}

// A whole run without a key over the demonstration's own pictures, recorded: a file
// of a size one can send, at the mode's size, whose frames are the screens shown,
// with the colours of each picture loaded.
TEST(EgademoProgram, TheWholeRunRecordsUnder8MegabytesFrameForScreen) {
  DemoFolder folder;
  for (const char* name : {"NEW.PCX", "TIMBER1.PCX", "PRILIP.SPR"})
    std::filesystem::copy_file(std::string(A000_RUN_DIR) + "/" + name, folder.file(name),
                               std::filesystem::copy_options::overwrite_existing);
  std::vector<double> seconds;
  for (double s = 0.2; s < 32; s += 0.9) seconds.push_back(s);
  const std::vector<pc::test::TimedShot> shots = pc::test::shots_near(seconds);
  const Outcome r = run_egademo(folder, pc::test::snap_lines(shots), {"A000_RECORD=whole.gif"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_LE(std::filesystem::file_size(folder.file("whole.gif")), 8'000'000u);
  const pc::test::PlayedGif gif = pc::test::play_gif(folder.file("whole.gif"));
  EXPECT_EQ(gif.width, 640);
  EXPECT_EQ(gif.height, 350);
  EXPECT_GT(gif.total_cs, int(kObjectsStart * 100));
  for (const std::string& m :
       pc::test::recording_mismatches(folder.path(), folder.file("whole.gif"), shots))
    ADD_FAILURE() << m;
  std::set<std::vector<uint8_t>> palettes;
  for (const pc::test::TimedShot& s : shots) {
    const pc::ShownScreen shown = pc::read_snapshot(folder.file(s.file));
    std::vector<uint8_t> colours;
    for (int i = 0; i < 16; ++i)
      colours.insert(colours.end(), {shown.palette[size_t(i)].r, shown.palette[size_t(i)].g,
                                     shown.palette[size_t(i)].b});
    palettes.insert(colours);
  }
  EXPECT_GE(palettes.size(), 2u) << "palettes shown";
}

// The colour a colour number of the test pictures shows on the monitor.
pcxfile::Rgb shown_colour(int i) {
  const pcxfile::Rgb c = egademo_test::demo_palette()[size_t(i)];
  return {pc::widen_dac(c.r >> 2), pc::widen_dac(c.g >> 2), pc::widen_dac(c.b >> 2)};
}

// The pixels of a screenshot of the X display that show one colour.
struct ColourSeen {
  int pixels = 0;
  Rect where;
};
ColourSeen pixels_of(const pcxfile::IndexedImage& shot, pcxfile::Rgb colour) {
  ColourSeen seen;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (shot.palette[shot.at(x, y)] == colour) {
        ++seen.pixels;
        seen.where.add(x, y);
      }
  return seen;
}

TEST(EgademoWindow, TheHeartPulsesThePointerFollowsTheMouseAndEscapeEndsTheRun) {
  if (std::system("command -v Xvfb >/dev/null && command -v xwd >/dev/null && "
                  "command -v xdotool >/dev/null") != 0)
    GTEST_SKIP() << "needs Xvfb, xwd and xdotool";
  DemoFolder folder;
  const std::string shots = folder.file("shots");
  std::filesystem::create_directory(shots);
  const std::string command = "'" A000_SOURCE_DIR "/tests/with-xvfb' '" A000_SOURCE_DIR
                              "/tests/ega/egademo/window_shots.sh' '" A000_BIN_DIR "/egademo' '" +
                              folder.path() + "' '" + shots + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << contents_of(shots + "/stderr.txt");
  EXPECT_EQ(contents_of(shots + "/code.txt"), "1\n");
  EXPECT_EQ(contents_of(shots + "/stdout.txt"), "By!\r\n");

  // The heart's fill colour is nowhere in the picture: its pixel count is its size.
  std::set<int> heart_sizes;
  // Sixteen shots a tenth of a second apart and more: under load the program may
  // show fewer of its frames while they are taken.
  for (int i = 1; i <= 16; ++i)
    heart_sizes.insert(pixels_of(pcxfile::read_png(shots + "/heart_" + std::to_string(i) + ".png"),
                                 shown_colour(4))
                           .pixels);
  EXPECT_GE(heart_sizes.size(), 4u) << "the heart grows and shrinks";

  // Colour 13 is the pointer's alone. Between the two shots the mouse moved by
  // (320, 150) screen pixels, which the window shows stretched to its size.
  int width = 0, height = 0;
  std::istringstream(contents_of(shots + "/window.txt")) >> width >> height;
  ASSERT_GT(width, 0);
  const ColourSeen first = pixels_of(pcxfile::read_png(shots + "/pointer_1.png"), shown_colour(13));
  const ColourSeen second =
      pixels_of(pcxfile::read_png(shots + "/pointer_2.png"), shown_colour(13));
  ASSERT_GT(first.pixels, 0) << "the pointer shows";
  ASSERT_GT(second.pixels, 0) << "the pointer shows";
  EXPECT_NEAR(second.where.x1 - first.where.x1, 320 * width / 640, 3);
  EXPECT_NEAR(second.where.y1 - first.where.y1, 150 * height / 350, 3);
  EXPECT_NEAR(first.pixels, second.pixels, first.pixels / 10) << "the same pointer";
}

}  // namespace
