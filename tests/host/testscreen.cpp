// A modelled screen with four known colours, shown for a number of retrace-paced
// frames (0: until a key), for checking what the window shows.
#include <cstdlib>

#include "machine/api.h"
#include "program/program.h"

namespace {

void wait_retrace() {
  while (pc::inp(pc::port::kInputStatus1) & pc::kStatusVerticalRetrace) {
  }
  while (!(pc::inp(pc::port::kInputStatus1) & pc::kStatusVerticalRetrace)) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  return pc::run_program(argc, argv, "a000 test screen", [](std::span<char*> args) {
    const long frames = args.empty() ? 0 : std::strtol(args[0], nullptr, 10);
    pc::Regs r;
    r.ax = 0x0013;
    pc::intr(0x10, r);
    // Colours 1..4: red, green, blue, white.
    const uint8_t dac[4][3] = {{63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 63}};
    pc::outp(pc::port::kDacWriteIndex, 1);
    for (const auto& c : dac)
      for (uint8_t v : c) pc::outp(pc::port::kDacData, v);
    for (uint16_t y = 0; y < 200; ++y)
      for (uint16_t x = 0; x < 320; ++x)
        pc::pokeb(pc::FarPtr{0xA000, uint16_t(y * 320 + x)}, uint8_t(1 + x / 80));
    for (long n = 0; frames == 0 || n < frames; ++n) {
      wait_retrace();
      if (pc::crt_keypressed()) break;
    }
    r.ax = 0x0003;
    pc::intr(0x10, r);
    return 0;
  });
}
