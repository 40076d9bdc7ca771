// framecut16, the 16-colour sprite cutter: framecut16 picture sprite-name.
//
// Shows a 640x350 16-colour PCX picture on the EGA screen, finds the frames of
// colour 15 that stand side by side along its top edge, and writes each frame's
// sprite to a planar sprite file of its own, "A_" + sprite-name for the first, the
// letter advancing per frame. The upper half of a frame is the image, the lower
// half a mask picture that is 15 where the sprite is transparent. Every pixel it
// records as drawn turns colour 14 on the screen, in both halves; a key ends the run.
//
// Planar sprite record: word Lth (the whole record, itself included, 5 * N * M + 4),
// byte N (8-pixel groups per row), byte M (rows), then for each row from the top and
// each group from the left the mask byte and the bytes of planes 0 to 3, bit 7 the
// leftmost pixel; mask bit 1 is a drawn pixel.
//
// Exit codes: 0 every frame cut; 1 usage (no parameter, one parameter, a sprite name
// over 47 characters) or a sprite file that cannot be created; 3 graphics did not
// start; 4 the picture could not be shown; 5 a frame that cannot be cut stopped the
// search; 6 a sprite file was written short. After a failure that lets the run go
// on, the code of the first such failure.
#pragma once

#include <array>
#include <cstdint>

#include "machine/types.h"

namespace framecut16 {

struct Globals {
  int16_t X1 = 0;
  int16_t Y1 = 0;
  int16_t X2 = 0;
  int16_t Y2 = 0;
  std::array<char, 50> FileName{'A', '_'};
  uint8_t N = 0;
  uint8_t M = 0;
  int16_t Lth = 0;
  std::array<uint8_t, 8> P1{};
  std::array<uint8_t, 8> P2{};
  std::array<uint8_t, 8> MBit{};
  pc::FarPtr IniBuff;
  pc::FarPtr Buff;
  int16_t handle = 0;
  int ExitCode = 0;  // the first failure the run went on after
};

Globals& globals();

inline constexpr int ExitUsage = 1;
inline constexpr int ExitNoGraphics = 3;
inline constexpr int ExitNoPicture = 4;
inline constexpr int ExitFrameNotCut = 5;
inline constexpr int ExitWriteFailed = 6;

int main(int argc, char** argv);
void Show(const char* pcximage);
int Detect();
// false (with a message) for a frame that cannot be cut; the search then ends.
bool Init();
void Framecut();
void WriteRes();
void WriteFl();

}  // namespace framecut16
