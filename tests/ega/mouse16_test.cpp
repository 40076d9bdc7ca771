/*
 * Tests the mouse pointer drawn on the visual page: where it appears, what it saves beneath
 * itself, and how it is hidden, shown and released. The fixture loads a sprite set into the state
 * behind mouse16(), InitPointer16 draws the pointer and installs the event routine, and delivered
 * mouse moves then drive that routine. Most results are judged by comparing a whole page of video
 * memory with a model, the background plus a sprite at the expected place. Page 0 is shown and
 * page 1 drawn on until a test flips them.
 */
#include "ega/mouse16.h"

#include <gtest/gtest.h>

#include <string>

#include "ega/egapages.h"
#include "tests/ega/planar_sprites.h"

namespace {

using namespace sprite16_test;
using ega::egapages;
using ega::mouse16;

// The pointer: 16 x 11, an arrow whose tip (0, 0) is opaque.
Sprite arrow() {
  // Opaque colours run from 1 to 15 and never 0, so an arrow pixel cannot pass for black: the tip
  // gets 1, and (10, 10) gets 20 % 15 + 1 = 6. Pixels right of the diagonal get -1 and leave the
  // background showing.
  return make_sprite(2, 11, [](int x, int y) { return x <= y ? (x + y) % 15 + 1 : -1; });
}

struct Flags {
  // Hiding clears visible and tracking but leaves installed set; DonePointer16 clears all three.
  bool installed, visible, tracking;
  friend bool operator==(const Flags&, const Flags&) = default;
};
Flags flags() {
  const ega::Mouse16State& m = mouse16();
  return {m.PointerInstalled, m.PointerVisible, m.PointerTracking};
}

class Pointer : public SpriteScreen {
 protected:
  void SetUp() override {
    SpriteScreen::SetUp();
    bgi::setactivepage(egapages().ActivePage);
    // Taken before load, so a later comparison covers the sprites as well as the save buffers.
    heap_before = pc::memavail();
  }
  // An empty list writes an empty file, which gives a set without sprites.
  void load(const std::vector<Sprite>& sprites = {arrow()}) {
    std::vector<Bytes> records;
    for (const Sprite& s : sprites) records.push_back(record(s));
    ega::LoadSprites16(mouse16().PointerSprites, file("POINTER.SPR", joined(records)));
  }
  // Goes through pc::machine() and not the fixture's own machine, so it also reaches the machines
  // that the test without a driver creates.
  void move(int x, int y) {
    pc::InputEvent e;
    e.kind = pc::InputEvent::Kind::MouseMove;
    e.x = x;
    e.y = y;
    pc::machine().deliver(e);
  }
  // The visual page's background with the pointer's top-left pixel at (x, y).
  Words with_pointer(int x, int y, const Sprite& s = arrow()) {
    // The visual page is looked up at the call, so after FlipPages the same call describes the
    // other page.
    return with_sprite(background[size_t(egapages().VisualPage)], s, x, y);
  }
  uint32_t heap_before = 0;
};

TEST_F(Pointer, InitDrawsAtTheDriversPositionOnTheVisualPageAndInstallsTheRoutine) {
  load();
  ega::InitPointer16();
  const ega::Mouse16State& m = mouse16();
  EXPECT_EQ(flags(), (Flags{true, true, true}));
  EXPECT_EQ(m.MouseState, 0);
  EXPECT_EQ(m.MouseX, 320);
  EXPECT_EQ(m.MouseY, 175);
  EXPECT_EQ(words(0), with_pointer(320, 175));
  EXPECT_EQ(words(1), background[1]);
  // The pointer is drawn on the visual page, yet the program's active page must come out
  // unchanged.
  EXPECT_EQ(egapages().ActivePage, 1);
  const pc::MouseDriver& driver = pc::machine().mouse;
  EXPECT_EQ(driver.event_mask, 0x0001);
  EXPECT_FALSE(driver.event_routine.is_nil());
  expect_at_rest("init", true);
}

TEST_F(Pointer, TheEventRoutineMovesThePointerAndPutsTheBackgroundBack) {
  load();
  ega::InitPointer16();
  struct Case {
    int16_t hot_x, hot_y;
    int mx, my;
  };
  const Case cases[] = {
      {0, 0, 0, 0}, {0, 0, 100, 50}, {5, 2, 2, 40}, {3, 3, 1, 1}, {0, 0, 630, 345}, {0, 0, 333, 7},
  };
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.mx) + "," + std::to_string(c.my);
    // The hot spot changes while the pointer is on the screen, so the old image must be taken away
    // where it was saved, not at a place worked out from the new hot spot. With hot spot (5, 2)
    // and the mouse at (2, 40) the sprite's corner is at (-3, 38), clipped at the left.
    mouse16().HotX = c.hot_x;
    mouse16().HotY = c.hot_y;
    move(c.mx, c.my);
    EXPECT_EQ(mouse16().MouseX, c.mx);
    EXPECT_EQ(mouse16().MouseY, c.my);
    EXPECT_EQ(words(0), with_pointer(c.mx - c.hot_x, c.my - c.hot_y)) << where;
    EXPECT_EQ(words(1), background[1]) << where;
    EXPECT_EQ(egapages().ActivePage, 1) << where;
    expect_at_rest(where, true);
  }
}

