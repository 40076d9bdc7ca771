// The display adapter: an EGA/VGA in the modes the programs use.
//
// Models: the 640x350 16-colour planar mode with two pages (four planes of 64 KB,
// latches, sequencer map mask, graphics controller set/reset, data rotate and
// function, read map select, read and write modes, bit mask), mode 13h linear
// memory, the attribute palette, the DAC with its auto-advancing indices, the CRTC
// display start, and input status 1 with the vertical retrace bit.
// Leaves out: text-mode video memory (text goes to the host console), timing
// registers, split screen, panning, and everything no program here programs.
#pragma once

#include <array>
#include <cstdint>

#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/vga_regs.h"

namespace pc {

enum class VideoMode : uint8_t { Text = 0x03, Ega = 0x10, Vga = 0x13 };

// Graphics controller registers (3CEh/3CFh), by the indexes of vga_regs.h.
struct GraphicsController {
  std::array<uint8_t, gc::kCount> reg{};
};

// Expands the low four bits of m to a byte-per-plane mask: bit p -> byte p all ones.
constexpr uint32_t plane_mask32(uint8_t m) {
  return (m & 1 ? 0x000000FFu : 0) | (m & 2 ? 0x0000FF00u : 0) | (m & 4 ? 0x00FF0000u : 0) |
         (m & 8 ? 0xFF000000u : 0);
}

// The value the four planes receive from one CPU write (before the map mask),
// given the graphics controller state and the latches. Plane p is byte p.
uint32_t planar_write_value(const GraphicsController& gc, uint32_t latches, uint8_t cpu_byte);

struct Adapter {
  VideoMode mode = VideoMode::Text;
  // Byte p of word a is plane p at address a. In mode 13h the same storage, seen
  // as bytes, is the linear frame buffer.
  std::array<uint32_t, 65536> planes{};
  uint32_t latches = 0;

  uint8_t seq_index = 0;
  std::array<uint8_t, seq::kCount> seq{};  // sequencer, by the indexes of vga_regs.h
  uint8_t gc_index = 0;
  GraphicsController gc;
  uint8_t crtc_index = 0;
  std::array<uint8_t, crtc::kCount> crtc{};
  bool attr_flip = false;  // false: the next 3C0h write is an index
  uint8_t attr_index = 0;
  std::array<uint8_t, attr::kCount>
      attr{};  // the 16 palette registers, then mode control to colour select
  uint8_t dac_mask = 0xFF;
  uint8_t dac_write_index = 0, dac_write_sub = 0;
  uint8_t dac_read_index = 0, dac_read_sub = 0;
  std::array<uint8_t, 768> dac{};

  const Clock* clock = nullptr;  // for the retrace bit

  void set_mode(VideoMode m, bool clear = true);

  uint8_t read_port(uint16_t port);
  void write_port(uint16_t port, uint8_t value);

  // The A000h window, offset 0..FFFFh.
  uint8_t read_window(uint16_t off) {
    if (mode == VideoMode::Vga) return bytes()[off];
    if (mode == VideoMode::Ega) return read_planar(off);
    return 0xFF;
  }
  void write_window(uint16_t off, uint8_t v) {
    if (mode == VideoMode::Vga)
      bytes()[off] = v;
    else if (mode == VideoMode::Ega)
      write_planar(off, v);
  }
  uint8_t read_planar(uint16_t off);
  void write_planar(uint16_t off, uint8_t v);

  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(planes.data()); }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(planes.data()); }
  uint32_t map_mask32() const { return plane_mask32(seq[seq::kMapMask]); }
  uint16_t display_start() const {
    return uint16_t((crtc[crtc::kStartAddressHigh] << 8) | crtc[crtc::kStartAddressLow]);
  }
  uint8_t write_mode() const { return gc.reg[gc::kMode] & gc::kWriteModeMask; }

  // The colour number of EGA pixel (x, y) of the page at the given start address.
  uint8_t planar_pixel(uint16_t start, int x, int y) const;
  // What the monitor shows now.
  void shown_screen(ShownScreen& out) const;
  // The registers and memory that the shown screen is made of, as bytes: equal bytes
  // give an equal shown screen.
  void shown_state(std::vector<uint8_t>& out) const;
};

}  // namespace pc
