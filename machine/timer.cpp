/*
 * Works out the tick count and midnight flag from the clock on demand, and keeps them in BIOS
 * memory for one tick.
 */
#include "machine/timer.h"

#include <cstring>

#include "machine/bios_data.h"

namespace pc {

void TimerTick::reset() {
  from_ns_ = until_ns_ = 0;
  days_seen_ = 0;
  midnight_ = false;
}

void TimerTick::update() {
  const uint64_t ticks = clock_.ticks_elapsed();
  from_ns_ = Clock::time_of_tick(ticks);
  until_ns_ = Clock::time_of_tick(ticks + 1);
  const uint64_t total = start_ticks_ + ticks;
  const uint64_t days = total / kTicksPerDay;
  // Comparing day numbers keeps a flag already read clear until another midnight; several
  // midnights between updates raise it once.
  if (days != days_seen_) {
    days_seen_ = days;
    midnight_ = true;
  }
  const uint32_t count = uint32_t(total % kTicksPerDay);
  std::memcpy(&ram_[bda::linear(bda::kTickCount)], &count, 4);
  ram_[bda::linear(bda::kMidnight)] = midnight_ ? 1 : 0;
}

uint32_t TimerTick::count() {
  refresh();
  uint32_t count;
  std::memcpy(&count, &ram_[bda::linear(bda::kTickCount)], 4);
  return count;
}

void TimerTick::get_ticks(Regs& r) {
  // Comes first because its refresh may raise midnight_, which AL then reports.
  const uint32_t now = count();
  r.cx = uint16_t(now >> 16);
  r.dx = uint16_t(now);
  r.set_al(midnight_ ? 1 : 0);
  midnight_ = false;
  ram_[bda::linear(bda::kMidnight)] = 0;
}

}  // namespace pc
