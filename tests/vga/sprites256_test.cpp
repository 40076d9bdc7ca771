#include "vga/sprites256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/bus_trace.h"
#include "tests/vga/sprite_files.h"
#include "vga/screen256.h"

namespace {

using sprite_test::Bytes;
using sprite_test::make_sprite;
using sprite_test::record;
using sprite_test::Screen;
using sprite_test::Sprite;

// The sprite's record (without its length word) in a heap block of the model.
pc::FarPtr place(const Sprite& s) {
  const Bytes r = record(s);
  const pc::FarPtr p = pc::getmem(uint32_t(r.size() - 2));
  pc::machine().write_block(p, r.data() + 2, uint32_t(r.size() - 2));
  return p;
}

// What a tw x th target must hold after s is drawn at (x, y): every non-zero pixel of
// the sprite that falls inside the target replaces the target's pixel.
Bytes drawn(Bytes target, int tw, int th, const Sprite& s, int x, int y) {
  for (int sy = 0; sy < s.height; ++sy)
    for (int sx = 0; sx < s.width; ++sx) {
      const int tx = x + sx, ty = y + sy;
      if (tx >= 0 && tx < tw && ty >= 0 && ty < th && s.at(sx, sy) != 0)
        target[size_t(ty) * size_t(tw) + size_t(tx)] = s.at(sx, sy);
    }
  return target;
}

void fill_background(Screen& screen) {
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) screen.pixel(x, y) = uint8_t(200 + (3 * x + y) % 7);
}

// What draw(p) leaves on the background, with p the sprite's record in the heap: the
// screen, the virtual time it took and, on a watched bus, the registers and video it
// saw.
struct Drawn {
  Bytes screen;
  uint64_t ns;
  std::vector<std::string> video;
};
template <class Draw>
Drawn draw_over_background(const Sprite& s, bool watched, Draw&& draw) {
  Screen screen;
  fill_background(screen);
  const pc::FarPtr p = place(s);
  std::optional<pc::test::BusTrace> trace;
  if (watched) trace.emplace();
  const uint64_t start = screen.m().clock.now_ns;
  draw(p);
  Drawn d{screen.screen_bytes(), screen.m().clock.now_ns - start, {}};
  if (trace) d.video = trace->registers_and_video();
  return d;
}

// 10x10 with every third diagonal transparent; the other pixels tell where they came from.
Sprite ten_by_ten() {
  return make_sprite(10, 10, [](int x, int y) { return (x + y) % 3 == 0 ? 0 : 1 + x + 10 * y; });
}

TEST(PutSprite256, ClipsAtEveryEdgeOfTheScreen) {
  const Sprite s = ten_by_ten();
  struct Case {
    int16_t x, y;
    bool any_drawn;
  };
  for (Case c : {Case{100, 50, true}, Case{-10, 20, false}, Case{-9, 20, true}, Case{319, 20, true},
                 Case{320, 20, false}, Case{40, -10, false}, Case{40, -9, true},
                 Case{40, 199, true}, Case{40, 200, false}, Case{-5, -5, true},
                 Case{315, 195, true}, Case{32767, 32767, false}, Case{-32768, -32768, false}}) {
    Screen screen;
    fill_background(screen);
    const Bytes before = screen.screen_bytes();
    vga::PutSprite256(place(s), c.x, c.y);
    const Bytes after = screen.screen_bytes();
    EXPECT_EQ(after, drawn(before, 320, 200, s, c.x, c.y)) << c.x << "," << c.y;
    EXPECT_EQ(after != before, c.any_drawn) << c.x << "," << c.y;
  }
}

