// The cutter's steps and its decoder's checked file operations, run in the test.
#include "cutters/framecut256/framecut256.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "cutters/framecut256/mode13h.h"
#include "cutters/framecut256/pcx256_cutter.h"
#include "tests/cutters/framecut256/sheets.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_machine.h"

namespace {

using framecut256::framecut;

std::string error_line(int code, const char* place) {
  return "Runtime error " + std::to_string(code) + " at " + place + ".\r\n";
}

TEST(FixPicName, ForcesThePcxExtensionAtTheFirstDot) {
  const std::pair<std::string, std::string> cases[] = {
      {"KLUE", "KLUE.PCX"},
      {"KLUE.BMP", "KLUE.PCX"},
      {"klue.pcx", "klue.PCX"},
      {"PIC.DAT", "PIC.PCX"},
      {"a.b.c", "a.PCX"},
      {"GAME.V2\\PIC", "GAME.PCX"},
      {"", ".PCX"},
      {std::string(77, 'n'), std::string(77, 'n') + ".P"},
  };
  for (const auto& [given, want] : cases) {
    std::string name = given;
    framecut256::FixPicName(name);
    EXPECT_EQ(name, want) << given;
  }
}

struct Cutter : ::testing::Test {
  Cutter() { EXPECT_TRUE(framecut256::InitMode13h()); }
  void show(const framecut_test::Sheet& sheet) {
    std::copy(sheet.pixels.begin(), sheet.pixels.end(), t.m.adapter.bytes());
  }
  TestMachine t;
};

TEST_F(Cutter, DetectFindsTheEdgesWhereTheyStopBeingColour15) {
  framecut_test::Sheet sheet;
  sheet.frame(0, 20, 30);
  sheet.frame(22, 23, 5);  // a top edge of two pixels
  sheet.set(25, 0, 15);    // a single pixel: the end of the row
  sheet.set(25, 1, 15);
  show(sheet);
  auto& s = framecut();
  EXPECT_TRUE(framecut256::Detect());
  EXPECT_EQ(s.X2, 20);
  EXPECT_EQ(s.Y2, 30);
  s.X1 = 22;
  EXPECT_TRUE(framecut256::Detect());
  EXPECT_EQ(s.X2, 23);
  EXPECT_EQ(s.Y2, 5);
  s.X1 = 25;
  EXPECT_FALSE(framecut256::Detect());
  s.X1 = 26;
  EXPECT_FALSE(framecut256::Detect());
}

TEST_F(Cutter, DetectStopsAtTheScreensEdges) {
  framecut_test::Sheet sheet;
  sheet.frame(0, 319, 199);
  show(sheet);
  auto& s = framecut();
  EXPECT_TRUE(framecut256::Detect());
  EXPECT_EQ(s.X2, 319);  // not on into row 1, whose first pixel is colour 15 too
  EXPECT_EQ(s.Y2, 199);
  for (int16_t x1 : {320, 321, 400}) {
    s.X1 = x1;
    EXPECT_FALSE(framecut256::Detect()) << x1;
  }
}

TEST_F(Cutter, ALeftEdgeOfOnePixelEndsTheSearch) {
  framecut_test::Sheet sheet;
  for (int x = 0; x < 10; ++x) sheet.set(x, 0, 15);
  show(sheet);
  EXPECT_FALSE(framecut256::Detect());
}

TEST_F(Cutter, FramecutCopiesTheInsideMarksItAndMovesOn) {
  pc::test::TempDir dir;
  struct InDir {  // the sprite file lands in the current directory
    explicit InDir(const std::string& d) { std::filesystem::current_path(d); }
    ~InDir() { std::filesystem::current_path(cwd); }
    std::filesystem::path cwd = std::filesystem::current_path();
  } in_dir(dir.file(""));
  framecut_test::Sheet sheet;
  sheet.frame(0, 9, 6);
  show(sheet);
  auto& s = framecut();
  s.FileName = "A_x";
  ASSERT_TRUE(framecut256::Detect());
  const uint32_t heap = pc::memavail();
  framecut256::Init();
  framecut256::Framecut();
  EXPECT_EQ(pc::memavail(), heap);
  EXPECT_EQ(pcx_test::read_file(dir.file("A_x")), sheet.record(0, 9, 6));
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const bool inside = x > 0 && x < 9 && y > 0 && y < 6;
      const uint8_t want = inside && sheet.at(x, y) != 0 ? 14 : sheet.at(x, y);
      ASSERT_EQ(t.m.adapter.bytes()[y * 320 + x], want) << x << "," << y;
    }
  EXPECT_EQ(s.X1, 11);
  EXPECT_EQ(s.FileName, "B_x");
}

