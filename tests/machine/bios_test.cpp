#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "machine/cp866.h"
#include "machine/services.h"
#include "tests/support/bus_trace.h"
#include "tests/support/test_machine.h"

namespace {

using pc::InputEvent;

void key(pc::Machine& m, uint8_t ascii, uint8_t scan) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = {ascii, scan};
  m.deliver(e);
}

TEST(Keyboard, ExtendedKeysGiveZeroThenTheScanCode) {
  TestMachine t;
  EXPECT_FALSE(pc::crt_keypressed());
  key(t.m, 0, 0x48);  // Up
  key(t.m, 'a', 0x1E);
  key(t.m, 27, 0x01);
  EXPECT_TRUE(pc::crt_keypressed());
  EXPECT_EQ(pc::crt_readkey(), 0);
  EXPECT_TRUE(pc::crt_keypressed());  // the scan code is still waiting
  EXPECT_EQ(pc::crt_readkey(), 0x48);
  EXPECT_EQ(pc::crt_readkey(), 'a');
  EXPECT_EQ(pc::crt_readkey(), 27);
  EXPECT_FALSE(pc::crt_keypressed());
}

TEST(Keyboard, TypeAheadHoldsFifteenKeys) {
  TestMachine t;
  for (int i = 0; i < 20; ++i) key(t.m, uint8_t('a' + i), 0);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(pc::crt_readkey(), 'a' + i);
  // Headless with no script: a key wait ends at once with Enter.
  EXPECT_EQ(pc::crt_readkey(), 13);
}

TEST(Keyboard, HeadlessWaitRunsOnToTheScriptsNextKey) {
  TestMachine t;
  pc::ScriptEvent e;
  e.time_ns = 3'000'000'000;
  e.event.kind = InputEvent::Kind::Key;
  e.event.key = {'x', 0x2D};
  t.set_script({e});
  EXPECT_FALSE(pc::crt_keypressed());
  EXPECT_EQ(pc::crt_readkey(), 'x');
  EXPECT_GE(t.m.clock.now_ns, 3'000'000'000u);
}

TEST(VideoBios, DisplayCombinationAnswersOnlyWithAVga) {
  for (auto kind : {pc::AdapterKind::Vga, pc::AdapterKind::Ega}) {
    pc::MachineConfig s;
    s.adapter = kind;
    TestMachine t(s);
    pc::Regs r;
    r.ax = 0x1A00;
    pc::intr(0x10, r);
    EXPECT_EQ(r.al() == 0x1A, kind == pc::AdapterKind::Vga);
  }
}

TEST(VideoBios, DacBlockLoadFromMemory) {
  TestMachine t;
  for (int i = 0; i < 768; ++i) pc::pokeb(pc::FarPtr{0x3000, uint16_t(i)}, uint8_t(i % 64));
  pc::Regs r;
  r.ax = 0x1012;
  r.bx = 0;
  r.cx = 256;
  r.es = 0x3000;
  r.dx = 0;
  pc::intr(0x10, r);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(t.m.adapter.dac[size_t(i)], i % 64);
}

// A block load from plain memory that nothing watches goes to the DAC at once: the
// same registers, write index and virtual time as the port writes a watched bus sees.
TEST(VideoBios, DacBlockLoadAtOnceAgreesWithThePortWrites) {
  struct Case {
    uint8_t first;
    uint16_t count;
    pc::FarPtr table;
  };
  for (const Case c : {Case{0, 256, {0x3000, 0}}, Case{254, 5, {0x3000, 0}},
                       Case{7, 1, {0x3000, 0x1234}}, Case{0, 3, {0x3000, 0xFFFE}}}) {
    std::array<uint8_t, 768> dac[2];
    uint64_t took[2];
    for (const bool watched : {false, true}) {
      TestMachine t;
      set_video_mode(pc::int10::kModeVga);
      for (uint16_t i = 0; i < 768; ++i) pc::pokeb(c.table + i, uint8_t(i * 7 + 1));
      std::optional<pc::test::BusTrace> trace;
      if (watched) trace.emplace();
      pc::Regs r;
      r.ax = pc::ax_of(pc::int10::kPalette, pc::int10::kSetDacBlock);
      r.bx = c.first;
      r.cx = c.count;
      r.es = c.table.seg;
      r.dx = c.table.off;
      const uint64_t before = t.m.clock.now_ns;
      pc::intr(pc::vec::kVideo, r);
      took[watched] = t.m.clock.now_ns - before;
      pc::outp(pc::port::kDacData, 0x15);  // where the write index was left
      dac[watched] = t.m.adapter.dac;
    }
    EXPECT_EQ(dac[0], dac[1]) << int(c.first) << " " << c.count;
    EXPECT_EQ(took[0], took[1]) << int(c.first) << " " << c.count;
    EXPECT_EQ(dac[0][c.first * 3u + 1], 8) << int(c.first);  // the table's second byte
  }
}

// The palette services go through the adapter's ports, so a program that goes on
// with the ports finds them where the hardware would leave them.
TEST(VideoBios, PaletteAndDacServicesLeaveThePortsAsTheHardwareWould) {
  TestMachine t;
  set_video_mode(0x10);
  pc::outp(pc::port::kAttrAddressData, 2);  // the flip-flop left in its data state
  pc::Regs r;
  r.ax = 0x1000;
  r.bx = 0x2A05;  // register 5 := 2Ah
  pc::intr(0x10, r);
  EXPECT_EQ(t.m.adapter.attr[5], 0x2A);
  EXPECT_EQ(t.m.adapter.attr[2], 2);  // untouched: the status read reset the flip-flop
  pc::outp(pc::port::kAttrAddressData, 6);
  pc::outp(pc::port::kAttrAddressData, 9);
  EXPECT_EQ(t.m.adapter.attr[6], 9);

  r.ax = 0x1010;
  r.bx = 0x0007;
  r.dx = 0x7F00;  // red beyond 6 bits
  r.cx = 0x0102;
  pc::intr(0x10, r);
  EXPECT_EQ(t.m.adapter.dac[21], 0x3F);
  EXPECT_EQ(t.m.adapter.dac[22], 1);
  EXPECT_EQ(t.m.adapter.dac[23], 2);
  pc::outp(pc::port::kDacData, 11);  // the write index moved on to entry 8
  EXPECT_EQ(t.m.adapter.dac[24], 11);
}

// The palette services reach the adapter through the bus: a watching test sees each
// of their port accesses, and the call costs one interrupt's time, the block load its
// port time too.
TEST(VideoBios, PaletteAndDacServicesAreSeenOnTheBus) {
  TestMachine t;
  set_video_mode(pc::int10::kModeEga);
  const uint32_t io = t.m.profile().io_ns;
  pc::test::BusTrace trace;
  pc::Regs r;
  r.ax = pc::ax_of(pc::int10::kPalette, pc::int10::kSetPaletteRegister);
  r.bx = 0x2A05;
  uint64_t before = t.m.clock.now_ns;
  pc::intr(pc::vec::kVideo, r);
  EXPECT_EQ(t.m.clock.now_ns - before, io);
  std::vector<std::string> seen = trace.ports();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].rfind("in 3DAh", 0), 0u) << seen[0];
  EXPECT_EQ(seen[1], "out 3C0h <- 05h");
  EXPECT_EQ(seen[2], "out 3C0h <- 2Ah");

  trace.clear();
  r.ax = pc::ax_of(pc::int10::kPalette, pc::int10::kSetDacRegister);
  r.bx = 0x0007;
  r.dx = 0x1100;
  r.cx = 0x2233;
  pc::intr(pc::vec::kVideo, r);
  EXPECT_EQ(trace.ports(), (std::vector<std::string>{"out 3C8h <- 07h", "out 3C9h <- 11h",
                                                     "out 3C9h <- 22h", "out 3C9h <- 33h"}));

  const pc::FarPtr table{0x3000, 0};
  for (uint16_t i = 0; i < 6; ++i) pc::pokeb(table + i, uint8_t(i + 1));
  trace.clear();
  r.ax = pc::ax_of(pc::int10::kPalette, pc::int10::kSetDacBlock);
  r.bx = 254;
  r.cx = 5;  // only two registers remain above 254
  r.es = table.seg;
  r.dx = table.off;
  before = t.m.clock.now_ns;
  pc::intr(pc::vec::kVideo, r);
  EXPECT_EQ(t.m.clock.now_ns - before, io + 6 * (io + t.m.profile().ram_ns));
  seen = trace.ports();
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0], "out 3C8h <- FEh");
  for (size_t i = 1; i < 7; ++i) {
    char want[32];
    std::snprintf(want, sizeof want, "out 3C9h <- %02Xh", unsigned(i));
    EXPECT_EQ(seen[i], want);
  }
  EXPECT_EQ(t.m.adapter.dac[254 * 3 + 5], 6);
}

