// framecut16 from end to end: the built program on sheets the tests draw, run
// headless in a directory of its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/snapshot.h"
#include "machine/cp866.h"
#include "sheet.h"
#include "tests/support/run.h"
#include "tests/support/temp_dir.h"

namespace framecut16::test {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = pc::test::built_program("framecut16");

// A small generator of sprite contents that every run repeats.
struct Lcg {
  uint32_t state;
  uint8_t next(int n) {
    // Unsigned arithmetic wraps at 2^32, which is the generator's modulus. The result is taken
    // from bit 16 up because the low bits of such a generator repeat soonest. From state 1 the new
    // state is 1103527590, its upper half 16838, and next(3) gives 2. n must not be 0.
    state = state * 1103515245u + 12345u;
    return uint8_t((state >> 16) % uint32_t(n));
  }
};

// Fills the inside of frame (x1, x2, y2): image pixels of any colour, and a mask
// picture that is 15 (transparent where the image is 0) or some other colour.
void fill_sprite(Picture& pic, int x1, int x2, int y2, uint32_t seed) {
  Lcg rng{seed};
  // h is the row that divides image from mask. With y2 = 20 it is 10, the image takes rows 1 to 9
  // and the mask rows 11 to 19; with y2 = 21 it is still 10, and row 20 is left alone.
  const int h = y2 / 2;
  for (int y = 1; y < h; ++y)
    for (int x = x1 + 1; x < x2; ++x) {
      // A third of the pixels are forced to 0, since only colour 0 can be transparent and a plain
      // draw from 16 would seldom give it.
      pic.at(x, y) = rng.next(3) == 0 ? 0 : rng.next(16);
      // next(15) ends at 14, so the second branch never yields the transparent 15 by chance.
      pic.at(x, h + y) = rng.next(2) ? 15 : rng.next(15);
    }
}

// Gives each test a directory of its own, which is also the program's current directory. Tests put
// a sheet there, run the program in it through cut() or run(), and judge the exit code, the output
// and the files left behind.
class Framecut16 : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program looks for the driver in its current directory, so without this copy it would
    // stop before it reads a sheet.
    fs::copy_file(fs::path(A000_RUN_DIR) / "EGAVGA.BGI", dir_.file("EGAVGA.BGI"));
  }

  // Writes the picture over any earlier sheet.pcx and runs the program on it. With the default
  // arguments the first sprite lands in A_T.SPR, the second in B_T.SPR.
  pc::test::Outcome cut(const Picture& pic,
                        const std::vector<std::string>& args = {"sheet.pcx", "T.SPR"},
                        const std::map<std::string, std::string>& env = {}) {
    write_file(dir_.file("sheet.pcx"), encode_pcx16(pic));
    return run(args, env);
  }
  pc::test::Outcome run(const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env = {}) {
    return pc::test::run(kProgram, args, {dir_.file(""), env});
  }
  std::vector<uint8_t> file(const std::string& name) { return read_file(dir_.file(name)); }
  bool exists(const std::string& name) { return fs::exists(dir_.file(name)); }
  // The sprite files in the directory, by name.
  std::vector<std::string> sprite_files() {
    std::vector<std::string> names;
    // A sprite file is known by an underscore as its second character, as in A_T.SPR; sheet.pcx
    // and EGAVGA.BGI do not match. Indexing a one-character name at 1 is defined and gives the
    // terminator.
    for (const auto& e : fs::directory_iterator(dir_.file("")))
      if (e.path().filename().string()[1] == '_') names.push_back(e.path().filename().string());
    // Directory iteration has no set order, and the tests compare the list as a whole.
    std::sort(names.begin(), names.end());
    return names;
  }

  pc::test::TempDir dir_;
};

// ---- the command line ----

