// The bus of the modelled PC: the 1 MB real-mode address space and the I/O ports,
// and an observer that sees every access.
//
// Models: far pointers with 16-bit offset arithmetic, conventional RAM, the interrupt
// vectors and the BIOS data area (whose tick count the timer keeps current when it is
// read), the A000h video window routed to the adapter, text-mode memory as plain RAM,
// the ROM (writes are lost), the adapter's ports; the virtual time of every access
// by the machine profile; interrupt points at port accesses and reads of the BIOS
// data area. Leaves out: the A20 line (addresses wrap at 1 MB), DMA, ports of any
// device but the display adapter.
//
// The bus holds what every access reaches: the clock that times it, the scheduler
// whose interrupt points it passes, and the adapter on its ports and video window, so
// that the fast paths (conventional RAM and the A000h window in the planar mode,
// inline here) find them all in one object. Everything else goes the slow way in
// bus.cpp. While an observer watches, every access goes the byte-by-byte way, where
// it is told.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include "machine/adapter.h"
#include "machine/clock.h"
#include "machine/memory_map.h"
#include "machine/scheduler.h"
#include "machine/types.h"

namespace pc {

class TimerTick;

class Bus {
 public:
  // The timer keeps the tick count of the BIOS data area; profile gives the rates.
  Bus(TimerTick& timer, const Profile& profile);
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;
  // The clock, the scheduler and the adapter reset, memory all zeros, no observer; the
  // buffers are kept, so this costs a fill.
  void reset();

  Clock clock;
  Scheduler scheduler;
  Adapter adapter;

  // Pending input is delivered here (scheduler.h).
  void interrupt_point() { scheduler.interrupt_point(clock); }

  uint8_t read8(uint32_t a) {
    if (a - kConventionalStart < kVideoWindow - kConventionalStart) {
      clock.charge(profile_.ram_ns);
      return ram_[a];
    }
    if (a - kVideoWindow < 0x10000u && adapter.mode == VideoMode::Ega && !observed_) {
      clock.charge(profile_.video_read_ns);
      return adapter.read_planar(uint16_t(a - kVideoWindow));
    }
    return read8_slow(a);
  }
  void write8(uint32_t a, uint8_t v) {
    if (a - kConventionalStart < kVideoWindow - kConventionalStart) {
      clock.charge(profile_.ram_ns);
      ram_[a] = v;
      return;
    }
    if (a - kVideoWindow < 0x10000u && adapter.mode == VideoMode::Ega && !observed_) {
      clock.charge(profile_.video_write_ns);
      adapter.write_planar(uint16_t(a - kVideoWindow), v);
      return;
    }
    write8_slow(a, v);
  }