TEST_F(Cutter, ARecordPast32767BytesIsRefusedBeforeItsFileExists) {
  pc::test::TempDir dir;
  auto& s = framecut();
  s.FileName = "A_" + dir.file("big");
  const std::string written = dir.file("A_big");
  struct Case {
    int16_t x2, y2;
    int exit;
  };
  // 181 x 181 + 6 = 32767 fits; one pixel more in each row does not.
  for (const Case& c : {Case{182, 182, -1}, Case{183, 182, 201}, Case{201, 171, 201}}) {
    s.X1 = 0;
    s.X2 = c.x2;
    s.Y2 = c.y2;
    std::remove(written.c_str());
    EXPECT_EQ(exit_code_of([] { framecut256::Init(); }), c.exit) << c.x2 << "x" << c.y2;
    struct stat st;
    EXPECT_EQ(stat(written.c_str(), &st) == 0, c.exit == -1);
    if (c.exit == -1) framecut256::WriteFl();
  }
  EXPECT_NE(t.m.output().find(error_line(201, "Init")), std::string::npos);
}

TEST_F(Cutter, AShortSpriteWriteIsError101) {
  pc::test::TempDir dir;
  ASSERT_EQ(symlink("/dev/full", dir.file("A_full").c_str()), 0);
  auto& s = framecut();
  s.FileName = "A_" + dir.file("full");
  s.X2 = 5;
  s.Y2 = 5;
  framecut256::Init();
  EXPECT_EQ(exit_code_of([] { framecut256::WriteFl(); }), 101);
  EXPECT_EQ(t.m.output(), error_line(101, "WriteFl"));
}

// The decoder of the cutter checks every file operation.
TEST_F(Cutter, FileErrorsOfTheDecoderEndTheProgramWithTheirDosCode) {
  pc::test::TempDir dir;
  framecut_test::Sheet().write(dir.file("ro.pcx"));
  chmod(dir.file("ro.pcx").c_str(), 0444);
  mkdir(dir.file("dir.pcx").c_str(), 0755);
  const std::pair<std::string, int> cases[] = {
      {dir.file("missing.pcx"), 2},
      {dir.file("nodir/pic.pcx"), 3},
      {dir.file("dir.pcx"), 5},
      {dir.file("ro.pcx"), 5},
  };
  for (const auto& [path, code] : cases) {
    {
      TestMachine fresh;
      ASSERT_TRUE(framecut256::InitMode13h());
      EXPECT_EQ(exit_code_of([&] { framecut256::LoadPcx256(path); }), code) << path;
      EXPECT_EQ(fresh.m.output(), error_line(code, "OpenPcx")) << path;
      EXPECT_EQ(fresh.m.adapter.mode, pc::VideoMode::Vga) << "the screen stays in mode 13h";
    }
    TestMachine fresh;
    EXPECT_EQ(exit_code_of([&] { framecut256::LoadPalette256(path); }), code) << path;
    EXPECT_EQ(fresh.m.output(), error_line(code, "LoadPalette256")) << path;
  }
}

TEST(CutterDecoder, TheBufferTakes10000BytesAndAHeapWithoutThemIsError203) {
  pc::test::TempDir dir;
  framecut_test::Sheet sheet;
  sheet.frame(0, 5, 5);
  sheet.write(dir.file("pic.pcx"));
  for (uint32_t heap : {10000u, 9992u}) {
    pc::MachineConfig s;
    s.heap_bytes = heap;
    TestMachine t(s);
    ASSERT_TRUE(framecut256::InitMode13h());
    EXPECT_EQ(exit_code_of([&] { framecut256::LoadPcx256(dir.file("pic.pcx")); }),
              heap < 10000 ? 203 : -1);
    EXPECT_EQ(t.m.output(), heap < 10000 ? error_line(203, "OpenPcx") : "");
    EXPECT_EQ(t.m.adapter.bytes()[0], heap < 10000 ? 0 : 15);
  }
}

}  // namespace
