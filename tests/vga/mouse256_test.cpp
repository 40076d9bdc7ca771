/*
 * Takes the mouse pointer through its life, from InitPointer256 through driver events, hiding and
 * showing to DonePointer256, on an emulated machine whose video memory, heap, clock and mouse
 * driver can be read. PointerScreen paints a known background and loads the sprites; with_pointer
 * computes the whole expected screen, so a misplaced pointer and a badly restored background both
 * show. The pointer's state lives in vga::mouse256(), and tests that change its hot spot or sprite
 * do so before InitPointer256, which draws at once.
 */
#include "vga/mouse256.h"

#include <gtest/gtest.h>

#include "tests/vga/sprite_files.h"
#include "vga/mousedriver256.h"

namespace {

using sprite_test::Bytes;
using sprite_test::make_sprite;
using sprite_test::record;
using sprite_test::Screen;
using sprite_test::Sprite;

// The pointer: 6x5, transparent along one diagonal.
Sprite arrow() {
  // The opaque pixels have colours from 100 to 129, no two alike, and the background stays below
  // 50, so a pixel shifted by one or left behind cannot pass for the right one.
  return make_sprite(6, 5, [](int x, int y) { return x + y == 4 ? 0 : 100 + x + 6 * y; });
}

// A screen with a background pattern and the pointer's set loaded, as vgademo has
// it before InitPointer256.
struct PointerScreen : Screen {
  // The order matters: the background is copied before a pointer is drawn, and heap_before is
  // taken before the sprites are loaded, so they count among what DonePointer256 must release.
  explicit PointerScreen(pc::Settings s = {}, std::vector<Sprite> sprites = {arrow()}) : Screen(s) {
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) pixel(x, y) = uint8_t((x + 2 * y) % 50);
    background = screen_bytes();
    std::vector<Bytes> records;
    for (const Sprite& sp : sprites) records.push_back(record(sp));
    heap_before = pc::memavail();
    vga::LoadSprites256(vga::mouse256().PointerSprites,
                        file("MOUSE256.SPR", sprite_test::joined(records)));
  }
  // The background with the pointer's top-left pixel at (x, y).
  Bytes with_pointer(int x, int y) {
    // Pixels off the screen are skipped one by one, so x and y may be negative or near the far
    // edges.
    Bytes out = background;
    const Sprite s = arrow();
    for (int sy = 0; sy < s.height; ++sy)
      for (int sx = 0; sx < s.width; ++sx) {
        const int tx = x + sx, ty = y + sy;
        if (tx >= 0 && tx < 320 && ty >= 0 && ty < 200 && s.at(sx, sy) != 0)
          out[size_t(ty) * 320 + size_t(tx)] = s.at(sx, sy);
      }
    return out;
  }
  // The event goes in through the machine, so what the pointer does is left to the routine
  // installed with the driver.
  void move(int x, int y) {
    pc::InputEvent e;
    e.kind = pc::InputEvent::Kind::MouseMove;
    e.x = x;
    e.y = y;
    m().deliver(e);
  }
  Bytes background;
  uint32_t heap_before = 0;
};

struct Flags {
  bool installed, visible, tracking;
  friend bool operator==(const Flags&, const Flags&) = default;
};
Flags flags() {
  const vga::Mouse256State& m = vga::mouse256();
  return {m.PointerInstalled, m.PointerVisible, m.PointerTracking};
}

TEST(InitPointer256, DrawsThePointerAtTheStartPositionAndInstallsTheRoutine) {
  PointerScreen s;
  vga::InitPointer256();
  const vga::Mouse256State& m = vga::mouse256();
  EXPECT_EQ(flags(), (Flags{true, true, true}));
  EXPECT_EQ(s.screen_bytes(), s.with_pointer(160, 75));
  EXPECT_EQ(m.SaveBlock, 2);
  EXPECT_EQ(m.SpareBlock, 3);
  // Room for the sprite with two more columns, 5 * (6 + 2) = 40 bytes. SavedEntries keeps the
  // allocated shape of 1 x 40, while a save overwrites the block's own Width and Height with those
  // of the clipped rectangle.
  const uint16_t area = 5 * (6 + 2);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(m.SavedEntries[i].Width, 1);
    EXPECT_EQ(m.SavedEntries[i].Height, area);
  }
  EXPECT_EQ(m.SavedEntries[0].Data, vga::vblock(2).Data);
  const pc::MouseDriver& driver = s.m().mouse;
  EXPECT_EQ(driver.event_mask, 0x0001);
  EXPECT_FALSE(driver.event_routine.is_nil());
  EXPECT_EQ(driver.min_x, 0);
  EXPECT_EQ(driver.max_x, 319);
  EXPECT_EQ(driver.max_y, 199);
  EXPECT_EQ(driver.x, 160);
  EXPECT_EQ(driver.y, 75);
}

