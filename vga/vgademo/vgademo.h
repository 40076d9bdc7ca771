// vgademo: the demonstration of the VGA package. Two sequences on the 320x200,
// 256-colour screen: twenty bouncing lines drawn over "MADGAM.PCX" through two
// off-screen VBlocks, then "ILOVEU.PCX" with the sprite mouse pointer of
// "MOUSE256.SPR" and the package's features written one caption at a time. Any key
// ends the running sequence, Escape the program ("By!", exit code 1). At the end, in
// text mode, the program writes how many heap bytes were not given back.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "machine/api.h"

namespace vgademo {

// One end of a line: its position and its step per frame.
struct EndPoint {
  int16_t X = 0, Y = 0, VX = 0, VY = 0;
};

struct VgademoState {
  int32_t StartMemory = 0;  // the largest free heap block at start
  // Line i (1..20) runs from end point i to end point i + 20; end point n is EndPoints[n - 1].
  std::array<EndPoint, 40> EndPoints{};
  uint8_t A = 0;               // the first sequence's drawing buffer
  uint8_t B = 0;               // and its clean background
  int16_t LineFrames = 0;      // frames the first sequence has shown
  uint16_t PointerFrames = 0;  // frames the second sequence has shown
};

inline VgademoState& vgademo() {
  return pc::module<VgademoState>();
}

// The text at column 5 of row 25 in colour 110, drawn on the screen by the video BIOS.
void WriteTitle(std::string_view text);
// The text and a line end at the console cursor, with the pointer hidden meanwhile.
void WriteNote(std::string_view text);
void LinesDemo();
void PointerDemo();

// The whole program; its exit code.
int Main();

}  // namespace vgademo
