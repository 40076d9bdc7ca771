#include "ega/sprites16.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "ega/egapages.h"
#include "tests/ega/planar_sprites.h"
#include "tests/support/bus_trace.h"
#include "tools/pcxfile/pcx.h"

namespace {

using namespace sprite16_test;
using ega::egapages;
using ega::sprites16;

class Sprites16 : public SpriteScreen {
 protected:
  // Loads the sprites into a set and hands sprite i back.
  pc::FarPtr load(const std::vector<Sprite>& sprites, size_t i = 0) {
    std::vector<Bytes> records;
    for (const Sprite& s : sprites) records.push_back(record(s));
    ega::LoadSprites16(set, file("SET.SPR", joined(records)));
    EXPECT_EQ(set.Count, int16_t(sprites.size()));
    return set.Sprites[i];
  }
  ega::SpriteSet16 set;
};

// Three bytes wide: a mask of 00h in one item and FFh in another, the third mixed.
Sprite mixed() {
  return make_sprite(3, 6, [](int x, int y) {
    if (x < 8) return -1;
    if (x < 16) return (x + y) % 16;
    return (x * 3 + y) % 5 == 0 ? -1 : (x + 2 * y) % 16;
  });
}
Sprite clear() {
  return make_sprite(2, 4, [](int, int) { return -1; });
}
Sprite solid() {
  return make_sprite(2, 4, [](int x, int y) { return (x + y) % 2 ? 15 : 0; });
}

TEST_F(Sprites16, DrawsExactlyTheMaskedPixelsAtEveryAlignmentAndEdge) {
  struct At {
    int16_t x, y;
  };
  const At places[] = {{-3, 10},  {0, 0},     {8, 20},    {16, 7},   {5, 100},
                       {-20, -2}, {637, 347}, {620, 346}, {-30, 40}, {700, 10}};
  for (const Sprite& s : {mixed(), clear(), solid()}) {
    const pc::FarPtr sprite = load({s});
    for (const At& at : places) {
      for (int page : {1, 0}) {
        const std::string where =
            std::to_string(at.x) + "," + std::to_string(at.y) + " page " + std::to_string(page);
        for (uint32_t a = 0; a < 2 * kPageWords; ++a) adapter().planes[a] = pattern(a);
        egapages().ActivePage = int16_t(page);
        ega::PutSprite16(at.x, at.y, sprite);
        EXPECT_EQ(words(page), with_sprite(background[size_t(page)], s, at.x, at.y)) << where;
        EXPECT_EQ(words(1 - page), background[size_t(1 - page)]) << where;
        expect_at_rest(where);
      }
    }
    ega::FreeSprites16(set);
  }
}

TEST_F(Sprites16, AFullMaskAtByteColumnsDrawsARectangleAndAnEmptyOneNothing) {
  const pc::FarPtr full = load({solid(), clear()}, 0), empty = set.Sprites[1];
  ega::PutSprite16(16, 30, full);
  const Words page = words(1);
  for (int y = 29; y <= 34; ++y)
    for (int x = 8; x < 40; ++x) {
      const bool inside = x >= 16 && x < 32 && y >= 30 && y < 34;
      const uint8_t want = inside ? ((x + y) % 2 ? 15 : 0) : adapter().planar_pixel(0x8000, x, y);
      EXPECT_EQ(adapter().planar_pixel(0x8000, x, y), want) << x << "," << y;
    }
  ega::PutSprite16(19, 30, empty);
  EXPECT_EQ(words(1), page);
}

TEST_F(Sprites16, SpritesWithoutItemsDrawNothing) {
  const pc::FarPtr none = load({make_sprite(0, 9, nullptr), make_sprite(4, 0, nullptr)});
  ega::PutSprite16(3, 3, none);
  ega::PutSprite16(3, 3, set.Sprites[1]);
  EXPECT_EQ(words(1), background[1]);
  expect_at_rest("empty sprites");
}

TEST_F(Sprites16, TheWindowClipsToItsPixelsAndRows) {
  struct Case {
    Window w;
    int16_t x, y;
  };
  const Sprite s = make_sprite(3, 10, [](int x, int y) { return (x * 7 + y) % 16; });
  const Case cases[] = {
      {{0, 0, 639, 299}, 100, 295},  // rows 295 to 299 only
      {{5, 0, 639, 349}, 0, 50},     // pixels 0 to 4 keep the screen
      {{13, 20, 602, 200}, 3, 15},   // both edges inside a byte column
      {{13, 20, 602, 200}, 590, 195}, {{100, 100, 100, 100}, 90, 95},  // a single pixel
      {{13, 20, 602, 200}, 200, 201},                                  // wholly below
  };
  const pc::FarPtr sprite = load({s});
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.w.x1) + "," + std::to_string(c.w.y1) + " at " +
                              std::to_string(c.x) + "," + std::to_string(c.y);
    for (uint32_t a = 0; a < kPageWords; ++a) adapter().planes[kPageWords + a] = background[1][a];
    ega::SetSpriteWindow16(int16_t(c.w.x1), int16_t(c.w.y1), int16_t(c.w.x2), int16_t(c.w.y2));
    ega::PutSprite16(c.x, c.y, sprite);
    EXPECT_EQ(words(1), with_sprite(background[1], s, c.x, c.y, c.w)) << where;
  }
}