TEST(PointerEvent256, MovesThePointerAndPutsTheBackgroundBack) {
  PointerScreen s;
  // Set first because InitPointer256 already draws with it: (160, 75) less (2, 1) puts the
  // sprite's corner at (158, 74).
  vga::mouse256().HotX = 2;
  vga::mouse256().HotY = 1;
  vga::InitPointer256();
  EXPECT_EQ(s.screen_bytes(), s.with_pointer(158, 74));
  // At (0, 0) the sprite starts at (-2, -1) and is cut at the left and top; at (319, 199) it is
  // cut at the right and bottom. The last move uncovers that corner, so a wrong clipped save would
  // show.
  for (auto [x, y] : {std::pair{10, 20}, {0, 0}, {317, 198}, {319, 199}, {200, 100}}) {
    s.move(x, y);
    EXPECT_EQ(s.screen_bytes(), s.with_pointer(x - 2, y - 1)) << x << "," << y;
    EXPECT_EQ(vga::mouse256().MouseX, x);
    EXPECT_EQ(vga::mouse256().MouseY, y);
  }
}

TEST(PointerEvent256, DrawsOnTheScreenWhateverBlockTheProgramDrawsInto) {
  PointerScreen s;
  vga::InitPointer256();
  uint8_t b = 0;
  vga::NewVBlock(b, 40, 30);
  uint8_t* block = s.m().ram() + vga::vblock(b).Data.linear();
  std::fill(block, block + 1200, uint8_t(3));
  vga::SetTarget(b);
  s.move(50, 60);
  EXPECT_EQ(s.screen_bytes(), s.with_pointer(50, 60));
  EXPECT_EQ(Bytes(block, block + 1200), Bytes(1200, 3));
  // The routine can be called between any two steps of the program's own drawing, so the target
  // variables must be as before when it returns.
  const vga::Screen256State& screen = vga::screen256();
  EXPECT_EQ(screen.TargetBlock, b);
  EXPECT_EQ(screen.TargetBase, vga::vblock(b).Data);
  EXPECT_EQ(screen.TargetWidth, 40);
  EXPECT_EQ(screen.TargetHeight, 30);
}

TEST(SaveUnder256, AtTheBottomRightCornerKeepsOnePixel) {
  PointerScreen s;
  vga::InitPointer256();
  s.move(319, 199);
  const vga::VBlock& save = vga::vblock(vga::mouse256().SaveBlock);
  EXPECT_EQ(save.X, 319);
  EXPECT_EQ(save.Y, 199);
  EXPECT_EQ(save.Width, 1);
  EXPECT_EQ(save.Height, 1);
  EXPECT_EQ(s.pixel(319, 199), arrow().at(0, 0));
  EXPECT_EQ(s.m().ram()[save.Data.linear()], s.background[199 * 320 + 319]);
  s.move(100, 100);
  EXPECT_EQ(s.screen_bytes(), s.with_pointer(100, 100));
}