TEST(PutSprite256, OneColumnOrRowShowsAtTheEdges) {
  const Sprite s = ten_by_ten();
  Screen screen;
  vga::PutSprite256(place(s), -9, 20);    // only the last column, at column 0
  vga::PutSprite256(place(s), 319, 60);   // only the first column, at column 319
  vga::PutSprite256(place(s), 100, 199);  // only the first row, at row 199
  for (int r = 1; r < 10; ++r) {
    EXPECT_EQ(screen.pixel(0, 20 + r), s.at(9, r)) << r;
    EXPECT_EQ(screen.pixel(319, 60 + r), s.at(0, r)) << r;
    EXPECT_EQ(screen.pixel(100 + r, 199), s.at(r, 0)) << r;
  }
  EXPECT_EQ(screen.pixel(1, 21), 0);
}

TEST(PutSprite256, ASpriteLargerThanTheTargetIsCutOnAllFourSides) {
  const Sprite s = make_sprite(20, 20, [](int x, int y) { return 1 + x + 20 * y; });
  Screen screen;
  const pc::FarPtr p = place(s);
  uint8_t b = 0;
  vga::NewVBlock(b, 8, 6);
  const vga::VBlock& block = vga::vblock(b);
  uint8_t* memory = screen.m().ram() + block.Data.linear();
  std::fill(memory, memory + 64, uint8_t(0xEE));  // the block and the free heap after it
  const Bytes screen_before = screen.screen_bytes();
  vga::SetTarget(b);
  vga::PutSprite256(p, -5, -5);
  Bytes expected = drawn(Bytes(48, 0xEE), 8, 6, s, -5, -5);
  expected.resize(64, 0xEE);  // nothing past the block
  EXPECT_EQ(Bytes(memory, memory + 64), expected);
  EXPECT_EQ(memory[0], s.at(5, 5));
  EXPECT_EQ(memory[47], s.at(12, 10));
  EXPECT_EQ(screen.screen_bytes(), screen_before);
}

TEST(PutSprite256, TransparentAndEmptySpritesLeaveTheTargetAsItWas) {
  for (const Sprite& s :
       {make_sprite(10, 10, [](int, int) { return 0; }), make_sprite(0, 10, nullptr),
        make_sprite(10, 0, nullptr), make_sprite(0, 0, nullptr)}) {
    Screen screen;
    fill_background(screen);
    const Bytes before = screen.screen_bytes();
    for (int16_t x : {-5, 0, 100, 315}) vga::PutSprite256(place(s), x, 10);
    EXPECT_EQ(screen.screen_bytes(), before) << s.width << "x" << s.height;
  }
}

TEST(PutSprite256, AWideSpriteIsClippedWithoutItsEdgeWrapping) {
  // 40000 pixels wide: a right edge formed in 16 bits would come out negative.
  const Sprite s = make_sprite(40000, 1, [](int x, int) { return 1 + x % 250; });
  Screen screen;
  const pc::FarPtr p = place(s);
  vga::PutSprite256(p, 0, 5);
  vga::PutSprite256(p, -32000, 50);
  for (int x = 0; x < 320; ++x) {
    ASSERT_EQ(screen.pixel(x, 5), s.at(x, 0)) << x;
    ASSERT_EQ(screen.pixel(x, 50), s.at(32000 + x, 0)) << x;
  }
}

// On a watched bus the primitives take the byte-by-byte path: the observer sees each
// pixel stored, in order, and the screen and the virtual time come out as on the
// plain path.
TEST(PutSprite256, AndLine256OnAWatchedBusShowEveryPixelAndCostTheSame) {
  const Sprite s = ten_by_ten();
  const auto draw = [&](bool watched) {
    return draw_over_background(s, watched, [](pc::FarPtr p) {
      vga::PutSprite256(p, 315, -3);
      vga::Line256(-5, 10, 330, 40, 77);
    });
  };
  const Drawn plain = draw(false), watched = draw(true);
  EXPECT_EQ(watched.screen, plain.screen);
  EXPECT_EQ(watched.ns, plain.ns);
  // The sprite's rows lie above the line's: every store is a changed byte, in the
  // order of the addresses.
  Screen background;
  fill_background(background);
  const Bytes before = background.screen_bytes();
  std::vector<std::string> stores;
  for (size_t i = 0; i < before.size(); ++i)
    if (plain.screen[i] != before[i]) {
      char line[40];
      std::snprintf(line, sizeof line, "write %05Xh <- %02Xh", unsigned(0xA0000 + i),
                    plain.screen[i]);
      stores.push_back(line);
    }
  EXPECT_EQ(stores.size(), 23u + 320u)
      << "the opaque pixels of the sprite's corner, the line's on the screen";
  EXPECT_EQ(watched.video, stores);
}