TEST_F(Sprites16, TheWindowIsKeptAsByteColumnsRowOffsetsAndEdgeMasks) {
  const auto& w = sprites16();
  EXPECT_EQ(w.WinRightByte, 79);
  EXPECT_EQ(w.WinBottomOffset, 27920);
  ega::SetSpriteWindow16(13, 20, 602, 200);
  EXPECT_EQ(w.WinLeftByte, 1);
  EXPECT_EQ(w.WinLeftMask, 0x07);
  EXPECT_EQ(w.WinRightByte, 75);
  EXPECT_EQ(w.WinRightMask, 0xE0);
  EXPECT_EQ(w.WinTopOffset, 1600);
  EXPECT_EQ(w.WinBottomOffset, 16000);
  // Corners off the screen stand for its edges.
  ega::SetSpriteWindow16(-10, -300, 700, 400);
  EXPECT_EQ(w.WinLeftByte, 0);
  EXPECT_EQ(w.WinLeftMask, 0xFF);
  EXPECT_EQ(w.WinRightByte, 79);
  EXPECT_EQ(w.WinRightMask, 0xFF);
  EXPECT_EQ(w.WinTopOffset, 0);
  EXPECT_EQ(w.WinBottomOffset, 27920);
}

TEST_F(Sprites16, AWindowBeyondTheScreenNeverWritesPastItsRows) {
  const Sprite s = make_sprite(4, 30, [](int x, int) { return x % 16; });
  const pc::FarPtr sprite = load({s});
  ega::SetSpriteWindow16(-100, -100, 2000, 2000);
  ega::PutSprite16(610, 330, sprite);
  ega::PutSprite16(-15, -20, sprite);
  Words want = with_sprite(background[1], s, 610, 330);
  want = with_sprite(want, s, -15, -20);
  EXPECT_EQ(words(1), want);
  EXPECT_EQ(words(0), background[0]);
}

TEST_F(Sprites16, RowsFarOffTheScreenDoNotWrapOntoIt) {
  const Sprite s = make_sprite(2, 5, [](int, int) { return 9; });
  const pc::FarPtr sprite = load({s});
  // 820 * 80 is 65600, which 16 bits would take for row 0.
  for (int16_t y : {820, -820, 32000, -32768}) ega::PutSprite16(40, y, sprite);
  EXPECT_EQ(words(1), background[1]);
  EXPECT_EQ(words(0), background[0]);
}