TEST_F(Framecut16, UsageMessagesByteForByte) {
  struct Case {
    std::vector<std::string> args;
    std::string_view cp866_text;
    const char* utf8_text;
  };
  const std::vector<Case> cases{
      {{}, pc::cp866<"Нет аргументов \n\r">(), "Нет аргументов \n\r"},
      {{"sheet.pcx"}, pc::cp866<"Нет имени спрайта \n\r">(), "Нет имени спрайта \n\r"},
  };
  for (const Case& c : cases) {
    // The variable asks for the raw CP866 bytes; the run without it must give the same message in
    // UTF-8.
    const pc::test::Outcome raw = run(c.args, {{"A000_CONSOLE", "cp866"}});
    EXPECT_EQ(raw.code, 1);
    EXPECT_EQ(raw.out, c.cp866_text);
    const pc::test::Outcome utf8 = run(c.args);
    EXPECT_EQ(utf8.code, 1);
    EXPECT_EQ(utf8.out, c.utf8_text);
  }
  EXPECT_TRUE(sprite_files().empty());
}

TEST_F(Framecut16, SpriteNameOfAtMost47Characters) {
  Picture pic;
  pic.frame(0, 17, 20);
  // 48 and 47 lie on either side of the limit, which counts the name as given, without the letter
  // and underscore put before it.
  const pc::test::Outcome refused = cut(pic, {"sheet.pcx", std::string(48, 'n')});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.out, "Sprite name longer than 47 characters \n");
  EXPECT_TRUE(sprite_files().empty());
  const pc::test::Outcome taken = cut(pic, {"sheet.pcx", std::string(47, 'n')});
  EXPECT_EQ(taken.code, 0);
  EXPECT_EQ(file("A_" + std::string(47, 'n')).size(), 94u);
}

// ---- records ----

TEST_F(Framecut16, TheExampleFrameGivesA94ByteRecord) {
  Picture pic;
  // Columns 1 to 16 lie inside, which makes two groups of eight pixels, over nine rows. A group
  // takes five bytes, one of mask and four of planes, so the record has 2 * 9 * 5 = 90 bytes after
  // a header of 4.
  pic.frame(0, 17, 20);
  fill_sprite(pic, 0, 17, 20, 1);
  const pc::test::Outcome r = cut(pic);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  const std::vector<uint8_t> bytes = file("A_T.SPR");
  ASSERT_EQ(bytes.size(), 94u);
  // The header is the whole length, low byte first, then the groups in a row and the number of
  // rows.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4),
            (std::vector<uint8_t>{94, 0, 2, 9}));
  EXPECT_EQ(compare_with_picture(read_sprite(bytes), pic, 0, 17, 20), "");
  EXPECT_EQ(sprite_files(), std::vector<std::string>{"A_T.SPR"});
}

TEST_F(Framecut16, ATenPixelInsideLeavesSixPixelsOfTheSecondGroupEmpty) {
  Picture pic;
  pic.frame(0, 11, 20);
  for (int y = 1; y < 10; ++y)
    for (int x = 1; x <= 10; ++x) pic.at(x, y) = 5, pic.at(x, 10 + y) = 0;
  ASSERT_EQ(cut(pic).code, 0);
  const std::vector<uint8_t> bytes = file("A_T.SPR");
  ASSERT_EQ(bytes.size(), 5u * 2 * 9 + 4);
  EXPECT_EQ(bytes[2], 2);
  for (int row = 0; row < 9; ++row) {
    const uint8_t* g = &bytes[size_t(4 + row * 10)];
    // Colour 5 is binary 0101, so planes 0 and 2 are set and 1 and 3 are clear. The first group is
    // full; in the second only columns 9 and 10 belong to the frame, and they take its top two
    // bits, 0xC0.
    EXPECT_EQ(std::vector<uint8_t>(g, g + 10),
              (std::vector<uint8_t>{0xFF, 0xFF, 0, 0xFF, 0, 0xC0, 0xC0, 0, 0xC0, 0}))
        << row;
  }
}

