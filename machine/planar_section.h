// A stretch of a drawing loop on the planar window: indexed register writes, video
// reads that load the latches, stores and fills, as the loop makes them. When nothing
// watches the bus, the adapter is in the planar mode and no service can fall due
// before the stretch has ended (the loop gives an upper bound of its virtual time),
// the accesses go straight to the adapter, each charged as on the bus, with none of
// the tests that the bus makes for every access (bus.h). Otherwise each goes over the
// bus as it is made, where a service falls due at its interrupt point and an
// observer sees it. A loop is written once, over either kind (on_planar), so the two
// make the same accesses: the same registers, latches, planes and virtual time.
#pragma once

#include <cstdint>

#include "machine/bus.h"
#include "machine/check.h"

namespace pc {

// A pixel store through the bit mask, access by access: the mask written when the
// register holds another (write_mask), a read that loads the latches when the mask
// keeps pixels of the byte, and the store of v.
template <class Planar>
[[gnu::always_inline]] inline void masked_store_by_access(Planar& planar, FarPtr p, uint8_t mask,
                                                          uint8_t v, bool write_mask) {
  if (write_mask) planar.out_indexed(port::kGcIndex, gc::kBitMask, mask);
  if (mask != 0xFF) planar.read8(p);
  planar.write8(p, v);
}

// Straight to the adapter: no service falls due, nothing watches. The virtual time is
// summed as the accesses go and charged when the stretch ends (finish), or before an
// access that goes over the bus after all (an address outside the window).
class QuietPlanar {
 public:
  explicit QuietPlanar(Bus& bus)
      : adapter_(bus.adapter),
        bus_(bus),
        io_ns_(bus.profile().io_ns),
        read_ns_(bus.profile().video_read_ns),
        write_ns_(bus.profile().video_write_ns) {
    derive();
  }

  [[gnu::always_inline]] void out_indexed(uint16_t index_port, uint8_t index, uint8_t v) {
    Adapter& a = adapter_;
    write_bit_mask();
    elapsed_ns_ += 2 * uint64_t(io_ns_);
    a.write_port(index_port, index);
    a.write_port(uint16_t(index_port + 1), v);
    // The bit mask is the one register a store's rule here leaves out.
    if (index_port != port::kGcIndex || index != gc::kBitMask) derive();
  }
  // masked_store_by_access, on the word at once where a store replaces the planes
  // under the bit mask (Adapter::stores_replace): the read loads the latches from the
  // word, so the store gives the planes of the map mask under the mask the CPU
  // byte's value and leaves the rest of the word. The bit mask reaches its register
  // before the next access of another kind, or at the end: the same virtual time,
  // latches and registers.
  [[gnu::always_inline]] void masked_store(FarPtr p, uint8_t mask, uint8_t v, bool write_mask) {
    const uint32_t off = p.linear() - kVideoWindow;
    if (!replace_ || off >= 0x10000u) [[unlikely]]
      return masked_store_by_access(*this, p, mask, v, write_mask);
    Adapter& a = adapter_;
    if (write_mask) {
      elapsed_ns_ += 2 * uint64_t(io_ns_);
      bit_mask_ = mask;
    }
    uint32_t& word = a.planes[off];
    const uint32_t w = word;
    if (mask != 0xFF) {
      elapsed_ns_ += read_ns_;
      a.latches = w;
    }
    elapsed_ns_ += write_ns_;
    const uint32_t planes = mask * 0x01010101u & map_mask_;
    word = (w & ~planes) | ((v == 0xFF ? source_ff_ : a.replace_source(v)) & planes);
  }
  [[gnu::always_inline]] uint8_t read8(FarPtr p) {
    const uint32_t off = p.linear() - kVideoWindow;
    if (off >= 0x10000u) [[unlikely]] {
      finish();
      return bus_.read8(p.linear());
    }
    Adapter& a = adapter_;
    elapsed_ns_ += read_ns_;
    return a.read_planar(uint16_t(off));
  }
  [[gnu::always_inline]] void write8(FarPtr p, uint8_t v) {
    const uint32_t off = p.linear() - kVideoWindow;
    if (off >= 0x10000u) [[unlikely]] {
      finish();
      return bus_.write8(p.linear(), v);
    }
    Adapter& a = adapter_;
    write_bit_mask();
    elapsed_ns_ += write_ns_;
    a.write_planar(uint16_t(off), v);
  }
  // A block fill is no interrupt point, and no observer is told of one, on either kind:
  // inside the window, one run as the bus makes it.
  void fill(FarPtr p, uint16_t n, uint8_t v) {
    const uint32_t off = p.linear() - kVideoWindow;
    if (off + n > 0x10000u || p.off + n > 0x10000u) [[unlikely]] {
      finish();
      return bus_.fill(p, n, v);
    }
    write_bit_mask();
    elapsed_ns_ += uint64_t(write_ns_) * n;
    adapter_.fill_planar_run(uint16_t(off), v, n);
  }
  // For a loop that stores pixels through the bit mask on the plane words itself,
  // keeping what it needs in its own variables: the words of n addresses from p, and
  // what a store of v gives the planes of the map mask under the bit mask. No words
  // where a store does otherwise (Adapter::stores_replace) or the addresses leave the
  // window; the loop then goes through masked_store. The rule gives what a store of
  // another byte gives under the bit mask.
  struct PixelWords {
    uint32_t* words = nullptr;
    uint32_t map_mask = 0, value = 0;
    Adapter::ReplaceRule rule{};
  };
  PixelWords pixel_words(FarPtr p, uint32_t n, uint8_t v) const {
    const uint32_t off = p.linear() - kVideoWindow;
    if (!replace_ || off >= 0x10000u || n > 0x10000u - off) return {};
    return {&adapter_.planes[off], map_mask_,
            (v == 0xFF ? source_ff_ : adapter_.replace_source(v)) & map_mask_,
            adapter_.replace_rule()};
  }
  // What such a loop did, as masked_store would have done it: stores pixel stores,
  // reads of them with a latch read (the last from the word latched), mask_writes of
  // them with the bit mask written (the last to bit_mask).
  void took_pixels(uint32_t stores, uint32_t reads, uint32_t mask_writes, uint8_t bit_mask,
                   uint32_t latched) {
    elapsed_ns_ += uint64_t(stores) * write_ns_ + uint64_t(reads) * read_ns_ +
                   uint64_t(mask_writes) * 2 * io_ns_;
    if (reads) adapter_.latches = latched;
    if (mask_writes) bit_mask_ = bit_mask;
  }
  // Charges the time summed so far.
  void finish() {
    write_bit_mask();
    bus_.clock.now_ns += elapsed_ns_;
    elapsed_ns_ = 0;
  }
  static constexpr bool kQuiet = true;

