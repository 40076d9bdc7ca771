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
#include <bit>
#include <cstdint>
#include <vector>

#include "machine/clock.h"
#include "machine/screen.h"
#include "machine/vga_regs.h"
#include "machine/zeroed_array.h"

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
inline constexpr auto kPlaneMasks = [] {
  std::array<uint32_t, 16> t{};
  for (uint8_t m = 0; m < 16; ++m) t[m] = plane_mask32(m);
  return t;
}();

// The value the four planes receive from one CPU write (before the map mask),
// given the graphics controller state and the latches. Plane p is byte p.
uint32_t planar_write_value(const GraphicsController& gc, uint32_t latches, uint8_t cpu_byte);

struct Adapter {
  VideoMode mode = VideoMode::Text;
  // Byte p of word a is plane p at address a. In mode 13h the same storage, seen
  // as bytes, is the linear frame buffer. Zero until first written.
  ZeroedArray<uint32_t, 65536> planes;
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
  uint64_t status_reads = 0;     // reads of the input status register, which shows it

  // Registers and memory zero, and what the access path derives from such registers.
  Adapter() { derive_access(); }
  // As the adapter powers on: all registers and memory zero, the clock kept.
  void reset();
  // The registers of mode m as a BIOS mode set leaves them (kModeRegisters), and the
  // memory cleared unless told to keep it.
  void set_mode(VideoMode m, bool clear = true);

