// The run-time library's console: Write/WriteLn, GotoXY, TextColor, DirectVideo,
// KeyPressed and ReadKey.
#include "machine/api.h"
#include "machine/bios_data.h"
#include "machine/services.h"

namespace pc {
namespace {

bool text_goes_to_terminal() {
  Machine& m = machine();
  return m.adapter.mode == VideoMode::Text || m.console.direct_video;
}

void set_cursor(int col, int row) {
  Regs r;
  r.ax = ax_of(int10::kSetCursor);
  r.dx = uint16_t(row << 8 | col);
  intr(vec::kVideo, r);
}

}  // namespace

void crt_write(std::string_view text) {
  Machine& m = machine();
  if (text_goes_to_terminal()) {
    m.write_stdout(text);
    return;
  }
  Regs r;
  r.ax = ax_of(int10::kGetCursor);
  intr(vec::kVideo, r);
  int col = r.dl(), row = r.dh();
  const int columns = m.ram()[bda::linear(bda::kColumns)];
  for (const char ch : text) {
    const uint8_t c = uint8_t(ch);
    switch (c) {
      case '\r':
        col = 0;
        break;
      case '\n':
        ++row;
        break;
      case '\b':
        if (col > 0) --col;
        break;
      case 7:
        break;
      default: {
        set_cursor(col, row);
        Regs w;
        w.ax = ax_of(int10::kWriteChar, c);
        w.bx = m.console.text_attr;
        w.cx = 1;
        intr(vec::kVideo, w);
        if (++col >= columns) {
          col = 0;
          ++row;
        }
      }
    }
    // The bottom line stays the bottom line: nothing here scrolls the screen.
    if (row > 24) row = 24;
  }
  set_cursor(col, row);
}

void crt_writeln(std::string_view text) {
  crt_write(text);
  crt_write("\r\n");
}

void crt_gotoxy(int column, int row) {
  const int columns = machine().ram()[bda::linear(bda::kColumns)];
  if (column < 1 || row < 1 || column > columns || row > 25) return;
  set_cursor(column - 1, row - 1);
}

void crt_textcolor(uint8_t colour) {
  // Above 15 the colour keeps its low four bits and blinks; the background stays.
  if (colour > 15) colour = uint8_t((colour & 0x0F) | 0x80);
  uint8_t& attr = machine().console.text_attr;
  attr = uint8_t((attr & 0x70) | colour);
}

void crt_set_direct_video(bool on) {
  machine().console.direct_video = on;
}

bool crt_keypressed() {
  if (machine().console.pending_scan) return true;
  Regs r;
  r.ax = ax_of(int16::kStatus);
  intr(vec::kKeyboard, r);
  return !r.zero;
}

uint8_t crt_readkey() {
  auto& pending = machine().console.pending_scan;
  if (pending) {
    const uint8_t scan = *pending;
    pending.reset();
    return scan;
  }
  Regs r;
  r.ax = ax_of(int16::kRead);
  intr(vec::kKeyboard, r);
  if (r.al() == 0) pending = r.ah();
  return r.al();
}

void dos_print(std::string_view text) {
  machine().interrupt_point();
  machine().write_stdout(text);
}

}  // namespace pc