TEST_F(Sprites16, TallAndNearly64KSpritesAreDrawnInFull) {
  const Sprite tall =
      make_sprite(2, 200, [](int x, int y) { return (x + y) % 3 ? (x ^ y) % 16 : -1; });
  // 5 * 80 * 163 + 2 bytes: at the block's offset, later items lie past 64 KB.
  const Sprite wide = make_sprite(80, 163, [](int x, int y) { return (x / 3 + y) % 16; });
  load({tall, wide});
  EXPECT_EQ(set.Sizes[1], 65202);
  ega::PutSprite16(101, 77, set.Sprites[0]);
  EXPECT_EQ(words(1), with_sprite(background[1], tall, 101, 77));
  ega::PutSprite16(0, 180, set.Sprites[1]);
  EXPECT_EQ(words(1), with_sprite(with_sprite(background[1], tall, 101, 77), wide, 0, 180));
}

TEST_F(Sprites16, LoadingKeepsTheRecordsInFileOrderWithTheirSizes) {
  const Sprite a = make_sprite(1, 2, [](int x, int) { return x; });
  const Sprite b = make_sprite(3, 1, [](int x, int) { return x % 16; });
  const Sprite c = make_sprite(0, 5, nullptr);
  const uint32_t heap = pc::memavail();
  const std::vector<Bytes> records = {record(a), record(b), record(c)};
  ega::LoadSprites16(set, file("ABC.SPR", joined(records)));
  ASSERT_EQ(set.Count, 3);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(set.Sizes[i], records[i].size() - 2);
    for (size_t k = 2; k < records[i].size(); ++k)
      ASSERT_EQ(pc::peekb(set.Sprites[i] + uint16_t(k - 2)), records[i][k]) << i << " " << k;
  }
  EXPECT_TRUE(no_open_files());
  ega::FreeSprites16(set);
  EXPECT_EQ(pc::memavail(), heap);
  EXPECT_EQ(set.Count, 3);
}

