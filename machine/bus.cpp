#include "machine/bus.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "machine/bios_data.h"
#include "machine/timer.h"

namespace pc {
namespace {

// Where one memory run lies: the kinds differ in how a byte is reached.
enum class Region { Low, Ram, Video, Rom };

struct Place {
  Region region;
  uint32_t end;  // the first address past the region
};

// Above the interrupt vectors and the BIOS data area, by 64 KB: conventional RAM, the
// video window, text-mode memory (never shown) and the ROM.
constexpr std::array<Place, 16> kPlaces = [] {
  std::array<Place, 16> t{};
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t a = i << 16;
    t[i] = a < kVideoWindow  ? Place{Region::Ram, kVideoWindow}
           : a < kTextMemory ? Place{Region::Video, kTextMemory}
           : a < kRomStart   ? Place{Region::Ram, kRomStart}
                             : Place{Region::Rom, kMemorySize};
  }
  return t;
}();

Place place_of(uint32_t a) {
  if (a < kConventionalStart) return {Region::Low, kConventionalStart};
  return kPlaces[a >> 16];
}

Region region_of(uint32_t a) {
  return place_of(a).region;
}

// The longest run from both addresses that wraps no offset and stays in one region each.
uint32_t run_length(FarPtr a, FarPtr b, uint32_t n) {
  const uint32_t la = a.linear(), lb = b.linear();
  uint32_t run = std::min<uint32_t>(n, 0x10000u - std::max(a.off, b.off));
  run = std::min(run, place_of(la).end - la);
  return std::min(run, place_of(lb).end - lb);
}

// The virtual time of a byte that a block move takes with its run at once, from
// region rs to region rd: a byte moved in memory, or the video access; 0 where the
// move goes byte by byte (the low area, the planar window).
uint64_t moved_at_once_ns(const Profile& p, VideoMode mode, Region rs, Region rd) {
  const bool video = rs == Region::Video || rd == Region::Video;
  if (rs == Region::Low || rd == Region::Low || (video && mode != VideoMode::Vga)) return 0;
  if (!video) return p.ram_ns;
  return (rs == Region::Video ? p.video_read_ns : 0) + (rd == Region::Video ? p.video_write_ns : 0);
}

}  // namespace

Bus::Bus(TimerTick& timer, const Profile& profile)
    : timer_(timer), profile_(profile), ram_(static_cast<uint8_t*>(std::calloc(kMemorySize, 1))) {
  if (!ram_) throw std::bad_alloc();
  adapter.clock = &clock;
}

void Bus::reset() {
  clock.reset();
  scheduler.reset();
  adapter.reset();
  std::fill_n(ram_.get(), kMemorySize, uint8_t(0));
  observer_ = {};
  observed_ = false;
  planar_word_loops_ = 0;
}

FarPtr Bus::vector(uint8_t n) const {
  const uint32_t at = uint32_t(n) * 4;
  return {uint16_t(ram_[at + 2] | ram_[at + 3] << 8), uint16_t(ram_[at] | ram_[at + 1] << 8)};
}

void Bus::set_vector(uint8_t n, FarPtr routine) {
  const uint32_t at = uint32_t(n) * 4;
  ram_[at] = uint8_t(routine.off);
  ram_[at + 1] = uint8_t(routine.off >> 8);
  ram_[at + 2] = uint8_t(routine.seg);
  ram_[at + 3] = uint8_t(routine.seg >> 8);
}

uint8_t Bus::read8_slow(uint32_t a) {
  switch (region_of(a)) {
    case Region::Video: {
      clock.charge(profile_.video_read_ns);
      const uint8_t v = adapter.read_window(uint16_t(a - kVideoWindow));
      observe(Access::VideoRead, a, v);
      return v;
    }
    case Region::Low:
      if (a >= kBiosDataArea) {
        // Programs read the BIOS data area in polling loops (the tick count); the
        // model charges no instruction time, so such a read carries the cost of the
        // loop around it, half a port access, rather than spinning a million times a tick.
        clock.charge(profile_.io_ns / 2);
        timer_.refresh();
        interrupt_point();
        return ram_[a];
      }
      [[fallthrough]];
    default:
      clock.charge(profile_.ram_ns);
      return ram_[a];
  }
}

void Bus::write8_slow(uint32_t a, uint8_t v) {
  switch (region_of(a)) {
    case Region::Video:
      clock.charge(profile_.video_write_ns);
      observe(Access::VideoWrite, a, v);
      adapter.write_window(uint16_t(a - kVideoWindow), v);
      return;
    case Region::Rom:
      return;
    case Region::Low:
      // A write to the tick count or the midnight flag lasts until the next read, which
      // sets them from the clock again.
      if (a >= bda::linear(bda::kTickCount) && a <= bda::linear(bda::kMidnight))
        timer_.invalidate();
      [[fallthrough]];
    default:
      clock.charge(profile_.ram_ns);
      ram_[a] = v;
  }
}

