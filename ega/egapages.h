// EgaPages: the base module of the EGA package. It owns the two-page model of the
// 640x350, 16-colour planar mode: the page that drawing goes to (ActivePage) and the
// page on screen (VisualPage), the wait for vertical retrace, the page flip, the copy
// of a whole page onto the other through the adapter's latches, the saving and
// restoring of byte-aligned rectangles of all four planes, and the package's guarded
// allocation and fatal exit.
//
// Page p lies at segment A000h + p * 800h: four planes share its addresses, 80 bytes
// a row, bit 7 the leftmost pixel. The 350 visible rows take PageBytes per plane; the
// row after the last one (offsets 28000 to 28079) is still inside the page, off screen.
//
// Between calls the registers are at rest as the BGI leaves them (write mode 0, read
// mode 0, rotate 0 with the replace function, set/reset disabled, bit mask FFh, map
// mask FFh), except that SaveRect16 leaves the read map select at 3.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/api.h"

namespace ega {

inline constexpr uint16_t RowBytes = 80;      // bytes per row of one plane
inline constexpr uint16_t ScreenRows = 350;   // visible rows of a page
inline constexpr uint16_t PageBytes = 28000;  // visible bytes of one plane of a page
inline constexpr uint16_t VideoSegment = 0xA000;
inline constexpr uint16_t PageSegmentStep = 0x800;  // page 1 starts 32768 bytes on

struct EgaPagesState {
  int16_t ActivePage = 1;  // the page drawn on
  int16_t VisualPage = 0;  // the page shown
};

// The module's variables in the running program. The pointer's event routine
// switches ActivePage for the length of its drawing, so drawing code reads it anew.
inline EgaPagesState& egapages() {
  return pc::module<EgaPagesState>();
}

// Segment of page p (16-bit arithmetic, as the package computes it).
constexpr uint16_t PageSegment(int16_t page) {
  return uint16_t(VideoSegment + uint16_t(page) * PageSegmentStep);
}
constexpr pc::FarPtr PageBase(int16_t page) {
  return {PageSegment(page), 0};
}

// The header of a saved rectangle, two little-endian words at the start of the
// buffer. Four planes follow, plane 0 first, each RowCount + 1 rows of BytesPerRow
// bytes, top row first: the row below the rectangle is saved with it.
struct SavedRect16 {
  uint16_t BytesPerRow;  // W: byte columns saved
  int16_t RowCount;      // H = Y2 - Y1 + 1
};
static_assert(sizeof(SavedRect16) == 4);
inline constexpr uint16_t SavedRect16Header = sizeof(SavedRect16);

// The header words of the saved rectangle at buf.
SavedRect16 ReadSavedRect16(pc::FarPtr buf);

// Waits until the vertical retrace bit is set; returns at once during a retrace.
void WaitRetrace();
// Shows the page just drawn and moves drawing to the other page.
void FlipPages();
// Copies the 28000 visible bytes of all four planes of page From onto page To, one
// latch load and one write-mode-1 store per address.
void CopyPage(int16_t From, int16_t To);
// CopyPage(ActivePage, VisualPage).
void SyncPages();

// Allocates size bytes into p, or ends the program with "Not enough memory." when
// the heap's largest block (at most pc::kMaxBlockBytes) is smaller.
void GetMemChecked(pc::FarPtr& p, uint16_t size);
// Leaves graphics, writes msg (its first 255 characters) and a line end, exit code 1.
[[noreturn]] void Fatal(std::string_view msg);

// Saves the byte columns X1 div 8 .. X2 div 8 of rows Y1 .. Y2 + 1 of ActivePage
// into buf (RectSize16 bytes). Leaves the read map select at 3.
void SaveRect16(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2, pc::FarPtr buf);
// Writes a saved rectangle back to ActivePage with its top-left byte at the byte
// column of X in row Y.
void RestoreRect16(int16_t X, int16_t Y, pc::FarPtr buf);
// Bytes a saved rectangle takes: 4 + 4 * W * (Y2 - Y1 + 2), formed in 16 bits.
uint32_t RectSize16(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2);

}  // namespace ega
