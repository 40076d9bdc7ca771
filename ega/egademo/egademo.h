// egademo: the demonstration of the EGA package. Three sequences on the two-page
// 640x350, 16-colour mode: a heart pulsing over "NEW.PCX" by page flipping, with the
// picture under it saved and put back per page; a lit 3-D surface turning over
// "TIMBER1.PCX" under the sprite mouse pointer of "PRILIP.SPR"; and 24 bouncing
// objects (outline ellipses, filled ellipses and sprites of "PRILIP.SPR") drawn on the
// hidden page. Any key ends the running sequence, Escape the program ("By!", exit
// code 1); at the end the program returns to text mode silently with exit code 0.
#pragma once

#include <array>
#include <cstdint>

#include "ega/sprites16.h"
#include "machine/api.h"

namespace egademo {

// The rectangle saved under the heart last drawn on one page.
struct HeartRect {
  int16_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  uint32_t Size = 0;  // RectSize16 of the rectangle; its low 16 bits are allocated
  pc::FarPtr Buf;     // the SavedRect16 buffer
};

// An object of the third sequence: an outline ellipse that moves by its step each
// frame and turns round at the edges. Move and Draw are virtual, and the sequence
// calls them through the base type.
class EllipseObj {
 public:
  virtual ~EllipseObj() = default;
  // Stores the position and the step; the colour is a random one from 9 to 15.
  void Init(int16_t X_, int16_t Y_, int16_t DX_, int16_t DY_);
  virtual void Move();
  virtual void Draw();

  int16_t X = 0, Y = 0;    // screen position
  int16_t DX = 0, DY = 0;  // step per frame
  uint8_t Colour = 0;      // the colour, or for a sprite object the sprite shown last
};

// A filled ellipse, lying where the outline one stands.
class FilledEllipseObj : public EllipseObj {
 public:
  void Draw() override;
};

// The sprites of DemoSprites one after the other, the top-left corner at the position.
class SpriteObj : public EllipseObj {
 public:
  void Draw() override;
};

inline constexpr size_t ObjectsPerKind = 8;

struct EgademoState {
  std::array<HeartRect, 2> HeartSave{};  // by page number
  std::array<uint8_t, 2> HeartEmpty{1, 1};
  std::array<EllipseObj, ObjectsPerKind> Ellipses;
  std::array<FilledEllipseObj, ObjectsPerKind> FilledEllipses;
  std::array<SpriteObj, ObjectsPerKind> SpriteObjs;
  ega::SpriteSet16 DemoSprites;
  // The frame counters of the three sequences, as their loops leave them.
  int16_t PcxFrames = 0;
  int16_t SurfaceFrames = 0;
  int16_t ObjectFrames = 0;
};

inline EgademoState& egademo() {
  return pc::module<EgademoState>();
}

// A random integer from -5 to 4.
int16_t RandomStep();

// Draws the heart on the active page at the given scale around (320, 260), after
// putting back the picture under the one drawn on this page two frames before.
void DrawHeart(double Scale);
void PcxCaption();
void SurfaceCaption();
void ObjectCaption();

void PcxDemo();
void SurfaceDemo();
void ObjectDemo();

// The whole program; its exit code.
int Main();

}  // namespace egademo