void Bus::copy(FarPtr src, FarPtr dst, uint16_t count) {
  // Overlap inside one region is handled by memmove; a per-byte run copies downwards
  // when the destination lies above the source, as a block move does.
  uint32_t n = count;
  if (n == 0) return;
  const bool backwards = dst.linear() > src.linear() && dst.linear() < src.linear() + n;
  // Moved byte by byte, over the bus, whether watched or not.
  const bool bytewise =
      backwards && (region_of(src.linear()) != Region::Ram ||
                    region_of(dst.linear()) != Region::Ram || run_length(src, dst, n) < n);
  if (observed_) [[unlikely]] {
    // A watched bus sees every byte, in the order a block move takes them, and the
    // move takes the virtual time it takes unwatched: a byte that the unwatched move
    // takes with its run at once is charged as such, not as a read and a write.
    for (uint32_t k = 0; k < n; ++k) {
      const uint16_t i = uint16_t(backwards ? n - 1 - k : k);
      const uint32_t s = (src + i).linear(), d = (dst + i).linear();
      const uint64_t start = clock.now_ns;
      write8(d, read8(s));
      if (!bytewise) {
        if (const uint64_t ns =
                moved_at_once_ns(profile_, adapter.mode, region_of(s), region_of(d)))
          clock.now_ns = start + ns;
      }
    }
    return;
  }
  // Between conventional memory and planar memory, charged as the byte moves are.
  // Writes load no latches, so each byte stored meets the same registers and latches
  // as the one before; each byte read loads the latches, and the last one stays.
  const auto into_planar = [this](uint32_t s, uint32_t d, uint32_t run) {
    clock.charge(uint64_t(run) * (profile_.ram_ns + profile_.video_write_ns));
    adapter.store_planar_run(uint16_t(d - kVideoWindow), &ram_[s], run);
  };
  const auto out_of_planar = [this](uint32_t s, uint32_t d, uint32_t run) {
    clock.charge(uint64_t(run) * (profile_.video_read_ns + profile_.ram_ns));
    adapter.load_planar_run(uint16_t(s - kVideoWindow), &ram_[d], run);
  };
  // A row of a rectangle saved from a page or put back: one run each way.
  if (planar_rows_at_once(src, 0, dst, 0, uint16_t(n), 1)) return;
  if (bytewise) {
    for (uint32_t i = n; i-- > 0;)
      write8((dst + uint16_t(i)).linear(), read8((src + uint16_t(i)).linear()));
    return;
  }
  while (n) {
    const uint32_t run = run_length(src, dst, n);
    const uint32_t s = src.linear(), d = dst.linear();
    const Region rs = region_of(s), rd = region_of(d);
    const bool vga = adapter.mode == VideoMode::Vga;
    if (rs == Region::Ram && rd == Region::Video && adapter.mode == VideoMode::Ega) {
      into_planar(s, d, run);
    } else if (rs == Region::Video && rd == Region::Ram && adapter.mode == VideoMode::Ega) {
      out_of_planar(s, d, run);
    } else if (rs == Region::Low || rd == Region::Low ||
               ((rs == Region::Video || rd == Region::Video) && !vga &&
                !(rs == Region::Video && rd == Region::Video))) {
      for (uint32_t i = 0; i < run; ++i) write8(d + i, read8(s + i));
    } else if (rs == Region::Video && rd == Region::Video && !vga) {
      // Planar video to video: each byte read loads the latches, each write stores.
      const uint16_t so = uint16_t(s - kVideoWindow), dof = uint16_t(d - kVideoWindow);
      clock.charge(uint64_t(run) * (profile_.video_read_ns + profile_.video_write_ns));
      if (adapter.mode == VideoMode::Ega && adapter.write_mode() == 1 &&
          (adapter.seq[seq::kMapMask] & 0x0F) == 0x0F) {
        std::memmove(&adapter.planes[dof], &adapter.planes[so], run * 4);
        adapter.latches = adapter.planes[uint16_t(so + run - 1)];
      } else {
        for (uint32_t i = 0; i < run; ++i)
          adapter.write_window(uint16_t(dof + i), adapter.read_window(uint16_t(so + i)));
      }
    } else {
      uint8_t* sp = rs == Region::Video ? adapter.bytes() + (s - kVideoWindow) : &ram_[s];
      clock.charge(moved_at_once_ns(profile_, adapter.mode, rs, rd) * run);
      if (rd == Region::Video)
        std::memmove(adapter.bytes() + (d - kVideoWindow), sp, run);
      else if (rd != Region::Rom)
        std::memmove(&ram_[d], sp, run);
    }
    src += uint16_t(run);
    dst += uint16_t(run);
    n -= run;
  }
}