TEST(SaveUnder256, ClipsToTheTargetAndMarksARectangleWhollyOutside) {
  struct Case {
    int16_t x, y;
    uint16_t w, h;
    int16_t X, Y;  // after the save
    uint16_t W, H;
  };
  // A rectangle that reaches or touches the screen's edge is clipped, down to size 0: X = -4 with
  // width 6 becomes 0 with width 2, and -6 becomes 0 with width 0. One pixel further out, at -7 or
  // 321, the coordinate is set to -1 as a mark and the size stays. Y works the same way against
  // 200, as -6 with height 5 and 201 show.
  const Case cases[] = {
      {10, 20, 6, 5, 10, 20, 6, 5},  {-4, 20, 6, 5, 0, 20, 2, 5},    {316, 20, 6, 5, 316, 20, 4, 5},
      {10, -3, 6, 5, 10, 0, 6, 2},   {10, 197, 6, 5, 10, 197, 6, 3}, {-6, 20, 6, 5, 0, 20, 0, 5},
      {-7, 20, 6, 5, -1, 20, 6, 5},  {10, -6, 6, 5, 10, -1, 6, 5},   {320, 20, 6, 5, 320, 20, 0, 5},
      {321, 20, 6, 5, -1, 20, 6, 5}, {10, 201, 6, 5, 10, -1, 6, 5},  {-32768, 5, 6, 5, -1, 5, 6, 5},
  };
  for (const Case& c : cases) {
    PointerScreen s;
    uint8_t b = 0;
    // 30 bytes hold 6 x 5, the largest rectangle of the cases; the fields set below change the
    // block's shape, not its memory.
    vga::NewVBlock(b, 1, 30);
    uint8_t* data = s.m().ram() + vga::vblock(b).Data.linear();
    std::fill(data, data + 30, uint8_t(0xEE));
    vga::VBlock& e = vga::vblock(b);
    e.X = c.x;
    e.Y = c.y;
    e.Width = c.w;
    e.Height = c.h;
    vga::SaveUnder256(b);
    const std::string at = std::to_string(c.x) + "," + std::to_string(c.y);
    EXPECT_EQ(e.X, c.X) << at;
    EXPECT_EQ(e.Y, c.Y) << at;
    EXPECT_EQ(e.Width, c.W) << at;
    EXPECT_EQ(e.Height, c.H) << at;
    const bool saved = c.X >= 0 && c.Y >= 0 && c.W > 0 && c.H > 0;
    for (size_t i = 0; i < 30; ++i) {
      const bool inside = saved && i < size_t(c.W) * c.H;
      // Saved rows are packed at the clipped width: for (-4, 20) that is 2, so byte 3 comes from
      // (1, 21). With a width of 0 `inside` is false and the divisions are not reached.
      const uint8_t want =
          inside ? s.background[size_t(c.Y + i / c.W) * 320 + size_t(c.X) + i % c.W] : 0xEE;
      ASSERT_EQ(data[i], want) << at << " byte " << i;
    }
    // Restoring puts back exactly what was saved, and nothing for an empty save.
    std::fill(s.video(), s.video() + 64000, uint8_t(1));
    vga::RestoreUnder256(b);
    Bytes expected(64000, 1);
    if (saved)
      for (size_t i = 0; i < size_t(c.W) * c.H; ++i)
        expected[size_t(c.Y + i / c.W) * 320 + size_t(c.X) + i % c.W] = data[i];
    EXPECT_EQ(s.screen_bytes(), expected) << at;
  }
}

TEST(HidePointer256, TwiceInARowAndShowTwiceChangeNothingMore) {
  PointerScreen s;
  vga::InitPointer256();
  vga::HidePointer256();
  EXPECT_EQ(s.screen_bytes(), s.background);
  EXPECT_EQ(flags(), (Flags{true, false, false}));
  s.pixel(0, 0) = 222;  // a change since the hide; a second hide must not undo it
  vga::HidePointer256();
  EXPECT_EQ(s.pixel(0, 0), 222);
  s.pixel(0, 0) = s.background[0];
  s.move(30, 40);  // hidden: the position follows, nothing is drawn
  EXPECT_EQ(s.screen_bytes(), s.background);
  vga::ShowPointer256();
  EXPECT_EQ(s.screen_bytes(), s.with_pointer(30, 40));
  EXPECT_EQ(flags(), (Flags{true, true, true}));
  vga::ShowPointer256();
  EXPECT_EQ(s.screen_bytes(), s.with_pointer(30, 40));
  s.move(35, 45);
  EXPECT_EQ(s.screen_bytes(), s.with_pointer(35, 45))
      << "a second show saved the pointer as background";
}

TEST(HidePointer256, TextWrittenWhileHiddenSurvivesThePointer) {
  PointerScreen s;
  vga::InitPointer256();
  s.move(8, 8);
  vga::HidePointer256();
  pc::crt_set_direct_video(false);
  pc::crt_gotoxy(2, 2);
  pc::crt_textcolor(14);
  pc::crt_write("WW");  // cells (8..23, 8..15), under the pointer
  const Bytes text = s.screen_bytes();
  // If the text had not reached the screen, the comparisons below would prove nothing about it.
  ASSERT_NE(text, s.background);
  vga::ShowPointer256();
  // with_pointer builds on this field, so from here on the text counts as background.
  s.background = text;
  EXPECT_EQ(s.screen_bytes(), s.with_pointer(8, 8));
  s.move(100, 100);
  EXPECT_EQ(s.screen_bytes(), s.with_pointer(100, 100));
  vga::HidePointer256();
  EXPECT_EQ(s.screen_bytes(), text);
}

TEST(DonePointer256, DropsTheRoutineAndGivesEverythingBack) {
  PointerScreen s;
  vga::InitPointer256();
  s.move(40, 40);
  vga::DonePointer256();
  EXPECT_EQ(flags(), (Flags{false, false, false}));
  EXPECT_EQ(s.m().mouse.event_mask, 0);
  EXPECT_EQ(s.screen_bytes(), s.background);
  EXPECT_EQ(pc::memavail(), s.heap_before);
  EXPECT_EQ(vga::vblock(2).Free, 1);
  EXPECT_EQ(vga::vblock(3).Free, 1);
  // A routine still installed would now draw from released memory.
  s.move(90, 90);
  EXPECT_EQ(s.screen_bytes(), s.background);
}

