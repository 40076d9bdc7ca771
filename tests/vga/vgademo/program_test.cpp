// vgademo as a user runs it: the program in a folder of test pictures and sprites,
// headless, driven by an input script, checked by its exit code, its output and
// snapshots of the screen.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "host/snapshot.h"
#include "machine/cp866.h"
#include "tests/support/recording_check.h"
#include "tests/support/run.h"
#include "tests/vga/vgademo/demo_files.h"
#include "tools/pcxfile/png_io.h"

namespace {

using demo_test::DemoFolder;

using pc::test::contents_of;
using Result = pc::test::Outcome;

// Runs vgademo in the folder with the script and the settings given (NAME=value),
// every other A000_ setting at its default.
Result run_vgademo(const DemoFolder& folder, const std::string& script,
                   const std::vector<std::string>& settings = {}) {
  std::ofstream(folder.file("script.txt")) << script;
  pc::test::RunOptions options{folder.path(), {{"A000_SCRIPT", "script.txt"}}};
  for (const std::string& s : settings) {
    const size_t eq = s.find('=');
    options.env[s.substr(0, eq)] = s.substr(eq + 1);
  }
  return pc::test::run(pc::test::built_program("vgademo"), {}, options);
}

struct Shot {
  explicit Shot(const std::string& path) : s(pc::read_snapshot(path)) {}
  uint8_t at(int x, int y) const { return s.pixels[size_t(y) * 320 + size_t(x)]; }
  pc::ShownScreen s;
};

// The palette the DAC shows for the test pictures at full brightness.
pc::Rgb8 shown_colour(int i) {
  const pcxfile::Rgb c = demo_test::colour_of(i);
  return {pc::widen_dac(c.r >> 2), pc::widen_dac(c.g >> 2), pc::widen_dac(c.b >> 2)};
}

bool full_palette(const Shot& shot) {
  for (int i = 0; i < 256; ++i)
    if (shot.s.palette[size_t(i)] != shown_colour(i)) return false;
  return true;
}

// Text drawn by the video BIOS in mode 13h from character cell (column, row), 0-based:
// every pixel of each cell is the colour where the glyph is set and 0 elsewhere.
// Returns the first pixel that differs, as "x,y", or "" when all match. Pixels of
// the colours in `over` (lines drawn across the text) are let through.
std::string text_mismatch(const Shot& shot, std::string_view cp866_text, int column, int row,
                          uint8_t colour, const std::set<int>& over = {}) {
  for (size_t i = 0; i < cp866_text.size(); ++i) {
    const auto& glyph = pc::font8x8[uint8_t(cp866_text[i])];
    for (int gy = 0; gy < 8; ++gy)
      for (int gx = 0; gx < 8; ++gx) {
        const int x = (column + int(i)) * 8 + gx, y = row * 8 + gy;
        const uint8_t want = glyph[size_t(gy)] & (0x80 >> gx) ? colour : 0;
        if (shot.at(x, y) != want && !over.count(shot.at(x, y)))
          return std::to_string(x) + "," + std::to_string(y);
      }
  }
  return "";
}

constexpr std::string_view kTitle = pc::cp866<"Пакет поддерживает 256 цветов.">();
constexpr std::array<std::string_view, 5> kCaptions = {
    pc::cp866<"  * Работа с PCX-файлами">(), pc::cp866<"  * Спрайты и спрайтовая мышка">(),
    pc::cp866<"  * Графические примитивы">(), pc::cp866<"  * Средства для  мультипликации">(),
    pc::cp866<"  * Работа  с  ZIP-файлами">()};

const std::set<int> kLineColours = [] {
  std::set<int> c;
  for (int i = demo_test::kFirstLineColour; i <= demo_test::kLastLineColour; ++i) c.insert(i);
  return c;
}();

bool in_title(int x, int y) {
  return y >= 192 && x >= 32 && x < 32 + 8 * int(kTitle.size());
}
bool in_caption(int x, int y, size_t shown) {
  const int row = y / 8 - 1;
  return row >= 0 && size_t(row) < shown && x < 8 * int(kCaptions[size_t(row)].size());
}

// The pointer's top-left pixel stands at the mouse position (the hot spot is 0, 0).
bool in_pointer(int x, int y, int px, int py) {
  return x >= px && x < px + demo_test::kPointerWidth && y >= py &&
         y < py + demo_test::kPointerHeight;
}

// The second sequence's screen: the picture, `captions` captions and the pointer at (px, py).
void expect_pointer_screen(const Shot& shot, size_t captions, int px, int py,
                           const std::string& when) {
  for (size_t i = 0; i < captions; ++i)
    EXPECT_EQ(text_mismatch(shot, kCaptions[i], 0, int(i) + 1, demo_test::kCaptionColour), "")
        << when << ": caption " << i + 1;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      if (in_caption(x, y, captions)) continue;
      uint8_t want = demo_test::iloveu_at(x, y);
      if (in_pointer(x, y, px, py) && demo_test::pointer_at(x - px, y - py) != 0)
        want = demo_test::pointer_at(x - px, y - py);
      ASSERT_EQ(shot.at(x, y), want) << when << " at " << x << "," << y;
    }
}