TEST_F(Pointer, AtTheTopLeftCornerTheTipIsPixelZero) {
  load();
  ega::InitPointer16();
  move(0, 0);
  EXPECT_EQ(adapter().planar_pixel(0, 0, 0), arrow().at(0, 0));
  EXPECT_EQ(words(0), with_pointer(0, 0));
}

TEST_F(Pointer, AtTheBottomRightCornerOneColumnAndTwoRowsAreSaved) {
  load();
  ega::InitPointer16();
  move(639, 349);
  const ega::UnderPointerRecord& u = mouse16().UnderPointer[0];
  EXPECT_EQ(u.X1, 639);
  EXPECT_EQ(u.Y1, 349);
  EXPECT_EQ(u.X2, 639);
  EXPECT_EQ(u.Y2, 349);
  const ega::SavedRect16 saved = ega::ReadSavedRect16(u.Buffer);
  // Pixel 639 lies in byte column 79, the last, so one column is enough. The header counts one
  // row, but SaveRect16 stores one more than it counts, hence two rows.
  EXPECT_EQ(saved.BytesPerRow, 1);
  EXPECT_EQ(saved.RowCount, 1);
  // Of the pointer only its top-left pixel is on the screen.
  Words want = background[0];
  set_pixel(want, 639, 349, arrow().at(0, 0));
  EXPECT_EQ(words(0), want);
  move(10, 10);
  EXPECT_EQ(words(0), with_pointer(10, 10));
}

TEST_F(Pointer, AHotSpotRightOfTheMouseClipsThePointerAtTheLeftEdge) {
  load();
  mouse16().HotX = 12;
  ega::InitPointer16();
  move(4, 60);
  // 4 - 12 = -8: the drawing position may be negative, while the saved rectangle is clipped to
  // start at column 0.
  EXPECT_EQ(mouse16().DrawX, -8);
  EXPECT_EQ(mouse16().UnderPointer[0].X1, 0);
  EXPECT_EQ(words(0), with_pointer(-8, 60));
  ega::HidePointer16();
  EXPECT_EQ(words(0), background[0]);
}

TEST_F(Pointer, HideAndShowTwiceDoNothingTheSecondTime) {
  load();
  ega::InitPointer16();
  move(50, 60);
  ega::HidePointer16();
  EXPECT_EQ(words(0), background[0]);
  EXPECT_EQ(flags(), (Flags{true, false, false}));
  expect_at_rest("hide", true);
  set_pixel(background[0], 50, 60, 3);  // drawn since the hide; a second hide keeps it
  // The pixel goes into both the model and video memory, so a second hide that restored the old
  // rectangle again would show as a difference.
  std::copy(background[0].begin(), background[0].end(), adapter().planes.begin());
  ega::HidePointer16();
  EXPECT_EQ(words(0), background[0]);
  move(200, 100);  // hidden: the position follows, nothing is drawn
  EXPECT_EQ(words(0), background[0]);
  ega::ShowPointer16();
  EXPECT_EQ(words(0), with_pointer(200, 100));
  EXPECT_EQ(flags(), (Flags{true, true, true}));
  expect_at_rest("show", true);
  ega::ShowPointer16();
  // The move makes a wrong second save visible, because it puts the saved background back at (200,
  // 100).
  move(300, 200);
  EXPECT_EQ(words(0), with_pointer(300, 200)) << "a second show saved the pointer as background";
  ega::HidePointer16();
  EXPECT_EQ(words(0), background[0]);
}

