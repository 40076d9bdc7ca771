// What the modelled monitor shows: colour numbers and the colours they stand for.
// The adapter produces it; the machine hands it to its host at each retrace.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/rgb8.h"

namespace pc {

// 6-bit DAC value widened to 8 bits so that 0 stays 0 and 63 becomes 255.
constexpr uint8_t widen_dac(uint8_t v) {
  return uint8_t((v << 2) | (v >> 4));
}

// The size in pixels of a mode's screen: 640×350 (EGA), 320×200 (mode 13h), 640×400
// in text mode. Mouse positions are pixels of it.
struct ScreenSize {
  int width = 0, height = 0;
};

struct ShownScreen {
  int width = 0;                    // 640 (EGA), 320 (mode 13h), 640 in text mode (all black)
  int height = 0;                   // 350, 200, 400 in text mode
  int colours = 16;                 // 16 or 256: how many palette entries are meaningful
  std::vector<uint8_t> pixels;      // width * height colour numbers, row after row
  std::array<Rgb8, 256> palette{};  // the colour each number shows
};

// What is wrong with a screen that no monitor could show (a size out of 1..4096, a
// pixel count that is not width * height, a colour count out of 1..256 or a pixel
// past it), or nullopt for a good one.
std::optional<std::string> screen_fault(const ShownScreen& screen);

}  // namespace pc