TEST_F(Sprites16, AFileThatDoesNotOpenGivesAnEmptySet) {
  const std::string empty = file("EMPTY.SPR", {});
  const std::string locked = file("LOCKED.SPR", record(solid()));
  std::filesystem::permissions(locked, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  for (const std::string& name : {empty, dir_.file("MISSING.SPR"), locked}) {
    set.Count = 7;
    ega::LoadSprites16(set, name);
    EXPECT_EQ(set.Count, 0) << name;
    EXPECT_TRUE(no_open_files()) << name;
  }
}

TEST_F(Sprites16, DamagedFilesKeepTheSoundRecordsBeforeTheDamage) {
  const Bytes good = record(mixed());
  const Sprite big = make_sprite(2, 3, [](int, int) { return 1; });
  struct Case {
    const char* what;
    Bytes tail;
    int16_t count;
  };
  std::vector<Bytes> twenty_one(21, good);
  const Case cases[] = {
      {"cut inside a record", record(big, {}, 20), 1},
      {"cut inside the length word", {0x22}, 1},
      {"length word 0", {0, 0, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1},
      {"length word 1", {1, 0, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1},
      {"length word 3, no room for M", {3, 0, 1}, 1},
      {"length word 65535", record(big, 65535), 1},
      {"fewer bytes than N * M items", record(big, 20), 1},
      {"21 records", joined(std::vector<Bytes>(20, good)), 20},
  };
  for (const Case& c : cases) {
    const uint32_t heap = pc::memavail();
    Bytes contents = good;
    contents.insert(contents.end(), c.tail.begin(), c.tail.end());
    ega::LoadSprites16(set, file("DAMAGED.SPR", contents));
    EXPECT_EQ(set.Count, c.count) << c.what;
    EXPECT_TRUE(no_open_files()) << c.what;
    for (int16_t i = 0; i < set.Count; ++i) EXPECT_EQ(set.Sizes[size_t(i)], good.size() - 2);
    ega::FreeSprites16(set);
    EXPECT_EQ(pc::memavail(), heap) << c.what;
  }
}

TEST_F(Sprites16, RandomlyDamagedFilesLoadOnlyWholeSpritesThatDrawInsideThePage) {
  const Bytes sound = joined({record(mixed()), record(solid()),
                              record(make_sprite(1, 3, [](int x, int) { return x - 1; }))});
  std::mt19937 random(16);
  for (int round = 0; round < 300; ++round) {
    Bytes damaged = sound;
    for (int k = 0; k < 1 + round % 4; ++k) damaged[random() % damaged.size()] = uint8_t(random());
    if (round % 3 == 0) damaged.resize(random() % damaged.size());
    const uint32_t heap = pc::memavail();
    ega::LoadSprites16(set, file("DAMAGED.SPR", damaged));
    ASSERT_TRUE(no_open_files()) << round;
    ASSERT_LE(set.Count, 3) << round;
    for (int16_t i = 0; i < set.Count; ++i) {
      const pc::FarPtr sprite = set.Sprites[size_t(i)];
      const int items = ega::SpriteBytesPerRow16(sprite) * ega::SpriteRows16(sprite);
      ASSERT_LE(2 + 5 * items, set.Sizes[size_t(i)]) << round;
      ega::PutSprite16(int16_t(int(random() % 800) - 80), int16_t(int(random() % 500) - 80),
                       sprite);
    }
    const Words page = words(1);
    ASSERT_TRUE(std::equal(page.begin() + ega::PageBytes, page.end(),
                           background[1].begin() + ega::PageBytes))
        << round;
    ASSERT_EQ(words(0), background[0]) << round;
    ega::FreeSprites16(set);
    ASSERT_EQ(pc::memavail(), heap) << round;
  }
}

TEST_F(Sprites16, AHeapTooSmallForASpriteEndsWithRunTimeError203) {
  const Bytes r = record(make_sprite(10, 10, [](int, int) { return 3; }));
  const std::string name = file("BIG.SPR", r);
  while (pc::maxavail() >= r.size() - 2) pc::getmem(std::min(pc::maxavail(), pc::kMaxBlockBytes));
  EXPECT_EQ(exit_code_of([&] { ega::LoadSprites16(set, name); }), 203);
}

// The sheet the build cuts into PRILIP.SPR, frame by frame as the cutter finds them.
TEST_F(Sprites16, CutSpritesDrawTheSheetsPixelsWhereTheMaskSays) {
  const pcxfile::IndexedImage sheet = pcxfile::read_pcx(std::string(A000_RUN_DIR) + "/SHEET16.PCX");
  ega::LoadSprites16(set, std::string(A000_RUN_DIR) + "/PRILIP.SPR");
  ASSERT_GT(set.Count, 0);
  int x1 = 0;
  for (int16_t i = 0; i < set.Count; ++i) {
    int x2 = x1, y2 = 0;
    while (sheet.at(x2 + 1, 0) == 15) ++x2;
    while (sheet.at(x1, y2 + 1) == 15) ++y2;
    const int h = y2 / 2, inside = x2 - x1 - 1;
    const pc::FarPtr s = set.Sprites[size_t(i)];
    ASSERT_EQ(ega::SpriteBytesPerRow16(s), (inside + 7) / 8) << i;
    ASSERT_EQ(ega::SpriteRows16(s), h - 1) << i;
    const Sprite want = make_sprite(ega::SpriteBytesPerRow16(s), h - 1, [&](int x, int y) {
      if (x >= inside) return -1;
      const uint8_t image = sheet.at(x1 + 1 + x, 1 + y), mask = sheet.at(x1 + 1 + x, h + 1 + y);
      return image == 0 && mask == 15 ? -1 : int(image);
    });
    const int16_t x = int16_t(3 + 37 * i % 500), y = int16_t(10 + 13 * i);
    for (uint32_t a = 0; a < kPageWords; ++a) adapter().planes[kPageWords + a] = background[1][a];
    ega::PutSprite16(x, y, s);
    ASSERT_EQ(words(1), with_sprite(background[1], want, x, y)) << "sprite " << i + 1;
    x1 = x2 + 2;
  }
}

// What a drawing left: all of video memory, the registers and the latches, the
// virtual time it took and the presentations a service made meanwhile (their times
// from the start, and the last screen shown).
struct Drawn {
  std::vector<uint32_t> planes;
  std::array<uint8_t, pc::seq::kCount> seq{};
  std::array<uint8_t, pc::gc::kCount> gc{};
  uint8_t seq_index = 0, gc_index = 0;
  uint32_t latches = 0;
  uint64_t ns = 0;
  std::vector<uint64_t> presented;
  std::vector<uint8_t> shown;
  bool operator==(const Drawn&) const = default;
};

class SpriteMerge : public Sprites16 {
 protected:
  struct Case {
    const char* what;
    int16_t x, y;
    int16_t page;
    Window window;
    std::function<void()> registers = [] {};  // the state a package left before the call
    bool retrace_inside = false;              // a presentation falls due inside the sprite
    bool merged = true;                       // the plane words are taken
    size_t reads_past = 0;  // parts whose reads reach past the video window, into plain memory
  };

  // Draws the sprite as the case says, on a bus watched or not; with how many times
  // the plane words were taken and how many video bytes a watching observer saw read.
  Drawn draw(const Case& c, pc::FarPtr sprite, bool watched, uint64_t& merges, size_t& reads) {
    for (uint32_t a = 0; a < 2 * kPageWords; ++a) adapter().planes[a] = pattern(a);
    egapages().ActivePage = c.page;
    ega::SetSpriteWindow16(int16_t(c.window.x1), int16_t(c.window.y1), int16_t(c.window.x2),
                           int16_t(c.window.y2));
    for (uint8_t index : {pc::gc::kSetReset, pc::gc::kEnableSetReset, pc::gc::kDataRotate,
                          pc::gc::kReadMapSelect, pc::gc::kMode})
      pc::write_gc(index, 0);
    pc::write_gc(pc::gc::kBitMask, 0xFF);
    pc::write_seq(pc::seq::kMapMask, 0xFF);
    pc::write_crtc(pc::crtc::kStartAddressHigh, uint8_t(c.page * 0x80));
    (void)pc::peekb({0xA000, 0x1234});  // latches no part loads
    c.registers();
    pc::Machine& m = pc::machine();
    t_.host.frames = c.retrace_inside;
    t_.host.presented_ns.clear();
    m.clock.now_ns = 50 * pc::kFramePeriodNs + 1000;
    m.attach_host(t_.host);
    m.interrupt_point();  // presents now when frames are wanted: the next one is due at a retrace
    t_.host.presented_ns.clear();
    // The next retrace 100 µs into the sprite, which takes far longer.
    m.clock.now_ns = 51 * pc::kFramePeriodNs - 100'000;
    const uint64_t start = m.clock.now_ns, merges_before = m.bus.planar_word_loops();
    std::optional<pc::test::BusTrace> trace;
    if (watched) trace.emplace();
    ega::PutSprite16(c.x, c.y, sprite);
    Drawn d;
    d.ns = m.clock.now_ns - start;
    merges = m.bus.planar_word_loops() - merges_before;
    reads = 0;
    if (trace)
      for (const std::string& line : trace->all()) reads += line.starts_with("read ");
    trace.reset();
    d.planes.assign(adapter().planes.begin(), adapter().planes.end());
    d.seq = adapter().seq;
    d.gc = adapter().gc.reg;
    d.seq_index = adapter().seq_index;
    d.gc_index = adapter().gc_index;
    d.latches = adapter().latches;
    for (uint64_t t : t_.host.presented_ns) d.presented.push_back(t - start);
    d.shown = t_.host.last_presented.pixels;
    t_.host.frames = false;
    m.attach_host(t_.host);
    return d;
  }
};

// Where nothing can tell, PutSprite16 merges the items straight into the plane words;
// the result, to every plane byte, register, latch and virtual nanosecond, is what the
// byte-by-byte drawing of a watched bus gives, which sees every byte. A state the merge
// does not model, or a service due inside the sprite, takes the byte-by-byte way.
TEST_F(SpriteMerge, MergingTheItemsLeavesWhatTheByteByByteDrawingLeaves) {
  // Three bytes wide and ten rows: full, empty and mixed masks.
  const Sprite s = make_sprite(3, 10, [](int x, int y) {
    if (x < 8) return y % 3 ? -1 : (x + y) % 16;
    if (x < 16) return (x * 5 + y) % 16;
    return (x + 3 * y) % 4 == 0 ? -1 : (x ^ y) % 16;
  });
  const pc::FarPtr sprite = load({s});
  const Window screen, small{13, 22, 40, 26};
  const Case cases[] = {
      {"byte-aligned, page 1", 16, 20, 1, screen},
      {"at an odd pixel, page 1", 21, 20, 1, screen},
      {"at an odd pixel, page 0", 29, 200, 0, screen},
      {"clipped at the left", -13, 40, 1, screen},
      {"clipped at the right", 627, 60, 0, screen},
      {"clipped at the top of page 1: four rows above it read plain memory", 101, -4, 1, screen,
       [] {}, false, true, 4 * 6},
      {"clipped at the top and the left of page 0", -5, -3, 0, screen},
      {"clipped at the bottom", 300, 345, 1, screen},
      {"far above page 1", 40, -30000, 1, screen},
      {"a window inside byte columns, cutting rows", 5, 20, 1, small},
      {"wholly outside the window", 100, 100, 0, small},
      {"the read map select at 3, as SaveRect16 leaves it", 21, 30, 1, screen,
       [] { pc::write_gc(pc::gc::kReadMapSelect, 3); }},
      {"read mode 1", 21, 30, 1, screen, [] { pc::write_gc(pc::gc::kMode, pc::gc::kReadMode1); }},
      {"rotate, XOR and masks left over, which PutSprite16 sets itself", 21, 30, 0, screen,
       [] {
         pc::write_gc(pc::gc::kDataRotate, pc::gc::kFuncXor | 3);
         pc::write_gc(pc::gc::kBitMask, 0x3C);
         pc::write_seq(pc::seq::kMapMask, 0x05);
       }},
      {"write mode 2: byte by byte", 21, 30, 1, screen, [] { pc::write_gc(pc::gc::kMode, 2); },
       false, false},
      {"write mode 1: byte by byte", 21, 30, 1, screen, [] { pc::write_gc(pc::gc::kMode, 1); },
       false, false},
      {"set/reset enabled: byte by byte", 21, 30, 1, screen,
       [] {
         pc::write_gc(pc::gc::kSetReset, 0x0A);
         pc::write_gc(pc::gc::kEnableSetReset, 0x05);
       },
       false, false},
      {"a window past the screen's rows, in the state: its last row writes past the video "
       "window, byte by byte",
       600, 400, 1, screen, [] { sprites16().WinBottomOffset = 32767; }, false, false, 6},
      {"a retrace due inside the sprite: byte by byte", 21, 30, 1, screen, [] {}, true, false},
  };
  for (const Case& c : cases) {
    uint64_t merges = 0, watched_merges = 0;
    size_t reads = 0, watched_reads = 0;
    const Drawn fast = draw(c, sprite, false, merges, reads);
    const Drawn slow = draw(c, sprite, true, watched_merges, watched_reads);
    EXPECT_EQ(merges, c.merged ? 1u : 0u) << c.what;
    EXPECT_EQ(watched_merges, 0u) << c.what;
    EXPECT_EQ(watched_reads, size_t(2 * s.n * s.m) - c.reads_past) << c.what;
    EXPECT_EQ(fast.planes, slow.planes) << c.what;
    EXPECT_EQ(fast.seq, slow.seq) << c.what;
    EXPECT_EQ(fast.gc, slow.gc) << c.what;
    EXPECT_EQ(fast.seq_index, slow.seq_index) << c.what;
    EXPECT_EQ(fast.gc_index, slow.gc_index) << c.what;
    EXPECT_EQ(fast.latches, slow.latches) << c.what;
    EXPECT_EQ(fast.ns, slow.ns) << c.what;
    EXPECT_EQ(fast.presented, slow.presented) << c.what;
    EXPECT_EQ(fast.shown, slow.shown) << c.what;
    if (c.retrace_inside) {
      ASSERT_EQ(slow.presented.size(), 1u) << c.what;
      EXPECT_GE(slow.presented[0], 100'000u) << c.what;
      EXPECT_LT(slow.presented[0], slow.ns) << c.what;
    }
  }
}

}  // namespace