// Drawn eight pixels at a time in plain memory: the same pixels and virtual time as
// the byte-by-byte path of a watched bus, wherever the sprite is cut.
TEST(PutSprite256, EightPixelsAtATimeAgreeWithTheBytePath) {
  const Sprite s =
      make_sprite(19, 6, [](int x, int y) { return (x * y + x) % 5 == 0 ? 0 : 40 + x; });
  struct Place {
    int x, y;
  };
  for (const Place at : {Place{3, 7}, Place{-5, 196}, Place{306, -2}, Place{-18, 0}}) {
    Drawn ways[2];
    for (const bool watched : {false, true})
      ways[watched] = draw_over_background(
          s, watched, [&](pc::FarPtr p) { vga::PutSprite256(p, int16_t(at.x), int16_t(at.y)); });
    Screen background;
    fill_background(background);
    EXPECT_EQ(ways[0].screen, drawn(background.screen_bytes(), 320, 200, s, at.x, at.y)) << at.x;
    EXPECT_EQ(ways[0].screen, ways[1].screen) << at.x << "," << at.y;
    EXPECT_EQ(ways[0].ns, ways[1].ns) << at.x << "," << at.y;
  }
}

// A record of a program's own whose sides are at the 16-bit limit, drawn at the
// corners of the 16-bit range onto a target one pixel wide and 65528 tall: whatever
// pixels it reads, it writes none outside the target.
TEST(PutSprite256, ASpriteOf65535By65535AtTheLimitsWritesOnlyIntoTheTarget) {
  Screen screen;
  const pc::FarPtr sprite = pc::getmem(4);
  pc::pokew(sprite, 0xFFFF);
  pc::pokew(sprite + 2, 0xFFFF);
  uint8_t b = 0;
  vga::NewVBlock(b, 1, 65528);
  uint8_t* memory = screen.ram(vga::vblock(b).Data);
  std::fill(memory, memory + 65528 + 16, uint8_t(0xEE));  // the block and the free heap after it
  const Bytes screen_before = screen.screen_bytes();
  vga::SetTarget(b);
  for (const auto& [x, y] : {std::pair<int16_t, int16_t>{-32768, -32768},
                             {0, 0},
                             {-32768, 0},
                             {0, -32768},
                             {0, 32767},
                             {32767, 0}})
    vga::PutSprite256(sprite, x, y);
  EXPECT_EQ(Bytes(memory + 65528, memory + 65528 + 16), Bytes(16, 0xEE));
  EXPECT_EQ(screen.screen_bytes(), screen_before);
}

// -- Loading --

TEST(LoadSprites256, AnEmptyFileGivesNoSprites) {
  Screen screen;
  vga::SpriteSet256 set;
  vga::LoadSprites256(set, screen.file("EMPTY.SPR", {}));
  EXPECT_EQ(set.Count, 0);
  EXPECT_EQ(screen.m().output(), "");
}

