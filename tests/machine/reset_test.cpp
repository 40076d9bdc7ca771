#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "tests/support/test_machine.h"

namespace {

struct Unit {
  int value = 0;
};

// A machine used as a program uses one, then reset, is in every part the machine
// its settings build.
TEST(Reset, GivesBackTheMachineAsConstructed) {
  pc::Settings s;
  s.seed = 7;
  s.heap_bytes = 100000;
  const std::string path = testing::TempDir() + "reset_test.dat";
  std::ofstream(path) << "data";

  TestMachine used(s);
  set_video_mode(0x13);
  pc::outp(pc::port::kSeqIndex, 2);
  pc::outp(pc::port::kSeqData, 0x03);
  pc::pokeb({0x2000, 5}, 0x77);
  pc::pokeb({0xA000, 9}, 0x55);
  pc::getmem(5000);
  pc::random(100);
  pc::module<Unit>().value = 3;
  const pc::DosResult opened = pc::dos_open(path, pc::kDosRead);
  ASSERT_TRUE(opened.ok());
  const int fd = used.m.dos.files[opened.value]->fd;
  used.m.keyboard.push({13, 0x1C});
  used.m.write_stdout("said");
  used.m.reset();

  const pc::Machine fresh(s);
  EXPECT_EQ(std::memcmp(used.m.ram(), const_cast<pc::Machine&>(fresh).ram(), 0x100000), 0);
  EXPECT_EQ(used.m.adapter.mode, pc::VideoMode::Text);
  EXPECT_EQ(used.m.adapter.planes, fresh.adapter.planes);
  EXPECT_EQ(used.m.adapter.seq, fresh.adapter.seq);
  EXPECT_EQ(used.m.adapter.dac, fresh.adapter.dac);
  EXPECT_EQ(used.m.clock.now_ns, 0u);
  EXPECT_EQ(pc::memavail(), fresh.heap.total_free());
  EXPECT_EQ(pc::maxavail(), fresh.heap.largest_free());
  EXPECT_EQ(used.m.rand_seed, fresh.rand_seed);
  EXPECT_EQ(pc::module<Unit>().value, 0);
  EXPECT_TRUE(used.m.keyboard.empty());
  EXPECT_EQ(used.m.output(), "");
  for (const auto& f : used.m.dos.files) EXPECT_FALSE(f);
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed, not only forgotten
  EXPECT_EQ(used.m.tick_count(), const_cast<pc::Machine&>(fresh).tick_count());
}

}  // namespace
