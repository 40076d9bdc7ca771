// The BIOS timer tick: the count of 18.2 Hz ticks since midnight in the BIOS data
// area, with its midnight flag, and the time-of-day service (int 1Ah, function 00h).
//
// Models: the count as virtual time gives it from a starting count, kept in memory
// whenever a program reads the BIOS data area, and the flag set when the count passes
// midnight until a program reads it. Leaves out: the timer chip itself and the
// interrupt 8 handler; the count is worked out from the clock, not counted up.
#pragma once

#include <cstdint>

#include "machine/clock.h"
#include "machine/types.h"

namespace pc {

// The count at virtual time 0 unless the settings give one: a little after 8 a.m.
inline constexpr uint32_t kDefaultStartTicks = 0x80000;

class TimerTick {
 public:
  // The count is start_ticks at virtual time 0; ram is the memory the BIOS data area is in.
  TimerTick(const Clock& clock, uint8_t* ram, uint32_t start_ticks)
      : clock_(clock), ram_(ram), start_ticks_(start_ticks) {}
  void reset();

  // Sets the count and the flag in memory from the clock; programs read the count in
  // polling loops, so within one tick it stands as it is.
  void refresh() {
    if (clock_.now_ns >= from_ns_ && clock_.now_ns < until_ns_) return;
    update();
  }
  // A write to the count or the flag lasts until the next read, which sets them anew.
  void invalidate() { until_ns_ = 0; }
  // The 32-bit count as it reads now.
  uint32_t count();
  // int 1Ah, function 00h: CX:DX the count, AL the midnight flag, which is then cleared.
  void get_ticks(Regs& r);

 private:
  void update();

  const Clock& clock_;
  uint8_t* const ram_;
  const uint32_t start_ticks_;
  // The count in memory holds from from_ns_ until until_ns_.
  uint64_t from_ns_ = 0, until_ns_ = 0;
  uint64_t days_seen_ = 0;
  bool midnight_ = false;
};

}  // namespace pc