TEST(VideoBios, CharacterOutputInMode13hDrawsTheGlyphInTheAttributeColour) {
  TestMachine t;
  set_video_mode(0x13);
  EXPECT_EQ(t.m.adapter.bytes()[0], 0);
  pc::crt_set_direct_video(false);
  pc::crt_gotoxy(3, 2);
  pc::crt_textcolor(200);   // attribute 88h: colour index 136
  const uint8_t ch = 0x8A;  // Cyrillic capital Ka
  pc::crt_write(std::string_view(reinterpret_cast<const char*>(&ch), 1));
  const auto& glyph = pc::font8x8[ch];
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      const uint8_t px = t.m.adapter.bytes()[(8 + row) * 320 + 16 + col];
      EXPECT_EQ(px, glyph[size_t(row)] & (0x80 >> col) ? 0x88 : 0) << row << "," << col;
    }
  EXPECT_EQ(t.m.ram()[0x450], 3);  // the cursor moved on
  EXPECT_EQ(t.m.output(), "");
}

TEST(Console, TextColourRuleKeepsBackgroundAndBlinksAbove15) {
  TestMachine t;
  struct Case {
    uint8_t colour, attr;
  };
  for (Case c :
       {Case{110, 0x8E}, Case{200, 0x88}, Case{14, 0x0E}, Case{15, 0x0F}, Case{16, 0x80}}) {
    t.m.console.text_attr = 0x07;
    pc::crt_textcolor(c.colour);
    EXPECT_EQ(t.m.console.text_attr, c.attr) << int(c.colour);
  }
  t.m.console.text_attr = 0x17;  // blue background
  pc::crt_textcolor(110);
  EXPECT_EQ(t.m.console.text_attr, 0x1E | 0x80);
}

TEST(Console, TextModeGoesToStandardOutputAsCp866) {
  TestMachine t;
  pc::crt_writeln("By!");
  EXPECT_EQ(t.m.output(), "By!\r\n");
  EXPECT_EQ(pc::cp866_to_utf8("\x8D\xA5\xE2"), "Нет");
}

}  // namespace