 private:
  // What a store makes of the registers now.
  void derive() {
    replace_ = adapter_.stores_replace();
    map_mask_ = adapter_.map_mask32();
    source_ff_ = adapter_.replace_source(0xFF);
  }
  // The bit mask of the pixel stores since the last access of another kind.
  void write_bit_mask() {
    if (bit_mask_ == kNoBitMask) return;
    adapter_.write_port(port::kGcIndex, gc::kBitMask);
    adapter_.write_port(port::kGcData, uint8_t(bit_mask_));
    bit_mask_ = kNoBitMask;
  }
  static constexpr uint16_t kNoBitMask = 0x100;

  Adapter& adapter_;
  Bus& bus_;
  const uint32_t io_ns_, read_ns_, write_ns_;
  uint64_t elapsed_ns_ = 0;
  bool replace_;
  uint32_t map_mask_, source_ff_;
  uint16_t bit_mask_ = kNoBitMask;  // not in the register yet
};

// Over the bus, access by access.
class BusPlanar {
 public:
  explicit BusPlanar(Bus& bus) : bus_(bus) {}
  void out_indexed(uint16_t index_port, uint8_t index, uint8_t v) {
    bus_.out_indexed(index_port, index, v);
  }
  uint8_t read8(FarPtr p) { return bus_.read8(p.linear()); }
  void write8(FarPtr p, uint8_t v) { bus_.write8(p.linear(), v); }
  void fill(FarPtr p, uint16_t n, uint8_t v) { bus_.fill(p, n, v); }
  void masked_store(FarPtr p, uint8_t mask, uint8_t v, bool write_mask) {
    masked_store_by_access(*this, p, mask, v, write_mask);
  }
  static constexpr bool kQuiet = false;

 private:
  Bus& bus_;
};

// Runs loop(planar) over one kind or the other. bound_ns is at least the virtual time
// that loop takes; a quiet stretch that takes longer is a programming error, since a
// service might have fallen due inside it.
template <class Loop>
void on_planar(Bus& bus, uint64_t bound_ns, Loop&& loop) {
  if (bus.quiet_for(bound_ns)) {
    const uint64_t end_ns = bus.clock.now_ns + bound_ns;
    QuietPlanar planar(bus);
    loop(planar);
    planar.finish();
    check(bus.clock.now_ns <= end_ns, "a quiet planar stretch outran its bound");
    return;
  }
  BusPlanar planar(bus);
  loop(planar);
}

}  // namespace pc
