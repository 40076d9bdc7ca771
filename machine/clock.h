// Virtual time. The modelled machine's clock advances with the work it does
// (port I/O, video and conventional memory, slow software reals), at the rates of
// a machine profile. Nothing here reads the wall clock; the host keeps virtual and
// real time in step when a window is open.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

struct Profile {
  const char* name;
  uint32_t io_ns;           // one IN or OUT
  uint32_t video_read_ns;   // one byte read from the A000h window
  uint32_t video_write_ns;  // one byte written to the A000h window
  uint32_t ram_ns;          // one byte moved in conventional memory
  uint32_t real_op_ns;      // one arithmetic operation on a 6-byte software real
};

// The 386-class PC with a 16-bit ISA VGA is the default.
const Profile& default_profile();
std::optional<Profile> profile_by_name(std::string_view name);  // "286", "386", "486", "pentium"

// Video timing of the 70 Hz modes (both 640x350 and 320x200 on a VGA).
inline constexpr uint64_t kFramePeriodNs = 14'268'000;
inline constexpr uint64_t kRetracePulseNs = 64'000;
// BIOS timer: 1193182 / 65536 Hz; the count returns to 0 after 1800B0h ticks.
inline constexpr uint32_t kTicksPerDay = 0x1800B0;

__extension__ typedef unsigned __int128 uint128_t;

struct Clock {
  uint64_t now_ns = 0;

  void reset() { now_ns = 0; }
  void charge(uint64_t ns) { now_ns += ns; }
  // Inside the retrace pulse: the input status register's bit 3.
  bool in_retrace() const { return now_ns % kFramePeriodNs < kRetracePulseNs; }
  // Start of the next retrace pulse after now.
  uint64_t next_retrace_ns() const { return (now_ns / kFramePeriodNs + 1) * kFramePeriodNs; }
  // The first moment after t at which the retrace bit changes.
  static uint64_t retrace_edge_after(uint64_t t) {
    const uint64_t frame_start = t - t % kFramePeriodNs;
    return t - frame_start < kRetracePulseNs ? frame_start + kRetracePulseNs
                                             : frame_start + kFramePeriodNs;
  }
  // Ticks elapsed since virtual time 0.
  uint64_t ticks_elapsed() const { return ticks_at(now_ns); }
  // Polling loops ask for both all the time: in the first hours of virtual time the
  // products fit 64 bits (the tick rate's fraction reduced by 2), and a division by a
  // constant is a multiplication; later ones divide in 128 bits, with the same result.
  static uint64_t ticks_at(uint64_t t) {
    if (t <= UINT64_MAX / 596591u) return t * 596591u / (32768ull * 1'000'000'000ull);
    return uint64_t((uint128_t)t * 1193182u / (65536ull * 1'000'000'000ull));
  }
  // Virtual time at which the given number of ticks have elapsed.
  static uint64_t time_of_tick(uint64_t ticks) {
    constexpr uint64_t kTickNs65536 = 65536ull * 1'000'000'000ull;
    if (ticks <= (UINT64_MAX - 1193181u) / kTickNs65536)
      return (ticks * kTickNs65536 + 1193181u) / 1193182u;
    return uint64_t(((uint128_t)ticks * kTickNs65536 + 1193181u) / 1193182u);
  }
};

}  // namespace pc
