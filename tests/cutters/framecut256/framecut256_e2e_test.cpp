// framecut256 as a user runs it: in a directory of its own, headless, on sheets
// drawn here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/snapshot.h"
#include "machine/screen.h"
#include "tests/cutters/framecut256/sheets.h"
#include "tests/support/run.h"
#include "tests/support/temp_dir.h"

namespace {

using framecut_test::Bytes;
using framecut_test::Sheet;

using pc::test::Outcome;
using Args = std::vector<std::string>;

struct Framecut256 : ::testing::Test {
  // The program with these arguments and extra settings, in the test's directory;
  // what it wrote to standard output and error together.
  Outcome run(const Args& args, const std::map<std::string, std::string>& env = {}) {
    return pc::test::run(pc::test::built_program("framecut256"), args,
                         {dir.file(""), env, /*merge_err=*/true});
  }
  bool exists(const std::string& name) { return std::filesystem::exists(dir.file(name)); }
  Bytes file(const std::string& name) { return pcx_test::read_file(dir.file(name)); }
  size_t files_in_dir() {
    return size_t(std::distance(std::filesystem::directory_iterator(dir.file("")), {}));
  }

  pc::test::TempDir dir;
};

const char* kUsage =
    "Синтаксис:    framecut filename.PCX file-target\r\n"
    "Например:\r\n"
    "     framecut KLUE.PCX KLUE\r\n";

TEST_F(Framecut256, FewerThanTwoParametersGiveTheUsage) {
  for (const Args& args : {Args{}, Args{"klue.pcx"}}) {
    const Outcome r = run(args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kUsage);
  }
  EXPECT_EQ(files_in_dir(), 0u);
}

TEST_F(Framecut256, CutsEachFrameOfTheRowIntoAFileOfItsOwn) {
  Sheet sheet;
  sheet.frame(0, 11, 9);
  sheet.frame(13, 20, 30);  // one column apart: the next frame
  sheet.frame(22, 40, 4);
  sheet.frame(43, 60, 20);  // two columns apart: not reached
  sheet.write(dir.file("Klue.pcx"));
  const Outcome r = run({"klue.pcx", "spr", "extra"});  // klue.PCX, found by the DOS name rules
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(file("A_spr"), sheet.record(0, 11, 9));
  EXPECT_EQ(file("B_spr"), sheet.record(13, 20, 30));
  EXPECT_EQ(file("C_spr"), sheet.record(22, 40, 4));
  EXPECT_FALSE(exists("D_spr"));
  EXPECT_EQ(files_in_dir(), 4u);
}

// The letter goes on the file name, so the files land in the directory the name names.
TEST_F(Framecut256, ASpriteNameWithADirectoryPutsTheLetterOnTheFileName) {
  Sheet sheet;
  sheet.frame(0, 11, 9);
  sheet.frame(13, 20, 30);
  sheet.write(dir.file("p.pcx"));
  mkdir(dir.file("out").c_str(), 0755);
  for (const char* name : {"out\\klue", "out/klue"}) {
    std::filesystem::remove_all(dir.file("out/A_klue"));
    std::filesystem::remove_all(dir.file("out/B_klue"));
    EXPECT_EQ(run({"p", name}).code, 0) << name;
    EXPECT_EQ(file("out/A_klue"), sheet.record(0, 11, 9)) << name;
    EXPECT_EQ(file("out/B_klue"), sheet.record(13, 20, 30)) << name;
    EXPECT_EQ(files_in_dir(), 2u) << name << ": the picture and out";
  }
}

TEST_F(Framecut256, ThePictureNameGetsThePcxExtension) {
  Sheet sheet;
  sheet.frame(0, 5, 5);
  sheet.write(dir.file("PIC.PCX"));
  for (const char* name : {"PIC.DAT", "PIC"}) {
    std::filesystem::remove(dir.file("A_s"));
    EXPECT_EQ(run({name, "s"}).code, 0) << name;
    EXPECT_EQ(file("A_s"), sheet.record(0, 5, 5)) << name;
  }
}

TEST_F(Framecut256, ATopEdgeOfTwoPixelsGivesAnEmptySprite) {
  Sheet sheet;
  sheet.frame(0, 1, 7);
  sheet.write(dir.file("p.pcx"));
  EXPECT_EQ(run({"p", "s"}).code, 0);
  EXPECT_EQ(file("A_s"), (Bytes{4, 0, 0, 0, 6, 0}));
}

TEST_F(Framecut256, FramesWithNoGapMergeIntoOne) {
  Sheet sheet;
  sheet.frame(0, 10, 8);
  sheet.frame(11, 30, 12);
  sheet.write(dir.file("p.pcx"));
  EXPECT_EQ(run({"p", "s"}).code, 0);
  EXPECT_EQ(file("A_s"), sheet.record(0, 30, 8));
  EXPECT_FALSE(exists("B_s"));
}

TEST_F(Framecut256, AHundredByAHundredInsideGivesTenThousandAndSixBytes) {
  Sheet sheet;
  sheet.frame(0, 101, 101);
  sheet.write(dir.file("p.pcx"));
  EXPECT_EQ(run({"p", "s"}).code, 0);
  const Bytes b = file("A_s");
  ASSERT_EQ(b.size(), 10006u);
  EXPECT_EQ(b[0] | b[1] << 8, 10004);
  EXPECT_EQ(b, sheet.record(0, 101, 101));
}

TEST_F(Framecut256, ARecordTooLargeEndsWithError201AfterTheEarlierFrames) {
  Sheet sheet;
  sheet.frame(0, 5, 5);
  sheet.frame(7, 208, 171);  // 200 x 170 inside
  sheet.write(dir.file("p.pcx"));
  const Outcome r = run({"p", "s"});
  EXPECT_EQ(r.code, 201);
  EXPECT_EQ(r.out, "Runtime error 201 at Init.\r\n");
  EXPECT_EQ(file("A_s"), sheet.record(0, 5, 5));
  EXPECT_FALSE(exists("B_s"));
}

TEST_F(Framecut256, FileErrorsEndWithTheirDosCode) {
  mkdir(dir.file("DIR.PCX").c_str(), 0755);
  Sheet().write(dir.file("RO.PCX"));
  chmod(dir.file("RO.PCX").c_str(), 0444);
  struct Case {
    Args args;
    int code;
    const char* out;
  };
  for (const Case& c : {Case{{"missing", "s"}, 2, "Runtime error 2 at OpenPcx.\r\n"},
                        Case{{"nodir\\pic", "s"}, 3, "Runtime error 3 at OpenPcx.\r\n"},
                        Case{{"dir", "s"}, 5, "Runtime error 5 at OpenPcx.\r\n"},
                        Case{{"ro", "s"}, 5, "Runtime error 5 at OpenPcx.\r\n"}}) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
  }
}

