// The BIOS keyboard: its buffer of keystrokes with extended keys, and the status
// service of int 16h (functions 01h and 11h); reading a key waits on the machine.
//
// Models: the 16-slot ring of the BIOS data area (15 keys of type-ahead), filled by
// the host's key events at interrupt points. Leaves out: the keyboard controller,
// shift states and the key repeat (the host's key events are what a program sees).
#pragma once

#include <array>
#include <cstdint>

#include "machine/types.h"

namespace pc {

struct Keyboard {
  std::array<KeyStroke, 16> ring{};  // one slot stays empty: 15 keys of type-ahead
  uint8_t head = 0, tail = 0;

  void reset() { *this = {}; }
  bool empty() const { return head == tail; }
  // False when the buffer is full and the key is lost.
  bool push(KeyStroke k) {
    const uint8_t next = uint8_t((tail + 1) % ring.size());
    if (next == head) return false;
    ring[tail] = k;
    tail = next;
    return true;
  }
  KeyStroke pop() {
    const KeyStroke k = ring[head];
    head = uint8_t((head + 1) % ring.size());
    return k;
  }
  const KeyStroke& front() const { return ring[head]; }

  // int 16h, 01h/11h: ZF set when no key waits, else AX the next key, which stays.
  void status(Regs& r) const {
    r.zero = empty();
    if (!r.zero) r.ax = uint16_t(front().scan << 8 | front().ascii);
  }
};

}  // namespace pc