TEST_F(Framecut16, AnOddBottomRowLeavesTwoRowsUnread) {
  Picture pic;
  pic.frame(0, 17, 21);
  fill_sprite(pic, 0, 17, 21, 2);
  // A known colour other than 14, so that a mark wrongly put on this row would show in the
  // snapshot.
  for (int x = 1; x < 17; ++x) pic.at(x, 20) = 3;  // just above the bottom edge
  // The temporary stream is closed at the end of the statement, so the script is complete on disk
  // before the program starts.
  std::ofstream(dir_.file("snap.txt")) << "30s snap marks.png\n";
  ASSERT_EQ(cut(pic, {"sheet.pcx", "T.SPR"}, {{"A000_SCRIPT", dir_.file("snap.txt")}}).code, 0);
  const Sprite s = read_sprite(file("A_T.SPR"));
  EXPECT_EQ(s.m, 9);
  EXPECT_EQ(compare_with_picture(s, pic, 0, 17, 21), "");
  const pc::ShownScreen shot = pc::read_snapshot(dir_.file("marks.png"));
  for (int x = 1; x < 17; ++x) {
    EXPECT_EQ(shot.pixels[size_t(20 * 640 + x)], 3) << x;   // row 20 not read, not marked
    EXPECT_EQ(shot.pixels[size_t(10 * 640 + x)], 15) << x;  // the dividing row neither
  }
}

TEST_F(Framecut16, ATwoPixelTopEdgeGivesAnEmptyRecord) {
  Picture pic;
  // Edges at columns 0 and 1 have nothing between them: no groups, nine rows, and a record that is
  // only its four-byte header.
  pic.frame(0, 1, 20);
  ASSERT_EQ(cut(pic).code, 0);
  EXPECT_EQ(file("A_T.SPR"), (std::vector<uint8_t>{4, 0, 0, 9}));
}

TEST_F(Framecut16, Colour9SetsPlanes0And3) {
  Picture pic;
  pic.frame(0, 17, 20);
  // 9 is binary 1001. The pixel is the first one inside the frame, so it is bit 7 of each byte in
  // the first group, and the checks below mask out its seven neighbours.
  pic.at(1, 1) = 9;
  pic.at(1, 11) = 15;  // drawn whatever the mask says
  ASSERT_EQ(cut(pic).code, 0);
  const std::vector<uint8_t> bytes = file("A_T.SPR");
  EXPECT_EQ(bytes[4] & 0x80, 0x80);  // mask
  EXPECT_EQ(bytes[5] & 0x80, 0x80);  // plane 0
  EXPECT_EQ(bytes[6] & 0x80, 0);     // plane 1
  EXPECT_EQ(bytes[7] & 0x80, 0);     // plane 2
  EXPECT_EQ(bytes[8] & 0x80, 0x80);  // plane 3
}

