// The names of the adapter's ports and register indexes against the numbers the
// hardware answers to, and the indexed-register helpers against the port sequence.
#include "machine/vga_regs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/bus_trace.h"
#include "tests/support/test_machine.h"

namespace {

TEST(RegisterNames, PortsAreTheAdaptersNumbers) {
  struct Case {
    uint16_t name, number;
  };
  using namespace pc::port;
  for (Case c : {Case{kAttrAddressData, 0x3C0}, Case{kAttrDataRead, 0x3C1}, Case{kSeqIndex, 0x3C4},
                 Case{kSeqData, 0x3C5}, Case{kDacPixelMask, 0x3C6}, Case{kDacReadIndex, 0x3C7},
                 Case{kDacWriteIndex, 0x3C8}, Case{kDacData, 0x3C9}, Case{kMiscOutputRead, 0x3CC},
                 Case{kGcIndex, 0x3CE}, Case{kGcData, 0x3CF}, Case{kCrtcIndex, 0x3D4},
                 Case{kCrtcData, 0x3D5}, Case{kInputStatus1, 0x3DA}})
    EXPECT_EQ(c.name, c.number);
}

TEST(RegisterNames, HelpersWriteTheIndexThenTheValue) {
  TestMachine t;
  set_video_mode(0x10);
  pc::write_seq(pc::seq::kMapMask, 0x05);
  pc::write_gc(pc::gc::kBitMask, 0x3C);
  pc::write_crtc(pc::crtc::kStartAddressHigh, 0x80);
  EXPECT_EQ(t.m.adapter.seq[2], 0x05);
  EXPECT_EQ(t.m.adapter.gc.reg[8], 0x3C);
  EXPECT_EQ(t.m.adapter.crtc[0x0C], 0x80);
  EXPECT_EQ(pc::read_gc(pc::gc::kBitMask), 0x3C);
  EXPECT_EQ(t.m.adapter.gc_index, 8);
}

TEST(RegisterNames, TheBusTraceNamesEveryAccessInOrder) {
  TestMachine t;
  set_video_mode(0x10);
  const pc::FarPtr video{0xA800, 0x0123};
  std::vector<std::string> seen;
  {
    const pc::test::BusTrace trace;
    pc::write_seq(pc::seq::kMapMask, 0x05);
    pc::write_gc(pc::gc::kBitMask, 0x3C);
    EXPECT_EQ(pc::read_gc(pc::gc::kBitMask), 0x3C);  // an index without its data write
    pc::outp(pc::port::kSeqData, 0x0F);              // a data write without its index
    pc::pokeb(video, 0x5A);
    (void)pc::peekb(video);
    pc::outp(pc::port::kDacWriteIndex, 0x14);
    pc::write_crtc(pc::crtc::kStartAddressHigh, 0x80);
    seen = trace.all();
    EXPECT_EQ(trace.registers(),
              (std::vector<std::string>{"seq 02h <- 05h", "gc 08h <- 3Ch", "crtc 0Ch <- 80h"}));
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"seq 02h <- 05h", "gc 08h <- 3Ch", "out 3CEh <- 08h",
                                      "in 3CFh -> 3Ch", "out 3C5h <- 0Fh", "write A8123h <- 5Ah",
                                      "read A8123h", "out 3C8h <- 14h", "crtc 0Ch <- 80h"}));
  // Once the trace is gone nothing watches the bus: a sanitizer build sees a write
  // that still reached the dead trace.
  pc::write_seq(pc::seq::kMapMask, 0x0F);
}

}  // namespace