TEST(LoadSprites256, ReadsJoinedRecordsAndIgnoresATrailingByte) {
  Screen screen;
  const Sprite a = ten_by_ten();
  const Sprite b = make_sprite(3, 2, [](int x, int y) { return 9 * x + y; });
  const Sprite empty = make_sprite(0, 7, nullptr);
  Bytes file = sprite_test::joined({record(a), record(b), record(empty), record(a, 4 + 100 + 3)});
  file.insert(file.end(), {1, 2, 3, 0x55});  // the long last record's 3 spare bytes, and one more
  vga::SpriteSet256 set;
  vga::LoadSprites256(set, screen.file("SET.SPR", file));
  ASSERT_EQ(set.Count, 4);
  EXPECT_EQ(set.Sizes[0], 104);
  EXPECT_EQ(set.Sizes[1], 10);
  EXPECT_EQ(set.Sizes[2], 4);
  EXPECT_EQ(set.Sizes[3], 107);
  const Bytes rb = record(b);
  Bytes in_memory(rb.size() - 2);
  screen.m().read_block(set.Sprites[1], in_memory.data(), uint32_t(in_memory.size()));
  EXPECT_EQ(in_memory, Bytes(rb.begin() + 2, rb.end()));
  EXPECT_EQ(vga::SpriteWidth256(set.Sprites[3]), 10);
  EXPECT_EQ(screen.m().output(), "");
}

TEST(LoadSprites256, SixteenRecordsFitTheSet) {
  Screen screen;
  std::vector<Bytes> records;
  for (uint8_t i = 1; i <= 16; ++i)
    records.push_back(record(make_sprite(i, 1, [i](int, int) { return i; })));
  vga::SpriteSet256 set;
  vga::LoadSprites256(set, screen.file("SIXTEEN.SPR", sprite_test::joined(records)));
  ASSERT_EQ(set.Count, 16);
  for (uint8_t i = 1; i <= 16; ++i) EXPECT_EQ(vga::SpriteWidth256(set.Sprites[i - 1]), i);
}

TEST(LoadSprites256, FaultsEndTheProgramWithTheName) {
  const Sprite s = ten_by_ten();
  std::vector<Bytes> seventeen(17, record(make_sprite(2, 2, [](int, int) { return 5; })));
  struct Case {
    const char* what;
    std::optional<Bytes> contents;  // none: no such file
    const char* message;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "File not found "},
      {"last record cut short", sprite_test::joined({record(s), record(s, {}, 50)}),
       "Reading error in "},
      {"length word alone", record(s, {}, 0), "Reading error in "},
      {"length below its pixels", record(s, 103, 103), "Reading error in "},
      {"length below the sizes", Bytes{2, 0, 1, 0}, "Reading error in "},
      {"more than 16 records", sprite_test::joined(seventeen), "Too many sprites in "},
  };
  for (const Case& c : cases) {
    Screen screen;
    const std::string path =
        c.contents ? screen.file("BAD.SPR", *c.contents) : screen.dir.file("NONE.SPR");
    vga::SpriteSet256 set;
    EXPECT_EQ(exit_code_of([&] { vga::LoadSprites256(set, path); }), 1) << c.what;
    EXPECT_EQ(screen.m().output(), c.message + path + "\r\n") << c.what;
    EXPECT_EQ(screen.m().adapter.mode, pc::VideoMode::Text) << c.what;
    EXPECT_EQ(set.Count, 0) << c.what;
  }
}

TEST(LoadSprites256, ADirectoryIsNotFound) {
  Screen screen;
  const std::string path = screen.dir.file("SPRITES");
  std::filesystem::create_directory(path);
  vga::SpriteSet256 set;
  EXPECT_EQ(exit_code_of([&] { vga::LoadSprites256(set, path); }), 1);
  EXPECT_EQ(screen.m().output(), "File not found " + path + "\r\n");
}

TEST(LoadSprites256, NamesAreCutTo79Characters) {
  Screen screen;
  std::string name = screen.dir.file("");
  name += std::string(79 - name.size() - 4, 'S') + ".SPR";
  ASSERT_EQ(name.size(), 79u);
  screen.file(std::filesystem::path(name).filename().string(), record(ten_by_ten()));
  vga::SpriteSet256 set;
  vga::LoadSprites256(set, name + "IGNORED");
  EXPECT_EQ(set.Count, 1);
  const std::string missing = name.substr(0, 70) + "XXXXXXXXXXXXXXX";
  EXPECT_EQ(exit_code_of([&] { vga::LoadSprites256(set, missing); }), 1);
  EXPECT_EQ(screen.m().output(), "File not found " + missing.substr(0, 79) + "\r\n");
}

