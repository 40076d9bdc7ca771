#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_machine.h"

namespace {

using pc::InputEvent;

// How a program decides whether a driver is there: the vector, the word it points
// at, then the reset call.
bool driver_present() {
  const pc::FarPtr v = pc::get_int_vector(0x33);
  if (v.is_nil() || pc::peekw(v) == 0x00CF) return false;
  pc::Regs r;
  r.ax = 0;
  pc::intr(0x33, r);
  return r.ax != 0;
}

TEST(MouseDriver, FourPresenceModes) {
  struct Case {
    pc::MouseKind kind;
    bool vector_nil, iret, present;
  };
  for (Case c : {Case{pc::MouseKind::Driver, false, false, true},
                 Case{pc::MouseKind::None, true, false, false},
                 Case{pc::MouseKind::Iret, false, true, false},
                 Case{pc::MouseKind::Dead, false, false, false}}) {
    pc::MachineConfig s;
    s.mouse = c.kind;
    TestMachine t(s);
    const pc::FarPtr v = pc::get_int_vector(0x33);
    EXPECT_EQ(v.is_nil(), c.vector_nil);
    if (!v.is_nil()) {
      EXPECT_EQ(pc::peekw(v) == 0x00CF, c.iret);
    }
    EXPECT_EQ(driver_present(), c.present);
  }
}

std::vector<std::pair<int, int>> g_calls;
void record_call(pc::Regs& r) {
  g_calls.emplace_back(r.cx, r.dx);
}

void move(pc::Machine& m, int x, int y) {
  InputEvent e;
  e.kind = InputEvent::Kind::MouseMove;
  e.x = x;
  e.y = y;
  m.deliver(e);
}

TEST(MouseDriver, PositionRangesAndEventRoutine) {
  TestMachine t;
  pc::Regs r;
  r.ax = 0x0013;
  pc::intr(0x10, r);
  ASSERT_TRUE(driver_present());
  r = {};
  r.ax = 7;
  r.cx = 0;
  r.dx = 319;
  pc::intr(0x33, r);
  r.ax = 8;
  r.cx = 0;
  r.dx = 199;
  pc::intr(0x33, r);
  r.ax = 4;
  r.cx = 160;
  r.dx = 75;
  pc::intr(0x33, r);
  r.ax = 3;
  pc::intr(0x33, r);
  EXPECT_EQ(r.cx, 160);
  EXPECT_EQ(r.dx, 75);

  g_calls.clear();
  const pc::FarPtr routine = pc::far_routine(record_call);
  r.ax = 0x0C;
  r.cx = 1;
  r.es = routine.seg;
  r.dx = routine.off;
  pc::intr(0x33, r);
  move(t.m, 400, -5);  // clamped to the ranges
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0], std::make_pair(319, 0));
  move(t.m, 319, 0);  // no change, no call
  EXPECT_EQ(g_calls.size(), 1u);
  InputEvent press;
  press.kind = InputEvent::Kind::Button;
  press.down = true;
  t.m.deliver(press);  // mask 1 asks for movement only
  EXPECT_EQ(g_calls.size(), 1u);
  r.ax = 3;
  pc::intr(0x33, r);
  EXPECT_EQ(r.bx, 1);
  r.ax = 0x0C;
  r.cx = 0;
  pc::intr(0x33, r);
  move(t.m, 10, 10);
  EXPECT_EQ(g_calls.size(), 1u);
}

TEST(MouseDriver, ScriptedMovesArriveOnlyAtInterruptPoints) {
  TestMachine t;
  pc::Regs r;
  r.ax = 0x0013;
  pc::intr(0x10, r);
  r.ax = 0;
  pc::intr(0x33, r);
  g_calls.clear();
  const pc::FarPtr routine = pc::far_routine(record_call);
  r.ax = 0x0C;
  r.cx = 1;
  r.es = routine.seg;
  r.dx = routine.off;
  pc::intr(0x33, r);
  pc::ScriptEvent e;
  e.time_ns = 1'000'000;
  e.event.kind = InputEvent::Kind::MouseMove;
  e.event.x = 50;
  e.event.y = 60;
  t.set_script({e});
  // Video memory writes are no interrupt points: time passes, nothing is delivered.
  for (int i = 0; i < 20000; ++i) pc::pokeb(pc::FarPtr{0xA000, uint16_t(i)}, 1);
  ASSERT_GT(t.m.clock.now_ns, 1'000'000u);
  EXPECT_TRUE(g_calls.empty());
  // With interrupts disabled a port read delivers nothing either.
  pc::cli();
  pc::inp(pc::port::kInputStatus1);
  EXPECT_TRUE(g_calls.empty());
  pc::sti();
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0], std::make_pair(50, 60));
}

// What the adapter held when the event routine ran.
struct SeenByRoutine {
  int calls = 0;
  uint64_t at_ns = 0;
  uint8_t gc_index = 0, bit_mask = 0;
} g_seen;

void record_adapter(pc::Regs&) {
  const pc::Machine& m = pc::machine();
  ++g_seen.calls;
  g_seen.at_ns = m.clock.now_ns;
  g_seen.gc_index = m.adapter.gc_index;
  g_seen.bit_mask = m.adapter.gc.reg[pc::gc::kBitMask];
}

// An indexed register write is two port writes, each an interrupt point after its
// time: input due by the end of the index write is served before the index is
// written, input due by the end of the value write before the value is.
TEST(MouseDriver, InputDueInsideAnIndexedWriteArrivesBetweenItsTwoPorts) {
  const uint64_t io = pc::MachineConfig{}.profile.io_ns;
  struct Case {
    uint64_t due_after, served_after;
    bool index_written;
  };
  for (const Case c :
       {Case{io, io, false}, Case{io + 1, 2 * io, true}, Case{2 * io, 2 * io, true}}) {
    TestMachine t;
    set_video_mode(0x10);
    pc::Regs r;
    r.ax = 0;
    pc::intr(0x33, r);
    const pc::FarPtr routine = pc::far_routine(record_adapter);
    r.ax = 0x0C;
    r.cx = 1;
    r.es = routine.seg;
    r.dx = routine.off;
    pc::intr(0x33, r);
    pc::outp(pc::port::kGcIndex, pc::gc::kMode);
    g_seen = {};
    const uint64_t start = t.m.clock.now_ns;
    pc::ScriptEvent e;
    e.time_ns = start + c.due_after;
    e.event.kind = InputEvent::Kind::MouseMove;
    e.event.x = 50;
    e.event.y = 60;
    t.set_script({e});
    pc::write_gc(pc::gc::kBitMask, 0x3C);
    ASSERT_EQ(g_seen.calls, 1) << c.due_after;
    EXPECT_EQ(g_seen.at_ns, start + c.served_after);
    EXPECT_EQ(g_seen.gc_index, c.index_written ? pc::gc::kBitMask : pc::gc::kMode);
    EXPECT_EQ(g_seen.bit_mask, 0xFF);
    EXPECT_EQ(t.m.adapter.gc.reg[pc::gc::kBitMask], 0x3C);
    EXPECT_EQ(t.m.clock.now_ns, start + 2 * io);
  }
}

}  // namespace