bool Bus::planar_rows_at_once(FarPtr src, uint16_t src_step, FarPtr dst, uint16_t dst_step,
                              uint16_t n, uint32_t rows) {
  // Where the rows lie, first byte to last, when no offset wraps on the way.
  const auto span = [&](FarPtr p, uint16_t step, uint32_t& first, uint32_t& end) {
    const uint64_t last_off = p.off + uint64_t(rows - 1) * step + n;
    first = uint32_t(p.seg) * 16 + p.off;
    end = uint32_t(first + last_off - p.off);
    return last_off <= 0x10000u;
  };
  const auto in_ram = [](uint32_t first, uint32_t end) {
    return first >= kConventionalStart && end <= kVideoWindow;
  };
  const auto in_window = [](uint32_t first, uint32_t end) {
    return first >= kVideoWindow && end <= kVideoWindow + 0x10000u;
  };
  uint32_t s0, s1, d0, d1;
  if (observed_ || adapter.mode != VideoMode::Ega || !span(src, src_step, s0, s1) ||
      !span(dst, dst_step, d0, d1))
    return false;
  const uint64_t bytes = uint64_t(rows) * n;
  if (in_ram(s0, s1) && in_window(d0, d1)) {
    clock.charge(bytes * (profile_.ram_ns + profile_.video_write_ns));
    adapter.store_planar_rows(uint16_t(d0 - kVideoWindow), dst_step, &ram_[s0], src_step, n, rows);
    return true;
  }
  if (in_window(s0, s1) && in_ram(d0, d1)) {
    clock.charge(bytes * (profile_.video_read_ns + profile_.ram_ns));
    adapter.load_planar_rows(uint16_t(s0 - kVideoWindow), src_step, &ram_[d0], dst_step, n, rows);
    return true;
  }
  return false;
}

void Bus::copy_rows(FarPtr src, uint16_t src_step, FarPtr dst, uint16_t dst_step, uint16_t n,
                    uint32_t rows) {
  if (rows == 0 || n == 0) return;
  if (planar_rows_at_once(src, src_step, dst, dst_step, n, rows)) return;
  for (uint32_t r = 0; r < rows; ++r)
    copy(src + uint16_t(r * src_step), dst + uint16_t(r * dst_step), n);
}

void Bus::fill(FarPtr dst, uint16_t count, uint8_t v) {
  uint32_t n = count;
  const uint32_t start = dst.linear() - kVideoWindow;
  if (adapter.mode == VideoMode::Ega && start < 0x10000u && start + n <= 0x10000u &&
      dst.off + n <= 0x10000u) {
    // A span of a row in one page: one run. A fill reads nothing, so the latches and
    // registers stay as they are and every byte stores the same planar value.
    clock.charge(uint64_t(profile_.video_write_ns) * n);
    adapter.fill_planar_run(uint16_t(start), v, n);
    return;
  }
  while (n) {
    const uint32_t run = run_length(dst, dst, n);
    const uint32_t d = dst.linear();
    const Region rd = region_of(d);
    if (rd == Region::Ram) {
      clock.charge(uint64_t(profile_.ram_ns) * run);
      std::memset(&ram_[d], v, run);
    } else if (rd == Region::Video && adapter.mode == VideoMode::Vga) {
      clock.charge(uint64_t(profile_.video_write_ns) * run);
      std::memset(adapter.bytes() + (d - kVideoWindow), v, run);
    } else if (rd == Region::Video && adapter.mode == VideoMode::Ega) {
      clock.charge(uint64_t(profile_.video_write_ns) * run);
      adapter.fill_planar_run(uint16_t(d - kVideoWindow), v, run);
    } else {
      for (uint32_t i = 0; i < run; ++i) write8(d + i, v);
    }
    dst += uint16_t(run);
    n -= run;
  }
}

void Bus::write_block(FarPtr dst, const uint8_t* data, uint32_t n) {
  while (n) {
    const uint32_t run = run_length(dst, dst, n);
    const uint32_t d = dst.linear();
    if (const LinearRun to = linear_run(dst, run); to.bytes) {
      clock.charge(uint64_t(to.write_ns) * run);
      std::memcpy(to.bytes, data, run);
    } else {
      for (uint32_t i = 0; i < run; ++i) write8(d + i, data[i]);
    }
    data += run;
    dst += uint16_t(run);
    n -= run;
  }
}

void Bus::read_block(FarPtr src, uint8_t* out, uint32_t n) {
  while (n) {
    const uint32_t run = run_length(src, src, n);
    const uint32_t s = src.linear();
    if (const LinearRun from = linear_run(src, run); from.bytes) {
      clock.charge(uint64_t(from.read_ns) * run);
      std::memcpy(out, from.bytes, run);
    } else {
      for (uint32_t i = 0; i < run; ++i) out[i] = read8(s + i);
    }
    out += run;
    src += uint16_t(run);
    n -= run;
  }
}

}  // namespace pc
