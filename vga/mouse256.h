// Mouse256: the sprite mouse pointer of the 256-colour screen. One sprite of
// PointerSprites is drawn at the mouse position with colour 0 transparent; the screen
// pixels under it are kept in a VBlock (SaveBlock) and put back before it moves. The
// mouse driver calls PointerEvent256 at interrupt time on every movement, and the
// routine redraws the pointer on the screen block whatever block the main program
// is drawing into.
//
// No lock keeps the event routine and the main program apart; the order of the
// writes to PointerTracking does: HidePointer256 clears it before it touches the
// background, ShowPointer256 and InitPointer256 set it only once the pointer is
// drawn. The main program draws on the screen only with the pointer hidden.
//
// Calling order: LoadSprites256 into PointerSprites, InitPointer256, any number of
// HidePointer256 / ShowPointer256 pairs, DonePointer256. The first three work on the
// current target; the caller keeps ScreenBlock selected for them.
#pragma once

#include <array>
#include <cstdint>

#include "machine/api.h"
#include "vga/screen256.h"
#include "vga/sprites256.h"

namespace vga {

struct Mouse256State {
  SpriteSet256 PointerSprites;  // filled by the program, released by DonePointer256
  uint16_t PointerSprite = 1;   // the sprite of PointerSprites that is the pointer
  int16_t HotX = 0;             // the sprite's pixel that stands at the mouse position
  int16_t HotY = 0;
  int16_t MouseX = 160;  // the last position the driver reported; at InitPointer256,
  int16_t MouseY = 75;   // the driver's starting position
  int16_t DrawX = 0;     // where the sprite's top-left pixel was last placed
  int16_t DrawY = 0;
  bool PointerVisible = false;
  bool PointerTracking = false;  // the event routine redraws on movement
  bool PointerInstalled = false;
  // Two blocks 1 pixel wide and LargestSpriteArea256 high. SaveBlock's X, Y, Width
  // and Height describe the rectangle saved in it; SpareBlock is taken and given back
  // with it. SavedEntries keeps both entries as allocated, so that they are released
  // with the size they were taken with.
  uint8_t SaveBlock = 0;
  uint8_t SpareBlock = 0;
  std::array<VBlock, 2> SavedEntries{};
};

inline Mouse256State& mouse256() {
  return pc::module<Mouse256State>();
}

// Installs the pointer when a mouse driver is present; otherwise nothing changes.
void InitPointer256();
void HidePointer256();
void ShowPointer256();
// Stops the driver calling the event routine, hides the pointer, releases the
// pointer's sprites and, when it was installed, its save blocks.
void DonePointer256();

// The event routine the driver calls with the new column in CX and row in DX.
void PointerEvent256(pc::Regs& r);

// Copies the rectangle that block b's X, Y, Width and Height name, clipped to the
// current target, into the block, and keeps the clipped rectangle in those fields;
// a rectangle wholly outside is marked by a negative X or Y.
void SaveUnder256(uint8_t b);
// Puts block b's saved rectangle back into the current target.
void RestoreUnder256(uint8_t b);
// Moves the pointer on the screen block to the mouse position.
void RedrawPointer256();
// The largest Height * (Width + 2) over the sprites of PointerSprites; 0 for an empty
// set. A product beyond 16 bits counts as 65535, which still holds the Width * Height
// pixels of any sprite the loader accepts.
uint16_t LargestSpriteArea256();

// Ends the driver's calls of the event routine if the program ends while the pointer
// is installed. A program holds one over the pointer's lifetime: any fatal exit
// (they all unwind as the program-end exception) then leaves no routine behind that
// the driver could call into a program that has ended.
class PointerGuard256 {
 public:
  PointerGuard256() = default;
  ~PointerGuard256();
  PointerGuard256(const PointerGuard256&) = delete;
  PointerGuard256& operator=(const PointerGuard256&) = delete;
};

}  // namespace vga