TEST_F(Framecut256, ASpriteFileThatCannotBeCreatedOrWrittenInFull) {
  Sheet sheet;
  sheet.frame(0, 5, 5);
  sheet.write(dir.file("p.pcx"));
  // The sprite name leads into a directory: "sub\\A_full" is a disk with no room
  // left, "no\\A_x" a path that does not exist.
  mkdir(dir.file("sub").c_str(), 0755);
  ASSERT_EQ(symlink("/dev/full", dir.file("sub/A_full").c_str()), 0);
  Outcome r = run({"p", "sub\\full"});
  EXPECT_EQ(r.code, 101);
  EXPECT_EQ(r.out, "Runtime error 101 at WriteFl.\r\n");
  r = run({"p", "no\\x"});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "Runtime error 3 at Init.\r\n");
}

TEST_F(Framecut256, WithoutAVgaNothingIsRead) {
  const Outcome r = run({"missing", "s"}, {{"A000_ADAPTER", "ega"}});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "Ошибка инициализации графики.\r\n");
}

TEST_F(Framecut256, ShowsThePictureInItsColoursWithTheCutPixelsInColour14) {
  Sheet sheet;
  sheet.frame(0, 30, 25);
  sheet.frame(32, 50, 40);
  for (int x = 100; x < 320; ++x) sheet.set(x, 100, uint8_t(x));  // outside any frame
  sheet.write(dir.file("p.pcx"));
  const std::string script = "5 snap marks.png\n";  // while the cutter waits for a key
  pcx_test::write_file(dir.file("script"), Bytes(script.begin(), script.end()));
  ASSERT_EQ(run({"p", "s"}, {{"A000_SCRIPT", "script"}}).code, 0);
  const pc::ShownScreen shot = pc::read_snapshot(dir.file("marks.png"));
  ASSERT_EQ(shot.width, 320);
  ASSERT_EQ(shot.height, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const bool inside =
          (x > 0 && x < 30 && y > 0 && y < 25) || (x > 32 && x < 50 && y > 0 && y < 40);
      const uint8_t want = inside && sheet.at(x, y) != 0 ? 14 : sheet.at(x, y);
      ASSERT_EQ(shot.pixels[size_t(y * 320 + x)], want) << x << "," << y;
    }
  const auto palette = pcx_test::test_palette();
  for (size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(shot.palette[i].r, pc::widen_dac(palette[i * 3] >> 2)) << i;
    EXPECT_EQ(shot.palette[i].g, pc::widen_dac(palette[i * 3 + 1] >> 2)) << i;
    EXPECT_EQ(shot.palette[i].b, pc::widen_dac(palette[i * 3 + 2] >> 2)) << i;
  }
}

TEST_F(Framecut256, StopsAfterTheSpriteWithThePrefixZ) {
  Sheet sheet;
  for (int i = 0; i < 30; ++i) sheet.frame(i * 4, i * 4 + 2, 3);
  sheet.write(dir.file("p.pcx"));
  const Outcome r = run({"p", "s"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "Больше 26 спрайтов: вырезаны только спрайты A..Z.\r\n");
  for (char c = 'A'; c <= 'Z'; ++c) EXPECT_TRUE(exists(std::string(1, c) + "_s")) << c;
  EXPECT_EQ(files_in_dir(), 27u);
}

}  // namespace