  // A run of n bytes from p that the CPU reaches as plain memory: inside one segment
  // and one region, conventional RAM (text memory included) or the A000h window in
  // mode 13h. Reads and writes there are no interrupt points, so a loop of a package
  // may work on the host bytes and charge the virtual time of what it read and wrote
  // (read_ns and write_ns a byte) in bulk. No bytes when the run needs the
  // byte-by-byte path: the BIOS data area, the ROM, a planar window, the window on a
  // watched bus (whose observer sees every video byte), a segment wrap.
  struct LinearRun {
    uint8_t* bytes = nullptr;
    uint32_t read_ns = 0, write_ns = 0;
  };
  LinearRun linear_run(FarPtr p, uint32_t n) {
    const uint32_t a = p.linear();
    if (n == 0 || p.off + n > 0x10000u) return {};
    if (a >= kConventionalStart && a + n <= kVideoWindow)
      return {&ram_[a], profile_.ram_ns, profile_.ram_ns};
    if (a >= kVideoWindow && a + n <= kVideoWindow + 0x10000 && adapter.mode == VideoMode::Vga &&
        !observed_)
      return {adapter.bytes() + (a - kVideoWindow), profile_.video_read_ns,
              profile_.video_write_ns};
    if (a >= kTextMemory && a + n <= kRomStart) return {&ram_[a], profile_.ram_ns, profile_.ram_ns};
    return {};
  }
  // The plane words and the latches, for a loop of a package that does on them itself
  // what its accesses of the planar window and its writes of the map mask and the bit
  // mask would do, those taking ns of virtual time: only while nothing can tell the
  // difference. The adapter is in the planar mode and stores the rotated CPU byte
  // (Adapter::stores_rotated_byte), no observer watches the bus, and no interrupt
  // point of the ns reaches a service due. The loop charges the time it stands for.
  // No words otherwise: the loop then goes byte by byte.
  struct PlanarWords {
    uint32_t* planes = nullptr;
    uint32_t* latches = nullptr;
  };
  PlanarWords planar_words(uint64_t ns) {
    if (!quiet_for(ns) || !adapter.stores_rotated_byte()) return {};
    ++planar_word_loops_;
    return {adapter.planes.data(), &adapter.latches};
  }
  // How many loops have been handed the plane words.
  uint64_t planar_word_loops() const { return planar_word_loops_; }
  // Move with the semantics of an overlapping-safe block move; offsets wrap per segment.
  void copy(FarPtr src, FarPtr dst, uint16_t n);
  void fill(FarPtr dst, uint16_t n, uint8_t v);
  // A loop that stores runs of bytes into the planar window may keep them in host
  // memory and store each run at once (store_planar_run) while this holds: the
  // planar mode, and no observer to see the bytes one by one. Stores are no interrupt
  // points and load no latches, so n stores one after the other each meet the
  // registers and latches the first met, in whatever state the registers are.
  bool planar_stores_in_bulk() const { return adapter.mode == VideoMode::Ega && !observed_; }
  // n CPU stores of in[i] at window offset off + i (off + n at most 10000h), charged
  // as they are; only while planar_stores_in_bulk().
  void store_planar_run(uint16_t off, const uint8_t* in, uint32_t n) {
    clock.charge(uint64_t(n) * profile_.video_write_ns);
    adapter.store_planar_run(off, in, n);
  }
  // rows moves of n bytes, row r from src + r * src_step to dst + r * dst_step (offsets
  // in 16 bits), as rows calls of copy make them. Between conventional memory and the
  // planar window of an unwatched bus (a rectangle saved from a page, or put back)
  // they go in one pass: moves are no interrupt points, so only the sum of their
  // virtual time is charged, and the latches end as the last byte read leaves them.
  void copy_rows(FarPtr src, uint16_t src_step, FarPtr dst, uint16_t dst_step, uint16_t n,
                 uint32_t rows);
  // Between host buffers and the model (DOS reads and writes, tests).
  void write_block(FarPtr dst, const uint8_t* data, uint32_t n);
  void read_block(FarPtr src, uint8_t* out, uint32_t n);