TEST_F(Pointer, AfterMovesTheHideLeavesTheVisualPageAsItWas) {
  load();
  ega::InitPointer16();
  // 97 leaves 1 when divided by 8 and 640 is a multiple of 8, so x % 8 equals i % 8 and the forty
  // moves draw the pointer at each of the eight bit shifts five times.
  for (int i = 0; i < 40; ++i) move((i * 97) % 640, (i * 53) % 350);
  move(639, 349);
  move(0, 349);
  ega::HidePointer16();
  EXPECT_EQ(words(0), background[0]);
  EXPECT_EQ(words(1), background[1]);
}

TEST_F(Pointer, EachPageKeepsItsOwnBackgroundAcrossAFlip) {
  load();
  ega::InitPointer16();
  move(40, 40);
  // Hiding before the flip cleans page 0; the pointer would otherwise stay on it.
  ega::HidePointer16();
  ega::FlipPages();  // page 1 shown, page 0 drawn on
  ega::ShowPointer16();
  EXPECT_EQ(words(1), with_pointer(40, 40));
  EXPECT_EQ(words(0), background[0]);
  move(80, 90);
  EXPECT_EQ(words(1), with_pointer(80, 90));
  EXPECT_EQ(egapages().ActivePage, 0);
  EXPECT_EQ(mouse16().UnderPointer[1].X1, 80);
  // The records are indexed by page, so the move on page 1 leaves page 0's record at its old
  // position.
  EXPECT_EQ(mouse16().UnderPointer[0].X1, 40);
  ega::HidePointer16();
  EXPECT_EQ(words(1), background[1]);
  EXPECT_EQ(words(0), background[0]);
}

TEST_F(Pointer, AFlipWhileShownPutsNothingBackOnAPageNeverSaved) {
  // The save buffers come from heap memory that held other bytes before.
  const pc::FarPtr used = pc::getmem(8192);
  // A buffer restored before its first save would give 0303h, or 771, as both its width and its
  // row count, and so write over page 1.
  pc::fill_far(used, 8192, 0x03);
  pc::freemem(used, 8192);
  load();
  ega::InitPointer16();
  move(40, 40);
  const Words shown = words(0);
  ega::FlipPages();
  move(80, 90);
  EXPECT_EQ(words(1), with_pointer(80, 90));
  // Neither the flip nor the move touches page 0, so the pointer drawn there before the flip
  // remains.
  EXPECT_EQ(words(0), shown);
}

TEST_F(Pointer, DoneDropsTheRoutineAndGivesEverythingBack) {
  load();
  ega::InitPointer16();
  move(100, 100);
  ega::DonePointer16();
  expect_at_rest("done", true);
  EXPECT_EQ(flags(), (Flags{false, false, false}));
  EXPECT_EQ(pc::machine().mouse.event_mask, 0);
  EXPECT_EQ(words(0), background[0]);
  EXPECT_EQ(pc::memavail(), heap_before);
  move(200, 200);
  EXPECT_EQ(words(0), background[0]);
}

TEST_F(Pointer, WithoutADriverNothingIsCalledOrDrawn) {
  for (pc::MouseKind kind : {pc::MouseKind::None, pc::MouseKind::Iret, pc::MouseKind::Dead}) {
    // A machine of its own for each kind of absent driver.
    pc::Settings settings;
    settings.mouse = kind;
    TestMachine machine(settings);
    int driver = bgi::EGA, mode = bgi::EGAHI;
    bgi::initgraph(&driver, &mode, nullptr);
    // The new machine's pages get the same pattern as the fixture's background, which the
    // comparison below relies on.
    for (uint32_t a = 0; a < 2 * kPageWords; ++a) adapter().planes[a] = pattern(a);
    const uint32_t heap = pc::memavail();
    load();
    ega::DetectMouse16();
    EXPECT_EQ(mouse16().MouseState, -2);
    // Every driver call costs the machine time, and so does every video access.
    const uint64_t clock = pc::machine().clock.now_ns;
    ega::InitPointer16();
    ega::HidePointer16();
    ega::ShowPointer16();
    move(10, 10);
    ega::DonePointer16();
    // An unchanged clock shows that none of the five calls above reached the driver or video
    // memory.
    EXPECT_EQ(pc::machine().clock.now_ns, clock);
    EXPECT_EQ(words(0), background[0]);
    EXPECT_EQ(flags(), (Flags{false, false, false}));
    EXPECT_EQ(pc::memavail(), heap);  // the sprites are still released
  }
}