// Colour 0 over 15 is transparent and stays; 0 over 7 and every other drawn pixel
// turn 14 in both halves while the program waits for its key.
TEST_F(Framecut16, TransparencyAndTheMarksOnTheScreen) {
  Picture pic;
  pic.frame(0, 17, 20);
  fill_sprite(pic, 0, 17, 20, 3);
  pic.at(1, 1) = 0, pic.at(1, 11) = 15;
  pic.at(2, 1) = 0, pic.at(2, 11) = 7;
  std::ofstream(dir_.file("snap.txt")) << "30s snap marks.png\n";
  ASSERT_EQ(cut(pic, {"sheet.pcx", "T.SPR"}, {{"A000_SCRIPT", dir_.file("snap.txt")}}).code, 0);
  const Sprite s = read_sprite(file("A_T.SPR"));
  // Sprite coordinates start inside the frame: (0, 0) here is (1, 1) in the picture.
  EXPECT_FALSE(s.is_drawn(0, 0));
  EXPECT_TRUE(s.is_drawn(1, 0));
  EXPECT_EQ(s.colour_at(1, 0), 0);
  EXPECT_EQ(compare_with_picture(s, pic, 0, 17, 20), "");
  const pc::ShownScreen shot = pc::read_snapshot(dir_.file("marks.png"));
  ASSERT_EQ(shot.width, 640);
  auto shown = [&](int x, int y) { return shot.pixels[size_t(y * 640 + x)]; };
  int marks = 0;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool image = x >= 1 && x <= 16 && y >= 1 && y <= 9;
      const bool mask = x >= 1 && x <= 16 && y >= 11 && y <= 19;
      // Both halves are judged by the same pair of pixels. Screen pixel (5, 13) lies in the mask,
      // so iy is 3 and the test looks at (5, 3) and (5, 13).
      const int iy = mask ? y - 10 : y;
      // The test for image or mask has to come first: it keeps iy + 10 from being used for rows
      // near the bottom, where it would run past row 349.
      const bool drawn = (image || mask) && !(pic.at(x, iy) == 0 && pic.at(x, iy + 10) == 15);
      ASSERT_EQ(shown(x, y), drawn ? 14 : pic.at(x, y)) << x << "," << y;
      marks += drawn;
    }
  // The two halves hold 288 pixels. Without this check the loop would also pass on a screen where
  // next to nothing was marked.
  EXPECT_GT(marks, 100);
  // Colour 14 shows yellow under the picture's palette.
  EXPECT_EQ(shot.palette[14], (pc::Rgb8{255, 255, 85}));
}

// No frame at the top-left corner: no sprite files, and the picture still waits for
// its key (the snapshot at 30 s is taken only while the program waits).
TEST_F(Framecut16, NoFrameAtTheCornerGivesNoSpriteFiles) {
  struct Case {
    const char* what;
    std::function<void(Picture&)> draw;
  };
  const std::vector<Case> cases{
      {"empty picture", [](Picture&) {}},
      {"frame one column off the corner", [](Picture& p) { p.frame(1, 17, 20); }},
      {"a single pixel of 15 at the corner", [](Picture& p) { p.at(0, 0) = 15; }},
  };
  for (const Case& c : cases) {
    // A snapshot from the case before would satisfy the last check even if this run never waited.
    fs::remove(dir_.file("waited.png"));
    Picture pic;
    c.draw(pic);
    std::ofstream(dir_.file("snap.txt")) << "30s snap waited.png\n";
    const pc::test::Outcome r =
        cut(pic, {"sheet.pcx", "T.SPR"}, {{"A000_SCRIPT", dir_.file("snap.txt")}});
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_TRUE(sprite_files().empty()) << c.what;
    EXPECT_TRUE(exists("waited.png")) << c.what;
  }
}

// ---- frames side by side ----

TEST_F(Framecut16, FramesMergeWithoutAGapAndEndTheSearchAfterTwoColumns) {
  struct Case {
    int second_x1;
    std::vector<std::string> files;
  };
  // The first frame ends at column 17. A second at 18 continues its top edge, so both are cut as
  // one; at 19 a single blank column parts them; at 20 two blank columns end the search and the
  // second is not found.
  for (const Case& c :
       {Case{18, {"A_T.SPR"}}, Case{19, {"A_T.SPR", "B_T.SPR"}}, Case{20, {"A_T.SPR"}}}) {
    // Sprites of the case before would otherwise be counted with those of this run.
    for (const auto& f : sprite_files()) fs::remove(dir_.file(f));
    Picture pic;
    pic.frame(0, 17, 20);
    pic.frame(c.second_x1, 40, 24);
    fill_sprite(pic, 0, 17, 20, 4);
    fill_sprite(pic, c.second_x1, 40, 24, 5);
    ASSERT_EQ(cut(pic).code, 0);
    EXPECT_EQ(sprite_files(), c.files) << c.second_x1;
    const Sprite a = read_sprite(file("A_T.SPR"));
    if (c.second_x1 == 18) {
      // The merged frame takes its height from the left edge at column 0, so the bottom row is 20
      // and not the 24 of the second frame.
      EXPECT_EQ(compare_with_picture(a, pic, 0, 40, 20), "");  // one frame out to column 40
    } else {
      EXPECT_EQ(compare_with_picture(a, pic, 0, 17, 20), "");
    }
    if (c.files.size() == 2) {
      EXPECT_EQ(compare_with_picture(read_sprite(file("B_T.SPR")), pic, 19, 40, 24), "");
    }
  }
}

