// Basic types of the modelled real-mode PC: far pointers and the register set
// that interrupt services take and return.
#pragma once

#include <cstdint>

namespace pc {

// A real-mode far pointer. Offset arithmetic wraps inside the segment, as it does
// on the 8086; the linear address is formed with the A20 line off (20 bits).
struct FarPtr {
  uint16_t off = 0;
  uint16_t seg = 0;

  constexpr FarPtr() = default;
  constexpr FarPtr(uint16_t segment, uint16_t offset) : off(offset), seg(segment) {}

  constexpr uint32_t linear() const { return ((uint32_t(seg) << 4) + off) & 0xFFFFF; }
  constexpr bool is_nil() const { return seg == 0 && off == 0; }
  // Offset arithmetic in 16 bits; the segment never changes.
  constexpr FarPtr operator+(uint16_t n) const { return {seg, uint16_t(off + n)}; }
  constexpr FarPtr& operator+=(uint16_t n) {
    off = uint16_t(off + n);
    return *this;
  }
  friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

// The general registers, segment registers and the two flags that BIOS and driver
// services report through.
struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  uint16_t ds = 0, es = 0;
  bool carry = false;
  bool zero = false;

  constexpr uint8_t ah() const { return uint8_t(ax >> 8); }
  constexpr uint8_t al() const { return uint8_t(ax); }
  constexpr uint8_t bh() const { return uint8_t(bx >> 8); }
  constexpr uint8_t bl() const { return uint8_t(bx); }
  constexpr uint8_t ch() const { return uint8_t(cx >> 8); }
  constexpr uint8_t cl() const { return uint8_t(cx); }
  constexpr uint8_t dh() const { return uint8_t(dx >> 8); }
  constexpr uint8_t dl() const { return uint8_t(dx); }
  constexpr void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
  constexpr void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
  constexpr void set_bh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
  constexpr void set_bl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
};

// One keystroke as the BIOS keyboard buffer holds it.
struct KeyStroke {
  uint8_t ascii = 0;  // 0 for an extended key
  uint8_t scan = 0;
  friend constexpr bool operator==(KeyStroke, KeyStroke) = default;
};

}  // namespace pc