TEST_F(Pointer, DetectionRunsOnce) {
  ega::DetectMouse16();
  EXPECT_EQ(mouse16().MouseState, 0);
  const uint64_t clock = pc::machine().clock.now_ns;
  ega::DetectMouse16();
  // A second detection that called the driver would have moved the clock.
  EXPECT_EQ(pc::machine().clock.now_ns, clock);
}

TEST_F(Pointer, GetMouseStateReadsButtonsAndPosition) {
  ega::DetectMouse16();
  move(123, 234);
  // Set directly in the driver, since move delivers a position only.
  pc::machine().mouse.buttons = 2;
  int16_t buttons = 0, x = 0, y = 0;
  ega::GetMouseState16(buttons, x, y);
  EXPECT_EQ(buttons, 2);
  EXPECT_EQ(x, 123);
  EXPECT_EQ(y, 234);
}

TEST_F(Pointer, AFatalExitWhileInstalledStopsTheDriverCalls) {
  load();
  EXPECT_EQ(exit_code_of([&] {
              // The guard stands before InitPointer16, so its scope already covers the moment the
              // routine is installed. DonePointer16 is not reached on this path.
              const ega::PointerGuard16 guard;
              ega::InitPointer16();
              ASSERT_EQ(pc::machine().mouse.event_mask, 0x0001);
              ega::Fatal("Not enough memory.");
            }),
            1);
  EXPECT_EQ(pc::machine().mouse.event_mask, 0);
}

TEST_F(Pointer, APointerThatFitsTheSaveBufferExactlyIsDrawnAndTakenAway) {
  // (6 + 1) * (71 + 2) = 511: 4 + 4 * 511 = 2048 bytes.
  const Sprite largest = make_sprite(6, 71, [](int x, int y) { return (x + y) % 16; });
  load({largest});
  ega::InitPointer16();
  // 301 is 8 * 37 + 5, so the 48 pixels reach to 348 and touch byte columns 37 to 43: seven, one
  // more than the sprite's own six.
  move(301, 100);
  EXPECT_EQ(words(0), with_pointer(301, 100, largest));
  ega::HidePointer16();
  EXPECT_EQ(words(0), background[0]);
  ega::DonePointer16();
  EXPECT_EQ(pc::memavail(), heap_before);
}

TEST_F(Pointer, APointerSpriteBeyondTheBufferOrNotLoadedGivesNoPointer) {
  const Sprite too_big = make_sprite(6, 72, [](int, int) { return 5; });  // 7 * 74 > 511
  struct Case {
    const char* what;
    std::vector<Sprite> sprites;
    uint16_t number;
  };
  const Case cases[] = {
      {"too big", {too_big}, 1},
      {"number 0", {arrow()}, 0},
      {"number past the set", {arrow()}, 2},
      {"number past the capacity", {arrow()}, 21},
      {"empty set", {}, 1},
  };
  for (const Case& c : cases) {
    load(c.sprites);
    // Sprites are numbered from 1, so with one arrow loaded both 0 and 2 name no sprite.
    mouse16().PointerSprite = c.number;
    ega::InitPointer16();
    move(301, 100);
    EXPECT_EQ(words(0), background[0]) << c.what;
    // The pointer counts as installed and visible even though there is nothing to draw, so hide
    // and show still run and must cope with having no saved background.
    EXPECT_EQ(flags(), (Flags{true, true, true})) << c.what;
    ega::HidePointer16();
    ega::ShowPointer16();
    EXPECT_EQ(words(0), background[0]) << c.what;
    ega::DonePointer16();
    // Checked in each pass, because the next one loads another set and would hide where a block
    // was lost.
    EXPECT_EQ(pc::memavail(), heap_before) << c.what;
  }
}

}  // namespace