TEST(VgademoProgram, AWholeRunWithoutAKey) {
  DemoFolder folder;
  // The lines run from about 3.5 s to 6.8 s; the second sequence shows from about
  // 10.3 s, with its captions at about 13.1, 15.8, 18.6, 21.3 and 26.8 s.
  const Result r = run_vgademo(folder,
                               "2s snap fade.png\n"
                               "4s snap lines1.png\n"
                               "5s snap lines2.png\n"
                               "6s snap lines3.png\n"
                               "12s mouse 100 80\n"
                               "12.5s snap pointer1.png\n"
                               "14s mouse 250 150\n"
                               "14.5s snap pointer2.png\n"
                               "30s snap pointer3.png\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "0\r\n");
  EXPECT_EQ(r.err, "");

  const Shot fade(folder.file("fade.png"));
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_EQ(fade.at(x, y), demo_test::madgam_at(x, y));
  EXPECT_FALSE(full_palette(fade)) << "half way through the fade-in";
  EXPECT_NE(fade.s.palette[5], (pc::Rgb8{0, 0, 0}));

  std::vector<std::vector<uint8_t>> frames;
  for (const char* name : {"lines1.png", "lines2.png", "lines3.png"}) {
    const Shot shot(folder.file(name));
    frames.push_back(shot.s.pixels);
    EXPECT_TRUE(full_palette(shot)) << name;
    EXPECT_EQ(text_mismatch(shot, kTitle, 4, 24, demo_test::kTitleColour, kLineColours), "")
        << name;
    std::set<int> line_colours;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const uint8_t c = shot.at(x, y);
        if (c >= demo_test::kFirstLineColour && c <= demo_test::kLastLineColour) {
          line_colours.insert(c);
        } else if (!in_title(x, y)) {
          ASSERT_EQ(c, demo_test::madgam_at(x, y)) << name << " at " << x << "," << y;
        }
      }
    EXPECT_EQ(line_colours.size(), 20u) << name;
  }
  EXPECT_NE(frames[0], frames[1]);
  EXPECT_NE(frames[1], frames[2]);

  const Shot pointer1(folder.file("pointer1.png"));
  EXPECT_TRUE(full_palette(pointer1));
  expect_pointer_screen(pointer1, 0, 100, 80, "12.5 s");
  expect_pointer_screen(Shot(folder.file("pointer2.png")), 1, 250, 150, "14.5 s");
  expect_pointer_screen(Shot(folder.file("pointer3.png")), 5, 250, 150, "30 s");
}

TEST(VgademoProgram, AnExtendedKeyEndsBothSequencesAndTheRecordingIsAnAnimatedGif) {
  DemoFolder folder;
  const Result r = run_vgademo(folder, "1s key F1\n", {"A000_RECORD=run.gif"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "0\r\n");
  int error = 0;
  GifFileType* gif = DGifOpenFileName(folder.file("run.gif").c_str(), &error);
  ASSERT_NE(gif, nullptr) << GifErrorString(error);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  EXPECT_EQ(gif->SWidth, 320);  // mode 13h as it is, with the shape of its pixels
  EXPECT_EQ(gif->SHeight, 200);
  EXPECT_EQ(gif->AspectByte, 38);
  // Two fades in each sequence change the colours on every tick: far more than a
  // few frames, each with a delay.
  EXPECT_GT(gif->ImageCount, 100);
  int delays = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK && gcb.DelayTime > 0) ++delays;
  }
  EXPECT_GT(delays, 100);
  DGifCloseFile(gif, &error);
}