  // Ports: interrupt points, then the adapter.
  uint8_t in(uint16_t port) {
    clock.charge(profile_.io_ns);
    interrupt_point();
    const uint8_t v = adapter.read_port(port);
    observe(Access::PortRead, port, v);
    return v;
  }
  void out(uint16_t port, uint8_t v) {
    clock.charge(profile_.io_ns);
    interrupt_point();
    observe(Access::PortWrite, port, v);
    adapter.write_port(port, v);
  }
  // An index to an index port, then a value to the data port after it: two writes, each
  // an interrupt point. When neither falls where a service is due, both go at once.
  [[gnu::always_inline]] void out_indexed(uint16_t index_port, uint8_t index, uint8_t v) {
    const uint64_t after = clock.now_ns + 2 * uint64_t(profile_.io_ns);
    if (after < scheduler.next_ns() && !observed_) [[likely]] {
      clock.now_ns = after;
      adapter.write_port(index_port, index);
      adapter.write_port(uint16_t(index_port + 1), v);
      return;
    }
    out(index_port, index);
    out(uint16_t(index_port + 1), v);
  }
  // Whether a stretch of accesses that takes at most ns of virtual time from now may
  // go straight to the planar adapter (planar_section.h): nothing watches, the mode is
  // the planar one, and no interrupt point inside the stretch falls where a service
  // is due.
  bool quiet_for(uint64_t ns) const {
    return !observed_ && adapter.mode == VideoMode::Ega && clock.now_ns + ns < scheduler.next_ns();
  }
  // n bytes to one port, one after the other (a string output), each an interrupt
  // point. When none falls where a service is due and nothing watches, all at once.
  void out_run(uint16_t port, const uint8_t* values, uint32_t n) {
    const uint64_t after = clock.now_ns + uint64_t(n) * profile_.io_ns;
    if (after < scheduler.next_ns() && !observed_) {
      clock.now_ns = after;
      if (port == port::kDacData) {
        adapter.write_dac_data(values, n);
      } else {
        for (uint32_t i = 0; i < n; ++i) adapter.write_port(port, values[i]);
      }
      return;
    }
    for (uint32_t i = 0; i < n; ++i) out(port, values[i]);
  }
  // Port accesses inside a BIOS service: the service call was the interrupt point and
  // charges their time itself, and the observer sees each of them.
  uint8_t service_in(uint16_t port) {
    const uint8_t v = adapter.read_port(port);
    observe(Access::PortRead, port, v);
    return v;
  }
  void service_out(uint16_t port, uint8_t v) {
    observe(Access::PortWrite, port, v);
    adapter.write_port(port, v);
  }
  // The adapter's mode switch, as the BIOS mode set programs the whole register set
  // for a mode.
  void select_mode(VideoMode m, bool clear) { adapter.set_mode(m, clear); }

  // Interrupt vector n (0000h:4n).
  FarPtr vector(uint8_t n) const;
  void set_vector(uint8_t n, FarPtr routine);

  // What the processor did on the bus, for a test that watches the order of it: port
  // reads and writes, and the bytes of the video window read or written, block moves
  // byte by byte (block fills, which read nothing, are not told).
  struct Access {
    enum Kind : uint8_t { PortRead, PortWrite, VideoRead, VideoWrite } kind;
    uint32_t where;  // the port, or the linear address
    uint8_t value;   // read or written
  };
  // One observer at most; an empty function takes it away.
  void set_observer(std::function<void(const Access&)> f) {
    observer_ = std::move(f);
    observed_ = bool(observer_);
  }

  // An observer watches: every access must be told to it, one at a time.
  bool observed() const { return observed_; }
  // Virtual time spent by a service on the bus's behalf, and the rates it goes by.
  void charge(uint64_t ns) { clock.charge(ns); }
  const Profile& profile() const { return profile_; }
  // The memory as host bytes, for the parts that keep their state in it.
  uint8_t* ram() { return ram_.get(); }
  const uint8_t* ram() const { return ram_.get(); }

 private:
  void observe(Access::Kind kind, uint32_t where, uint8_t value) {
    if (observed_) [[unlikely]]
      observer_({kind, where, value});
  }
  // The rows of copy_rows in one pass, where they lie wholly in conventional memory
  // on one side and in the planar window on the other of an unwatched bus, charged
  // as their byte moves are and the latches as the last byte read leaves them; false,
  // with nothing done, elsewhere.
  bool planar_rows_at_once(FarPtr src, uint16_t src_step, FarPtr dst, uint16_t dst_step, uint16_t n,
                           uint32_t rows);
  uint8_t read8_slow(uint32_t a);
  void write8_slow(uint32_t a, uint8_t v);

  TimerTick& timer_;
  const Profile profile_;
  // 1 MB from calloc: pages the system hands out zeroed, faulted in as the model
  // first touches them, so that a start does not write the whole megabyte.
  struct FreeBytes {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], FreeBytes> ram_;
  std::function<void(const Access&)> observer_;
  bool observed_ = false;  // observer_ is set
  uint64_t planar_word_loops_ = 0;
};

}  // namespace pc