TEST_F(Framecut16, ASpriteNameWithADirectoryPutsTheLetterOnTheFileName) {
  Picture pic;
  pic.frame(0, 17, 20);
  pic.frame(19, 40, 24);
  fill_sprite(pic, 0, 17, 20, 3);
  fill_sprite(pic, 19, 40, 24, 4);
  // The directory is made beforehand; a path whose directory does not exist ends the run with an
  // error, as a later test shows.
  fs::create_directory(dir_.file("out"));
  // The backslash parts directory and name, and the letter goes after it: out\klue becomes
  // out/A_klue.
  const pc::test::Outcome r = cut(pic, {"sheet.pcx", "out\\klue"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(compare_with_picture(read_sprite(file("out/A_klue")), pic, 0, 17, 20), "");
  EXPECT_EQ(compare_with_picture(read_sprite(file("out/B_klue")), pic, 19, 40, 24), "");
  EXPECT_TRUE(sprite_files().empty()) << "nothing beside the directory";
}

// ---- failures the system reports ----

TEST_F(Framecut16, ASpriteFileThatCannotBeCreatedEndsTheRun) {
  Picture pic;
  pic.frame(0, 17, 20);
  pic.frame(19, 40, 24);
  // A directory already bearing the second sprite's name makes opening that file for writing fail,
  // whatever the user's rights.
  fs::create_directory(dir_.file("B_x"));
  const pc::test::Outcome r = cut(pic, {"sheet.pcx", "x"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "Error opening file \n");
  EXPECT_EQ(file("A_x").size(), 94u);  // written before stays
  const pc::test::Outcome nodir = cut(pic, {"sheet.pcx", "nodir\\x"});
  EXPECT_EQ(nodir.code, 1);
  EXPECT_EQ(nodir.out, "Error opening file \n");
}

TEST_F(Framecut16, AShortWriteIsReportedAndTheRunGoesOn) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Through the link the first sprite file opens normally, but the device answers writes with "no
  // space left", so the failure comes at the write and not at the opening.
  fs::create_symlink("/dev/full", dir_.file("A_full"));
  Picture pic;
  pic.frame(0, 17, 20);
  pic.frame(19, 40, 24);
  fill_sprite(pic, 19, 40, 24, 6);
  const pc::test::Outcome r = cut(pic, {"sheet.pcx", "full"});
  EXPECT_EQ(r.out, "Write failed \n");
  // The failure is kept for the exit code even though the next sprite is written whole.
  EXPECT_EQ(r.code, 6);
  EXPECT_EQ(compare_with_picture(read_sprite(file("B_full")), pic, 19, 40, 24), "");
}

TEST_F(Framecut16, APictureTheKitCannotShow) {
  Picture pic;
  pic.frame(0, 17, 20);
  std::vector<uint8_t> eight_bit = encode_pcx16(pic);
  // Byte 3 of a PCX header is the bits per pixel and byte 65 the number of planes, so the sheet
  // now claims 256 colours. The pixel data stays as it was.
  eight_bit[3] = 8;
  eight_bit[65] = 1;
  write_file(dir_.file("eight.pcx"), eight_bit);
  struct Case {
    const char* picture;
    const char* says;
  };
  // The driver file serves as a file that exists but is no PCX picture. The three causes differ in
  // the message and share exit code 4.
  for (Case c : {Case{"missing.pcx", "pcxFileDisplay error: -4\n"},
                 Case{"EGAVGA.BGI", "pcxFileDisplay error: -6\n"},
                 Case{"eight.pcx", "pcxFileDisplay error: -7\n"}}) {
    const pc::test::Outcome r = run({c.picture, "T.SPR"});
    EXPECT_EQ(r.out, c.says);
    EXPECT_EQ(r.code, 4) << c.picture;
  }
  EXPECT_TRUE(sprite_files().empty());
}

TEST_F(Framecut16, NoGraphicsWithoutTheDriverFile) {
  fs::remove(dir_.file("EGAVGA.BGI"));
  Picture pic;
  pic.frame(0, 17, 20);
  const pc::test::Outcome r = cut(pic);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "Graphics not started (EGAVGA.BGI): Device driver file not found \n");
  // The second line says where the file is and where it must be.
  EXPECT_EQ(r.err.find(std::string("EGAVGA.BGI: the build writes it into ") + A000_RUN_DIR +
                       "; this program reads it from its current directory, "),
            0u)
      << r.err;
  EXPECT_TRUE(sprite_files().empty());
}

// ---- frames that cannot be cut ----

TEST_F(Framecut16, FramesThatCannotBeCutEndTheSearch) {
  struct Case {
    const char* what;
    std::function<void(Picture&)> second;
    const char* says;
  };
  // The large frame has 619 columns inside, 78 groups, and 349 / 2 - 1 = 173 rows: 78 * 173 * 5 +
  // 4 = 67474 bytes.
  const std::vector<Case> cases{
      {"too large", [](Picture& p) { p.frame(19, 639, 349); },
       "Frame at column 19 not cut: its record of 67474 bytes exceeds 32767 \n"},
      {"too low",
       [](Picture& p) {
         // The left edge ends at row 1, so half the height is 0 and no row is left for either
         // picture.
         for (int x = 19; x <= 30; ++x) p.at(x, 0) = 15;
         p.at(19, 1) = 15;
       },
       "Frame at column 19 not cut: too low to hold an image and a mask \n"},
  };
  for (const Case& c : cases) {
    for (const auto& f : sprite_files()) fs::remove(dir_.file(f));
    Picture pic;
    pic.frame(0, 17, 20);
    c.second(pic);
    pic.frame(42, 60, 20);  // never reached
    const pc::test::Outcome r = cut(pic);
    EXPECT_EQ(r.out, c.says) << c.what;
    EXPECT_EQ(r.code, 5) << c.what;
    // The sprite cut before the refusal stays, and the frame at column 42 gives no file.
    EXPECT_EQ(sprite_files(), std::vector<std::string>{"A_T.SPR"}) << c.what;
  }
}

TEST_F(Framecut16, AtMost26Sprites) {
  Picture pic;
  // Each frame is two columns wide with one blank column after it, so the search goes on to the
  // next. Frame 26, counted from 0, starts at column 78 and is the first without a letter. A
  // bottom row of 4 leaves one row inside, hence the records {4, 0, 0, 1}.
  for (int i = 0; i < 28; ++i) pic.frame(3 * i, 3 * i + 1, 4);
  const pc::test::Outcome r = cut(pic, {"sheet.pcx", "s"});
  EXPECT_EQ(r.out, "Frame at column 78 not cut: more than 26 sprites (A to Z) \n");
  EXPECT_EQ(r.code, 5);
  const std::vector<std::string> files = sprite_files();
  ASSERT_EQ(files.size(), 26u);
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    EXPECT_EQ(file(std::string(1, letter) + "_s"), (std::vector<uint8_t>{4, 0, 0, 1})) << letter;
}

TEST_F(Framecut16, EdgesEndAtTheLastColumnAndRow) {
  Picture pic;
  pic.frame(0, 598, 20);
  // Column 639 and row 349 are the last of the picture, so following these edges must stop at the
  // border and not at a pixel of another colour.
  pic.frame(600, 639, 349);
  fill_sprite(pic, 0, 598, 20, 7);
  fill_sprite(pic, 600, 639, 349, 8);
  ASSERT_EQ(cut(pic).code, 0);
  const Sprite b = read_sprite(file("B_T.SPR"));
  // 38 columns inside make five groups, each of five bytes, over 173 rows: 4329 bytes with the
  // header.
  EXPECT_EQ(b.lth, 5 * 5 * 173 + 4);
  EXPECT_EQ(compare_with_picture(b, pic, 600, 639, 349), "");
  EXPECT_EQ(compare_with_picture(read_sprite(file("A_T.SPR")), pic, 0, 598, 20), "");
}

// ---- a sheet from a PCX writer of somebody else's ----

TEST_F(Framecut16, SheetsWrittenByPpmtopcx) {
  if (!fs::exists("/usr/bin/ppmtopcx")) GTEST_SKIP() << "netpbm's ppmtopcx is not installed";
  Picture pic;
  // One blank column parts each frame from the next. The insides are 32, 54, 8 and 146 columns
  // wide, so full and part groups both occur, and two of the bottom rows are odd.
  const std::vector<std::array<int, 3>> frames{
      {0, 33, 40}, {35, 90, 61}, {92, 101, 30}, {103, 250, 121}};
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto [x1, x2, y2] = frames[i];
    pic.frame(x1, x2, y2);
    fill_sprite(pic, x1, x2, y2, uint32_t(10 + i));
  }
  // Colour i of the picture is entry i of the palette file, which is how ppmtopcx numbers them.
  auto ppm = [](int w, int h, auto colour_of) {
    // A binary PPM: a text header, then three bytes for each pixel, row by row.
    std::string out = "P6 " + std::to_string(w) + " " + std::to_string(h) + " 255\n";
    for (int i = 0; i < w * h; ++i)
      for (int c = 0; c < 3; ++c) out += char(colour_of(i, c));
    return out;
  };
  const auto palette = ega_palette();
  std::ofstream(dir_.file("pal.ppm"), std::ios::binary)
      << ppm(16, 1, [&](int i, int c) { return palette[size_t(i * 3 + c)]; });
  std::ofstream(dir_.file("sheet.ppm"), std::ios::binary) << ppm(
      640, 350, [&](int i, int c) { return palette[size_t(pic.pixels[size_t(i)] * 3 + c)]; });
  for (const char* layout : {"-planes=4", "-packed"}) {
    for (const auto& f : sprite_files()) fs::remove(dir_.file(f));
    // The quotes keep a directory name with spaces in one piece, and && keeps the converter from
    // running elsewhere if the cd fails.
    const std::string command = "cd '" + dir_.file("") +
                                "' && /usr/bin/ppmtopcx -quiet -palette=pal.ppm " + layout +
                                " sheet.ppm > theirs.pcx";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<uint8_t> theirs = file("theirs.pcx");
    // Makes sure that the option took effect: packed pixels lie in a single plane, the other
    // layout in four.
    ASSERT_EQ(theirs[65], std::string(layout) == "-packed" ? 1 : 4) << layout;
    const pc::test::Outcome r = run({"theirs.pcx", "P.SPR"});
    EXPECT_EQ(r.out, "") << layout;
    EXPECT_EQ(r.code, 0) << layout;
    // Stops here if a frame is missing, before the loop opens a file for each one.
    ASSERT_EQ(sprite_files().size(), frames.size()) << layout;
    for (size_t i = 0; i < frames.size(); ++i) {
      const auto [x1, x2, y2] = frames[i];
      const std::string name = std::string(1, char('A' + i)) + "_P.SPR";
      EXPECT_EQ(compare_with_picture(read_sprite(file(name)), pic, x1, x2, y2), "")
          << layout << " " << name;
    }
  }
}

}  // namespace
}  // namespace framecut16::test
