/*
 * Tests the heap allocator on its own, then through the getmem and freemem calls of a running
 * machine, and last the buffers taken from the machine's stack. The allocator reports failure by
 * its return value, whereas getmem and freemem turn it into run-time errors. Those calls take no
 * machine argument, so a TestMachine has to exist before them.
 */
#include <gtest/gtest.h>

#include "tests/support/test_machine.h"

namespace {

TEST(Heap, FirstFitWithCoalescingGivesBackTheStartingBlock) {
  pc::Heap h(0x10000, 4096);
  const uint32_t start = h.largest_free();
  EXPECT_EQ(start, 4096u);
  // The sizes round up to 104, 200 and 304 bytes.
  auto a = h.allocate(100), b = h.allocate(200), c = h.allocate(300);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(*a, 0x10000u);
  EXPECT_EQ(*b, 0x10000u + 104);  // 8-byte granularity
  EXPECT_TRUE(h.release(*b, 200));
  // Fragmented: the hole of 200 is smaller than the tail.
  EXPECT_EQ(h.largest_free(), 4096u - 104 - 200 - 304);
  EXPECT_EQ(h.total_free(), 4096u - 104 - 304);
  // 150 rounds up to 152, which leaves 48 bytes of the hole free behind it.
  auto d = h.allocate(150);  // first fit takes the hole
  EXPECT_EQ(*d, *b);
  EXPECT_TRUE(h.release(*a, 100));
  EXPECT_TRUE(h.release(*c, 300));
  // Released last, this block lies between two free stretches and has to join both, or the largest
  // block would stay below 4096.
  EXPECT_TRUE(h.release(*d, 150));
  EXPECT_EQ(h.largest_free(), start);
}

TEST(Heap, ExactFitSucceedsAndOneByteMoreFails) {
  pc::Heap h(0x10000, 1024);
  auto a = h.allocate(24);
  const uint32_t largest = h.largest_free();
  // 24 bytes are taken, so 1000 remain; 1001 must not be rounded down to fit.
  EXPECT_FALSE(h.allocate(largest + 1));
  EXPECT_TRUE(h.allocate(largest));
  EXPECT_EQ(h.largest_free(), 0u);
  EXPECT_TRUE(a);
}

TEST(Heap, ReleasingWhatWasNotAllocatedIsRefused) {
  pc::Heap h(0x10000, 1024);
  auto a = h.allocate(64);
  EXPECT_FALSE(h.release(*a + 64, 64));  // free space
  EXPECT_TRUE(h.release(*a, 64));
  EXPECT_FALSE(h.release(*a, 64));  // twice
  EXPECT_FALSE(h.release(0x20000, 8));
}

TEST(Heap, UnguardedFailureIsRunTimeError203) {
  pc::MachineConfig s;
  s.heap_bytes = 1000;
  TestMachine t(s);
  EXPECT_EQ(pc::maxavail(), 1000u);
  const pc::FarPtr p = pc::getmem(1000);
  EXPECT_EQ(p.linear(), pc::kHeapBase);
  EXPECT_EQ(exit_code_of([] { pc::getmem(1); }), 203);
  EXPECT_EQ(t.m.output(), "Runtime error 203 at GetMem.\r\n");
  pc::freemem(p, 1000);
  EXPECT_EQ(pc::maxavail(), 1000u);
  // The second release of the same block, which Heap::release answers with false, is run-time
  // error 204 here.
  EXPECT_EQ(exit_code_of([&] { pc::freemem(p, 1000); }), 204);
}

}  // namespace

namespace {

TEST(Heap, ABlockFitsOneSegmentFromItsPointer) {
  TestMachine t;
  pc::getmem(8);  // the next block starts at offset 8 of its segment
  EXPECT_FALSE(pc::try_getmem(pc::kMaxBlockBytes + 1));
  const auto p = pc::try_getmem(pc::kMaxBlockBytes);
  ASSERT_TRUE(p);
  EXPECT_LE(uint32_t(p->off) + pc::kMaxBlockBytes, 0x10000u);
  // A request for nothing succeeds with a nil pointer, unlike a failure, which gives no pointer at
  // all.
  EXPECT_TRUE(pc::try_getmem(0)->is_nil());
}

}  // namespace

namespace {

TEST(StackBuffer, LocalBuffersBelowTheHeapReleasedInOrder) {
  TestMachine t;
  const uint32_t heap = pc::maxavail();
  {
    // The stack grows down, so b lies directly below a, and leaving the scope releases b first.
    pc::StackBuffer a(3), b(768);
    EXPECT_EQ(a.ptr().seg, pc::kStackSegment);
    EXPECT_EQ(a.ptr().off, pc::kStackTop - 4);  // whole words
    EXPECT_EQ(b.ptr().off, pc::kStackTop - 4 - 768);
    EXPECT_LT(b.ptr().linear(), pc::kHeapBase);
    pc::pokeb(b.ptr() + 767, 9);
    EXPECT_EQ(pc::maxavail(), heap);  // the heap plays no part
  }
  EXPECT_EQ(t.m.stack_pointer, pc::kStackTop);
  // A stack that cannot hold one more buffer is run-time error 202.
  EXPECT_EQ(exit_code_of([] {
              pc::StackBuffer big(0x8000);
              pc::StackBuffer more(0x8000);
            }),
            202);
  // The error leaves the block halfway, yet the space of the first buffer must be given back as
  // well.
  EXPECT_EQ(t.m.stack_pointer, pc::kStackTop);
}

}  // namespace