  uint8_t read_port(uint16_t port);
  // The registers change through here (or set_mode) only: each write also updates
  // what the planar access path derives from them. Indexed writes of the sequencer and
  // the graphics controller, the ones that drawing loops repeat, are inline.
  void write_port(uint16_t port, uint8_t value) {
    switch (port) {
      case port::kSeqIndex:
        seq_index = value & 7;
        return;
      case port::kSeqData:
        if (seq_index == seq::kMapMask) {
          seq[seq::kMapMask] = value;
          access_.map_mask = kPlaneMasks[value & 0x0F];
          return;
        }
        break;
      case port::kGcIndex:
        gc_index = value & 0x0F;
        return;
      case port::kGcData:
        if (gc_index == gc::kBitMask) {
          gc.reg[gc::kBitMask] = value;
          access_.bit_mask = value * 0x01010101u;
          return;
        }
        break;
      default:
        break;
    }
    write_other_port(port, value);
  }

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
  // A CPU read of planar memory: it loads the latches and returns a plane, or in read
  // mode 1 the colour compare.
  uint8_t read_planar(uint16_t off) {
    latches = planes[off];
    if (access_.read_compare) [[unlikely]] {
      const uint32_t diff = (latches ^ access_.compare) & access_.care;
      return uint8_t(~(diff | diff >> 8 | diff >> 16 | diff >> 24));
    }
    return uint8_t(latches >> access_.read_shift);
  }
  // A CPU write of planar memory: what planar_write_value gives, into the planes of
  // the map mask.
  void write_planar(uint16_t off, uint8_t v) {
    uint32_t& word = planes[off];
    word = (word & ~access_.map_mask) | (planar_value(v) & access_.map_mask);
  }
  // The value the four planes receive from a CPU write of v now: planar_write_value
  // of the registers and latches, with write mode 0 under the replace function (what
  // drawing does) and write mode 1 taken from the derived masks.
  uint32_t planar_value(uint8_t v) const {
    switch (access_.store) {
      case Store::Replace:
        return (replace_source(v) & access_.bit_mask) | (latches & ~access_.bit_mask);
      case Store::Latches:
        return latches;
      case Store::General:
        break;
    }
    return planar_write_value(gc, latches, v);
  }
  // Whether a CPU write now gives the planes under the bit mask a value of the CPU
  // byte alone (replace_source), and the latches elsewhere: write mode 0 under the
  // replace function.
  bool stores_replace() const { return access_.store == Store::Replace; }
  // That value, of a CPU write of v: the rotated byte, or set/reset where enabled.
  uint32_t replace_source(uint8_t v) const { return replace_rule().source(v); }
  // The registers that value is made of, for a loop that works it out itself.
  struct ReplaceRule {
    uint32_t cpu_planes, set_reset;
    uint8_t rotate;
    uint32_t source(uint8_t v) const {
      return (std::rotr(v, rotate) * 0x01010101u & cpu_planes) | set_reset;
    }
  };
  ReplaceRule replace_rule() const {
    return {access_.cpu_planes, access_.set_reset, access_.rotate};
  }
  // Runs of n addresses from off (off + n at most 10000h) in planar memory, as n CPU
  // accesses one after the other would leave them. A load reads each byte into out
  // (the latches end as the last address holds them); a store writes in[i], a fill v
  // to each address (stores load no latches, so each meets the same state).
  void load_planar_run(uint16_t off, uint8_t* out, uint32_t n);
  void store_planar_run(uint16_t off, const uint8_t* in, uint32_t n);
  void fill_planar_run(uint16_t off, uint8_t v, uint32_t n);
  // The same of rows of n addresses, step apart in planar memory and out_step or
  // in_step bytes apart in memory, as one run after the other leaves them (no row
  // leaves the planes).
  void load_planar_rows(uint16_t off, uint16_t step, uint8_t* out, uint32_t out_step, uint32_t n,
                        uint32_t rows);
  void store_planar_rows(uint16_t off, uint16_t step, const uint8_t* in, uint32_t in_step,
                         uint32_t n, uint32_t rows);
  // n bytes to the DAC data port one after the other, as n port writes leave the DAC.
  void write_dac_data(const uint8_t* values, uint32_t n);

  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(planes.data()); }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(planes.data()); }
  uint32_t map_mask32() const { return access_.map_mask; }
  uint16_t display_start() const {
    return uint16_t((crtc[crtc::kStartAddressHigh] << 8) | crtc[crtc::kStartAddressLow]);
  }
  uint8_t write_mode() const { return gc.reg[gc::kMode] & gc::kWriteModeMask; }
  // Whether a CPU write now gives each plane the CPU byte rotated by the data rotate
  // register under the bit mask, and the latches elsewhere: write mode 0 under the
  // replace function, set/reset enabled for no plane.
  bool stores_rotated_byte() const {
    return access_.store == Store::Replace && access_.cpu_planes == ~0u;
  }

  // The colour number of EGA pixel (x, y) of the page at the given start address.
  uint8_t planar_pixel(uint16_t start, int x, int y) const;
  // What the monitor shows now, and its size.
  void shown_screen(ShownScreen& out) const;
  ScreenSize screen_size() const;
  // The registers and memory that the shown screen is made of, as bytes: equal bytes
  // give an equal shown screen.
  void shown_state(std::vector<uint8_t>& out) const;

 private:
  enum class Store : uint8_t { Replace, Latches, General };
  // What a CPU access of planar memory needs, derived from the registers whenever one
  // is written, so that a read or a store in the common states costs a few host
  // instructions.
  struct PlanarAccess {
    uint32_t map_mask = 0, bit_mask = 0;
    uint32_t cpu_planes = 0;  // write mode 0: planes that take the rotated CPU byte
    uint32_t set_reset = 0;   // write mode 0: what the planes under set/reset take
    uint8_t rotate = 0;
    Store store = Store::General;
    uint8_t read_shift = 0;  // read mode 0: the read map's plane, as a shift
    bool read_compare = false;
    uint32_t compare = 0, care = 0;  // read mode 1: colour compare and don't care
  };

  void write_other_port(uint16_t port, uint8_t value);
  void derive_access();
  // A store at rest: each enabled plane takes the CPU byte itself, the others kept.
  bool stores_at_rest() const {
    return access_.store == Store::Replace && access_.rotate == 0 && access_.cpu_planes == ~0u &&
           access_.bit_mask == ~0u;
  }
  // The one plane a store at rest writes (as a plane at a time is restored), or -1.
  int lone_plane_at_rest() const {
    const uint8_t enabled = seq[seq::kMapMask] & 0x0F;
    return stores_at_rest() && enabled != 0 && (enabled & (enabled - 1)) == 0
               ? std::countr_zero(enabled)
               : -1;
  }

  PlanarAccess access_;
};

}  // namespace pc
