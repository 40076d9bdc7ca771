#include "ega/egapages.h"

#include <algorithm>

#include "bgi/graphics.h"

namespace ega {
namespace {

constexpr uint8_t kAllPlanes = 0xFF;
constexpr uint8_t kWriteMode0 = 0x00;
constexpr uint8_t kWriteMode1 = 0x01;

// Byte columns of a rectangle: the divisions are taken on the coordinates as
// unsigned 16-bit values, and the difference wraps in 16 bits.
uint16_t byte_columns(int16_t X1, int16_t X2) {
  return uint16_t(uint16_t(X2) / 8 - uint16_t(X1) / 8 + 1);
}

uint16_t page_offset(int16_t X, int16_t Y) {
  return uint16_t(uint16_t(Y) * RowBytes + uint16_t(X) / 8);
}

}  // namespace

SavedRect16 ReadSavedRect16(pc::FarPtr buf) {
  return {pc::peekw(buf), int16_t(pc::peekw(buf + 2))};
}

void WaitRetrace() {
  // Polls the status port; the model lets polls that cannot see the retrace begin
  // pass in one step, at the virtual time they would have taken.
  pc::poll_until(
      [] { return (pc::inp(pc::port::kInputStatus1) & pc::kStatusVerticalRetrace) != 0; });
}

void FlipPages() {
  EgaPagesState& s = egapages();
  if (s.ActivePage == 1) {
    s.ActivePage = 0;
    s.VisualPage = 1;
  } else {
    s.ActivePage = 1;
    s.VisualPage = 0;
  }
  bgi::setvisualpage(s.VisualPage);
  bgi::setactivepage(s.ActivePage);
}

void CopyPage(int16_t From, int16_t To) {
  pc::write_seq(pc::seq::kMapMask, kAllPlanes);
  pc::write_gc(pc::gc::kMode, kWriteMode1);
  // A block move, ascending: each byte read loads the four latches from the source
  // address, and each write stores them into the four planes at the destination.
  pc::move_far(PageBase(From), PageBase(To), PageBytes);
  pc::write_gc(pc::gc::kMode, kWriteMode0);
}

void SyncPages() {
  const EgaPagesState& s = egapages();
  CopyPage(s.ActivePage, s.VisualPage);
}

void GetMemChecked(pc::FarPtr& p, uint16_t size) {
  // No block is larger than what one far pointer reaches, however large the heap.
  const uint32_t largest = std::min(pc::maxavail(), pc::kMaxBlockBytes);
  if (size > largest) {
    bgi::closegraph();
    Fatal("Not enough memory.");
  }
  p = pc::getmem(size, "GetMemChecked");
}

void Fatal(std::string_view msg) {
  bgi::closegraph();
  pc::crt_writeln(msg.substr(0, 255));
  pc::halt(1);
}

void SaveRect16(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2, pc::FarPtr buf) {
  const uint16_t w = byte_columns(X1, X2);
  const int16_t h = int16_t(Y2 - Y1 + 1);
  pc::pokew(buf, w);
  pc::pokew(buf + 2, uint16_t(h));
  if (h <= 0 || w == 0) return;
  const pc::FarPtr page = PageBase(egapages().ActivePage);
  const uint16_t start = page_offset(X1, Y1);
  pc::write_gc(pc::gc::kBitMask, 0xFF);
  pc::write_seq(pc::seq::kMapMask, kAllPlanes);
  pc::FarPtr out = buf + SavedRect16Header;
  for (uint8_t plane = 0; plane < 4; ++plane) {
    pc::write_gc(pc::gc::kReadMapSelect, plane);
    // Rows 0..h, each a block move into the buffer after the one before.
    pc::move_rows(page + start, RowBytes, out, w, w, uint32_t(h) + 1);
    out += uint16_t(w * (uint32_t(h) + 1));
  }
  pc::write_seq(pc::seq::kMapMask, kAllPlanes);
}

void RestoreRect16(int16_t X, int16_t Y, pc::FarPtr buf) {
  const SavedRect16 r = ReadSavedRect16(buf);
  if (r.RowCount <= 0 || r.BytesPerRow == 0) return;
  const pc::FarPtr page = PageBase(egapages().ActivePage);
  const uint16_t start = page_offset(X, Y);
  pc::write_gc(pc::gc::kBitMask, 0xFF);
  pc::write_seq(pc::seq::kMapMask, kAllPlanes);
  pc::FarPtr in = buf + SavedRect16Header;
  for (uint8_t plane = 0; plane < 4; ++plane) {
    pc::write_seq(pc::seq::kMapMask, uint8_t(1 << plane));
    const uint32_t rows = uint32_t(r.RowCount) + 1;
    pc::move_rows(in, r.BytesPerRow, page + start, RowBytes, r.BytesPerRow, rows);
    in += uint16_t(r.BytesPerRow * rows);
  }
  pc::write_seq(pc::seq::kMapMask, kAllPlanes);
}

uint32_t RectSize16(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2) {
  const uint16_t w = byte_columns(X1, X2);
  // The size wraps in 16 bits, as the system forms it: (0, 0, 639, 409) gives 452.
  // The product is taken in unsigned 32 bits, which wraps to the same low 16 bits
  // where an int would overflow (corners off the page give up to 65535 columns).
  return uint16_t(4u + 4u * w * uint16_t(Y2 - Y1 + 2));
}

}  // namespace ega