TEST(InitPointer256, WithoutADriverTheLifeCycleCallsNothingAndDrawsNothing) {
  for (pc::MouseKind kind : {pc::MouseKind::None, pc::MouseKind::Iret, pc::MouseKind::Dead}) {
    pc::Settings settings;
    settings.mouse = kind;
    PointerScreen s(settings);
    // Detection comes before the clock is read, so its cost stays out of the comparison below.
    vga::DetectMouse256();
    EXPECT_EQ(vga::mouseDriver256().MouseState, -2);
    // Every driver call costs the machine time, and so does every video access.
    const uint64_t clock = s.m().clock.now_ns;
    vga::InitPointer256();
    vga::HidePointer256();
    vga::ShowPointer256();
    s.move(10, 10);
    vga::DonePointer256();
    EXPECT_EQ(s.m().clock.now_ns, clock);
    EXPECT_EQ(s.screen_bytes(), s.background);
    EXPECT_EQ(flags(), (Flags{false, false, false}));
    EXPECT_EQ(pc::memavail(), s.heap_before);  // the sprites are still released
    EXPECT_EQ(vga::vblock(2).Free, 1);
  }
}

TEST(DetectMouse256, RunsOnce) {
  PointerScreen s;
  vga::DetectMouse256();
  EXPECT_EQ(vga::mouseDriver256().MouseState, 0);
  // MouseState would look the same after a second detection; a clock that stands still shows that
  // the driver was not asked again.
  const uint64_t clock = s.m().clock.now_ns;
  vga::DetectMouse256();
  EXPECT_EQ(s.m().clock.now_ns, clock);
}

TEST(PointerGuard256, AFatalExitWhileInstalledStopsTheDriverCalls) {
  PointerScreen s;
  EXPECT_EQ(exit_code_of([&] {
              // Made before InitPointer256, so the guard covers the whole time the routine is
              // installed.
              const vga::PointerGuard256 guard;
              vga::InitPointer256();
              ASSERT_EQ(s.m().mouse.event_mask, 0x0001);
              vga::Fatal256("Not enough VBlocks");
            }),
            1);
  EXPECT_EQ(s.m().mouse.event_mask, 0);
  EXPECT_EQ(s.m().output(), "Not enough VBlocks\r\n");
}

TEST(InitPointer256, NoFreeVBlockForTheSaveBlocksEndsTheProgram) {
  PointerScreen s;
  // InitPointer256 needs two blocks to save into; after these 18, that many are no longer free.
  for (int i = 0; i < 18; ++i) {
    uint8_t b = 0;
    vga::NewVBlock(b, 1, 1);
  }
  EXPECT_EQ(exit_code_of([] { vga::InitPointer256(); }), 1);
  EXPECT_EQ(s.m().output(), "Not enough VBlocks\r\n");
  EXPECT_FALSE(vga::mouse256().PointerInstalled);
}

TEST(LargestSpriteArea256, TheLargestHeightTimesWidthPlusTwo) {
  const auto area_of = [](std::vector<Sprite> sprites) {
    PointerScreen s({}, sprites);
    return vga::LargestSpriteArea256();
  };
  EXPECT_EQ(area_of({}), 0);
  // 3x2 gives 2 * (3 + 2) = 10 and the arrow 5 * (6 + 2) = 40. The largest stands in the middle,
  // so taking the first or last sprite would fail.
  EXPECT_EQ(
      area_of({make_sprite(3, 2, [](int, int) { return 1; }), arrow(), make_sprite(0, 7, nullptr)}),
      40);
  // 254 x 256 pixels fit a record, but 256 x 256 does not fit 16 bits.
  EXPECT_EQ(area_of({make_sprite(254, 256, [](int, int) { return 1; })}), 0xFFFF);
}

TEST(InitPointer256, APointerSpriteOutsideTheSetDrawsNothing) {
  // The set holds one sprite and numbers start at 1, so 0 lies just below it and 2 just above.
  for (uint16_t sprite : {0, 2}) {
    PointerScreen s;
    vga::mouse256().PointerSprite = sprite;
    vga::InitPointer256();
    s.move(20, 20);
    EXPECT_EQ(s.screen_bytes(), s.background) << sprite;
    vga::DonePointer256();
    EXPECT_EQ(pc::memavail(), s.heap_before) << sprite;
  }
}

}  // namespace
