// The video BIOS (int 10h): one named function per service the programs call.
//
// Models: the mode set of the text, EGA 640x350 and mode 13h modes (with the BIOS data
// area's mode, columns, rows and cursor fields), the cursor position of the eight
// pages, character output in the graphics modes with the 8x8 code page 866 font, the
// palette register and DAC services, the scan-line selection and the display
// combination of a VGA. It reaches the adapter only through the bus: its ports and
// video memory, and the mode switch. Leaves out: text-mode output (text goes to the
// host console), scrolling, pixel services, and every mode no program here sets.
#pragma once

#include <cstdint>
#include <functional>

#include "machine/adapter.h"
#include "machine/bus.h"
#include "machine/settings.h"
#include "machine/types.h"

namespace pc {

class VideoBios {
 public:
  VideoBios(Bus& bus, AdapterKind kind) : bus_(bus), kind_(kind) {}
  // No scan-line choice made. The mode and cursor fields live in memory and are set
  // by the first mode set (power_on).
  void reset() { scan_lines_400_ = false; }

  // The services by the function in AH (AL for the palette's subfunctions).
  void int10(Regs& r);
  // Told of every mode set, as a mouse driver that hooks int 10h is.
  void on_mode_set(std::function<void(VideoMode)> f) { mode_set_ = std::move(f); }

  // 00h: the mode in the low seven bits, bit 7 keeps video memory. A mode this BIOS
  // does not offer changes nothing.
  void set_mode(uint8_t mode);
  // 02h: the cursor of page BH to column DL, row DH.
  void set_cursor(uint8_t page, uint8_t column, uint8_t row);
  // 03h: DX the cursor of page 0, CX the cursor's shape.
  void get_cursor(Regs& r);
  // 09h: count copies of the character with the attribute at the cursor, which stays.
  void write_char(uint8_t ch, uint8_t attr, uint16_t count);
  // 0Fh: AL the mode, AH the columns, BH the page.
  void get_mode(Regs& r);
  // 10h/00h: palette register index to value.
  void set_palette_register(uint8_t index, uint8_t value);
  // 10h/10h: one DAC register.
  void set_dac_register(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
  // 10h/12h: count DAC registers from first, three bytes each from table.
  void set_dac_block(uint8_t first, uint16_t count, FarPtr table);
  // 12h/30h: 200, 350 or 400 scan lines for the next text mode set (AL 0, 1, 2).
  void select_scan_lines(Regs& r);
  // 1Ah/00h: the display combination code, when the adapter is a VGA.
  void display_combination(Regs& r);

  bool scan_lines_400() const { return scan_lines_400_; }

 private:
  void write_char_vga(const uint8_t* glyph, int column, int row, uint8_t attr);
  void write_char_ega(const uint8_t* glyph, int column, int row, uint8_t attr);
  void write_gc_reg(uint8_t index, uint8_t v);

  Bus& bus_;
  const AdapterKind kind_;
  std::function<void(VideoMode)> mode_set_;
  bool scan_lines_400_ = false;
};

}  // namespace pc
