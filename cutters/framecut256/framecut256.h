// framecut256: the 256-colour sprite cutter. It shows a 320x200 picture in mode 13h
// with its own palette, finds the frames of colour 15 that stand side by side along
// the picture's top edge, and writes the inside of each to a byte-per-pixel sprite
// file of its own ("A_name", "B_name", ...), painting every copied non-zero pixel in
// colour 14 as it goes.
//
// A sprite file holds one record: the word Lth (4 + Width * Height, the bytes that
// follow it), the words Width and Height, then the pixels row after row.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "machine/api.h"

namespace framecut256 {

inline constexpr uint8_t kFrameColour = 15;
inline constexpr uint8_t kCutColour = 14;
inline constexpr size_t kNameLength = 79;  // file names are cut to this many characters

struct FramecutState {
  int16_t X1 = 0;  // left edge of the frame looked for
  int16_t Y1 = 0;  // top edge of every frame
  int16_t X2 = 0;  // right and bottom edges of the frame found last
  int16_t Y2 = 0;
  int16_t W = 0;  // inside of that frame
  int16_t H = 0;
  int16_t Lth = 0;     // record length word
  pc::FarPtr IniBuff;  // the record being built, Lth + 2 bytes
  pc::FarPtr Buff;     // write position in it
  std::string PicName;
  std::string FileName = "A_";  // prefix letter, underscore, sprite name
  uint16_t SpriteFile = 0;
};

inline FramecutState& framecut() {
  return pc::module<FramecutState>();
}

// The name with its extension replaced by (or given) ".PCX": cut at the first '.'.
void FixPicName(std::string& name);
// Whether a frame stands at (X1, Y1); sets X2 and Y2 to its right and bottom edges.
// The edges are followed no further than column 319 and row 199.
bool Detect();
// Builds the record head and creates the sprite file.
void Init();
// Copies the frame's inside into the record, marks it, writes the file, moves on.
void Framecut();
void WriteFl();

// The program: the command line without the program name; the exit code.
int Main(std::span<char*> args);

}  // namespace framecut256