// A path from a setting that cannot be used is refused with the variable that gave
// it, as a bad value of any setting is; so is a file name of the wrong kind.
TEST(VgademoProgram, UnusablePathsNameTheirVariable) {
  DemoFolder folder;
  struct Case {
    std::string script, setting, says;
  };
  const Case cases[] = {
      {"", "A000_SCRIPT=/nonexistent/s.txt",
       "A000_SCRIPT=/nonexistent/s.txt: cannot read: No such file or directory\n"},
      {"", "A000_RECORD=/nonexistent/r.gif",
       "A000_RECORD=/nonexistent/r.gif: cannot create: No such file or directory\n"},
      {"", "A000_RECORD=rec.png",
       "A000_RECORD=rec.png: not a valid value; it takes the path of a GIF file to write, "
       "NAME.gif\n"},
      {"1 snap shot.gif\n", "",
       "A000_SCRIPT=script.txt:1: snap: \"shot.gif\" does not end in .png (a snapshot is a "
       "PNG)\n"},
  };
  for (const Case& c : cases) {
    const Result r = run_vgademo(folder, c.script, {c.setting});
    EXPECT_EQ(r.code, 2) << c.setting;
    EXPECT_EQ(r.err, c.says);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(folder.file("rec.png")));
}

// A whole run without a key over the demonstration's own pictures, recorded: a file
// of a size one can send, as long as the run, whose frames are the screens shown,
// fades included (the first sequence fades in and out in its first 10 s, the second
// fades out at its end).
TEST(VgademoProgram, TheWholeRunRecordsUnder8MegabytesFrameForScreen) {
  DemoFolder folder;
  for (const char* name : {"MADGAM.PCX", "ILOVEU.PCX", "MOUSE256.SPR"})
    std::filesystem::copy_file(std::string(A000_RUN_DIR) + "/" + name, folder.file(name),
                               std::filesystem::copy_options::overwrite_existing);
  std::vector<double> seconds;
  for (double s = 0.3; s < 41; s += 1.3) seconds.push_back(s);
  const std::vector<pc::test::TimedShot> shots = pc::test::shots_near(seconds);
  const Result r = run_vgademo(folder, pc::test::snap_lines(shots), {"A000_RECORD=whole.gif"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_LE(std::filesystem::file_size(folder.file("whole.gif")), 8'000'000u);
  const pc::test::PlayedGif gif = pc::test::play_gif(folder.file("whole.gif"));
  EXPECT_EQ(gif.width, 320);
  EXPECT_EQ(gif.height, 200);
  // The run lasts about 41 s, and so does the recording.
  EXPECT_GT(gif.total_cs, 4000);
  EXPECT_GT(gif.frames, 200);
  for (const std::string& m :
       pc::test::recording_mismatches(folder.path(), folder.file("whole.gif"), shots))
    ADD_FAILURE() << m;
  // The pictures' brightest colours are white: in a fade, the brightest is grey.
  int in_fades = 0;
  for (const pc::test::TimedShot& s : shots) {
    const Shot shot(folder.file(s.file));
    int brightest = 0;
    for (const pc::Rgb8 c : shot.s.palette) brightest = std::max({brightest, +c.r, +c.g, +c.b});
    if (brightest > 0 && brightest < 255) ++in_fades;
  }
  EXPECT_GE(in_fades, 6) << "snapshots in the middle of a fade";
}

TEST(VgademoProgram, HeadlessRunsRepeatExactly) {
  // The same script gives the same frames: virtual time owes nothing to the host.
  DemoFolder folder;
  const std::string script = "0.5s key a\n3s mouse 100 80\n4s mouse 300 190\n5s key F1\n";
  std::string first;
  for (int run = 0; run < 2; ++run) {
    const Result r = run_vgademo(folder, script, {"A000_RECORD=repeat.gif"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string gif = contents_of(folder.file("repeat.gif"));
    ASSERT_GT(gif.size(), 1000u);
    if (run == 0)
      first = gif;
    else
      EXPECT_TRUE(gif == first) << "the second run recorded other frames";
  }
}

TEST(VgademoProgram, EscapeInEitherSequenceSaysByAndEndsWithCode1) {
  for (const char* script : {"1s key Escape\n", "1s key a\n12s key Escape\n"}) {
    DemoFolder folder;
    const Result r = run_vgademo(folder, script);
    EXPECT_EQ(r.code, 1) << script;
    EXPECT_EQ(r.out, "By!\r\n") << script;
  }
}

TEST(VgademoProgram, WithoutAVgaEndsAtOnceWithoutOutput) {
  DemoFolder folder;
  const Result r = run_vgademo(folder, "", {"A000_ADAPTER=ega"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST(VgademoProgram, WithoutAMouseDriverTheSecondSequenceHasNoPointer) {
  for (const char* mouse : {"none", "iret", "dead"}) {
    DemoFolder folder;
    // The first key ends the lines after one frame; the second sequence shows from
    // about 7.1 s and writes its first caption at about 9.8 s.
    const Result r =
        run_vgademo(folder, "1s key a\n8s mouse 100 80\n8.5s snap nopointer.png\n9s key Escape\n",
                    {std::string("A000_MOUSE=") + mouse});
    EXPECT_EQ(r.code, 1) << mouse;
    EXPECT_EQ(r.out, "By!\r\n") << mouse;
    const Shot shot(folder.file("nopointer.png"));
    EXPECT_TRUE(full_palette(shot)) << mouse;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        ASSERT_EQ(shot.at(x, y), demo_test::iloveu_at(x, y)) << mouse << " " << x << "," << y;
  }
}

TEST(VgademoProgram, TooSmallAHeapForTheSecondBufferIsTheMemoryMessage) {
  DemoFolder folder;
  // The first 64000-byte block leaves 36000 bytes free; the second is short of 28000.
  const Result r = run_vgademo(folder, "", {"A000_HEAP=100000"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "Not enough memory :28000 Byte\r\n");
}

TEST(VgademoProgram, MissingAndDamagedFilesAreNamed) {
  struct Case {
    const char* file;
    std::optional<std::vector<uint8_t>> contents;  // none: the file is removed
    const char* message;
  };
  std::vector<uint8_t> cut = demo_test::pointer_file();
  cut.resize(cut.size() - 1);
  const Case cases[] = {
      {"MOUSE256.SPR", std::nullopt, "File not found MOUSE256.SPR\r\n"},
      {"MOUSE256.SPR", cut, "Reading error in MOUSE256.SPR\r\n"},
      {"MADGAM.PCX", std::nullopt, "File not found MADGAM.PCX\r\n"},
      {"ILOVEU.PCX", std::nullopt, "File not found ILOVEU.PCX\r\n"},
  };
  for (const Case& c : cases) {
    DemoFolder folder;
    if (c.contents)
      pcxfile::write_file(folder.file(c.file), *c.contents);
    else
      std::filesystem::remove(folder.file(c.file));
    const Result r = run_vgademo(folder, "1s key a\n");
    EXPECT_EQ(r.code, 1) << c.message;
    EXPECT_EQ(r.out, c.message);
  }
}

TEST(VgademoWindow, TheLinesShowOverThePicture) {
  if (std::system("command -v Xvfb >/dev/null && command -v xwd >/dev/null") != 0)
    GTEST_SKIP() << "needs Xvfb and xwd";
  DemoFolder folder;
  const std::string shots = folder.file("shots");
  std::filesystem::create_directory(shots);
  const std::string command = "'" A000_SOURCE_DIR "/tests/with-xvfb' '" A000_SOURCE_DIR
                              "/tests/vga/vgademo/window_shots.sh' '" A000_BIN_DIR "/vgademo' '" +
                              folder.path() + "' '" + shots + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << contents_of(shots + "/stderr.txt");
  // The shot with the most line colours: every line and every band of the picture
  // must show in it, and the title.
  const auto key = [](uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r << 16 | g << 8 | b); };
  const auto shown = [&](int i) {
    const pc::Rgb8 c = shown_colour(i);
    return key(c.r, c.g, c.b);
  };
  size_t best_lines = 0;
  std::set<uint32_t> best;
  for (int i = 1; i <= 20; ++i) {
    const pcxfile::IndexedImage image =
        pcxfile::read_png(shots + "/shot_" + std::to_string(i) + ".png");
    std::set<uint32_t> colours;
    for (const pcxfile::Rgb& c : image.palette) colours.insert(key(c.r, c.g, c.b));
    size_t lines = 0;
    for (int c = demo_test::kFirstLineColour; c <= demo_test::kLastLineColour; ++c)
      lines += colours.count(shown(c));
    if (lines > best_lines) {
      best_lines = lines;
      best = colours;
    }
  }
  EXPECT_EQ(best_lines, 20u);
  for (int band = 1; band <= 15; ++band) EXPECT_EQ(best.count(shown(band)), 1u) << band;
  EXPECT_EQ(best.count(shown(demo_test::kTitleColour)), 1u);
}

}  // namespace
