// Mouse16: the sprite mouse pointer of the EGA pages. A sprite of PointerSprites is
// drawn at the mouse position on the visual page; the page's pixels under it are kept
// in a SavedRect16 buffer, one per page, and put back before it moves. The mouse
// driver calls PointerEvent16 at interrupt time on every movement, and the routine
// redraws the pointer on VisualPage whatever page the main program draws on, by
// switching ActivePage for each of its drawing steps and putting it back.
//
// No lock keeps the event routine and the main program apart; the order of the
// writes to PointerTracking does: HidePointer16 clears it before it touches the
// background, ShowPointer16 and InitPointer16 set it only once the pointer is drawn.
// The main program draws on the visual page, copies pages and draws sprites only
// with the pointer hidden.
//
// A PointerSprite that names no loaded sprite, or a sprite whose saved background
// ((N + 1) * (M + 2) byte columns by rows, four planes) would not fit the
// PointerSaveSize buffer, gives no pointer: nothing is saved or drawn.
//
// Calling order: LoadSprites16 into PointerSprites, InitPointer16, any number of
// HidePointer16 / ShowPointer16 pairs, DonePointer16.
#pragma once

#include <array>
#include <cstdint>

#include "ega/sprites16.h"
#include "machine/api.h"

namespace ega {

inline constexpr uint16_t PointerSaveSize = 2048;

// The background under the pointer on one page: the SavedRect16 buffer and the
// corners it was saved from.
struct UnderPointerRecord {
  pc::FarPtr Buffer;
  int16_t X1 = 0;
  int16_t Y1 = 0;
  int16_t X2 = 0;
  int16_t Y2 = 0;
};

struct Mouse16State {
  SpriteSet16 PointerSprites;  // filled by the program, released by DonePointer16
  uint16_t PointerSprite = 1;  // the sprite of PointerSprites that is the pointer
  int16_t HotX = 0;            // the sprite's pixel that stands at the mouse position
  int16_t HotY = 0;
  int16_t MouseX = 0;  // the last position the driver reported
  int16_t MouseY = 0;
  int16_t MouseState = -1;  // -1 not yet detected, 0 driver present, -2 no driver
  bool PointerVisible = false;
  bool PointerInstalled = false;
  bool PointerTracking = false;  // the event routine redraws on movement
  int16_t DrawX = 0;             // the pointer sprite's top-left pixel
  int16_t DrawY = 0;
  std::array<UnderPointerRecord, 2> UnderPointer{};  // by page number
};

inline Mouse16State& mouse16() {
  return pc::module<Mouse16State>();
}

// Sets MouseState the first time it is called: no driver when interrupt vector 33h is
// nil or leads to an IRET followed by a zero byte, or when the driver's reset answers 0.
void DetectMouse16();
// Driver function 3: the button state and the position.
void GetMouseState16(int16_t& buttons, int16_t& x, int16_t& y);

// Installs the pointer when a mouse driver is present; otherwise nothing changes.
void InitPointer16();
void HidePointer16();
void ShowPointer16();
// Stops the driver calling the event routine, hides the pointer, releases the
// pointer's sprites and, when it was installed, its two save buffers.
void DonePointer16();

// The event routine the driver calls with the new column in CX and row in DX.
void PointerEvent16(pc::Regs& r);

// The steps of the pointer, each on VisualPage and its UnderPointer record.
void SaveUnderPointer16();
void RestoreUnderPointer16();
void DrawPointer16();
// Moves the pointer to the mouse position.
void RedrawPointer16();

// Ends the driver's calls of the event routine if the program ends while the pointer
// is installed. A program holds one over the pointer's lifetime: any fatal exit
// (they all unwind as the program-end exception) then leaves no routine behind that
// the driver could call into a program that has ended.
class PointerGuard16 {
 public:
  PointerGuard16() = default;
  ~PointerGuard16();
  PointerGuard16(const PointerGuard16&) = delete;
  PointerGuard16& operator=(const PointerGuard16&) = delete;
};

}  // namespace ega