TEST(LoadSprites256, ARecordTooLargeForTheHeapIsTheMemoryMessage) {
  pc::MachineConfig small;
  small.heap_bytes = 4096;
  Screen screen(small);
  const Sprite s = make_sprite(100, 50, [](int, int) { return 1; });
  const uint32_t largest = pc::maxavail();
  vga::SpriteSet256 set;
  EXPECT_EQ(exit_code_of([&] { vga::LoadSprites256(set, screen.file("BIG.SPR", record(s))); }), 1);
  EXPECT_EQ(screen.m().output(),
            "Not enough memory :" + std::to_string(5004 - largest) + " Byte\r\n");
}

TEST(LoadSprites256, ASetThatFillsTheHeapToItsLastByteLoads) {
  pc::MachineConfig small;
  small.heap_bytes = 4096;
  Screen screen(small);
  const uint32_t largest = pc::maxavail();
  // The record takes the largest block exactly; the file ends right after it.
  const Sprite s = make_sprite(uint16_t(largest - 4), 1, [](int x, int) { return 1 + x % 200; });
  vga::SpriteSet256 set;
  EXPECT_EQ(exit_code_of([&] { vga::LoadSprites256(set, screen.file("FULL.SPR", record(s))); }),
            -1);
  EXPECT_EQ(screen.m().output(), "");
  ASSERT_EQ(set.Count, 1);
  EXPECT_EQ(set.Sizes[0], largest);
  EXPECT_EQ(pc::maxavail(), 0u);
  // A further record in the same file cannot have memory: the guard's message.
  Screen again(small);
  vga::SpriteSet256 more;
  const Sprite one = make_sprite(1, 1, [](int, int) { return 1; });
  const std::string both = again.file("MORE.SPR", sprite_test::joined({record(s), record(one)}));
  EXPECT_EQ(exit_code_of([&] { vga::LoadSprites256(more, both); }), 1);
  EXPECT_EQ(again.m().output().rfind("Not enough memory :", 0), 0u) << again.m().output();
}

TEST(LoadSprites256, ARecordOfNearly64KilobytesLoadsAndDrawsWhole) {
  // The first record leaves the second at offset 8 of its segment; the largest block
  // the heap hands out (65528 bytes) still ends inside that segment.
  Screen screen;
  const Sprite small = make_sprite(0, 0, nullptr);
  const Sprite tall = make_sprite(3, 21841, [](int x, int y) { return 1 + (x + 3 * y) % 251; });
  vga::SpriteSet256 set;
  vga::LoadSprites256(set,
                      screen.file("TALL.SPR", sprite_test::joined({record(small), record(tall)})));
  ASSERT_EQ(set.Count, 2);
  ASSERT_EQ(set.Sprites[1].off, 8);
  ASSERT_EQ(set.Sizes[1], 65527);
  EXPECT_EQ(vga::SpriteWidth256(set.Sprites[0]), 0);  // the first record is untouched
  vga::PutSprite256(set.Sprites[1], 0, -21798);       // its last 43 rows, the last at row 42
  for (int y = 0; y < 43; ++y)
    for (int x = 0; x < 3; ++x)
      ASSERT_EQ(screen.pixel(x, y), tall.at(x, 21798 + y)) << x << "," << y;
  EXPECT_EQ(screen.pixel(0, 43), 0);
}

TEST(LoadSprites256, ARecordLargerThanAHeapBlockIsShortOfMemory) {
  Screen screen;
  const Sprite tall = make_sprite(3, 21843, [](int, int) { return 1; });  // 65533 bytes
  vga::SpriteSet256 set;
  const std::string name = screen.file("HUGE.SPR", record(tall));
  EXPECT_EQ(exit_code_of([&] { vga::LoadSprites256(set, name); }), 1);
  EXPECT_EQ(screen.m().output(), "Not enough memory :5 Byte\r\n");
}

}  // namespace
