// Bytes of the model as a loop reaches them, by index from a start. In plain memory
// (Bus::linear_run) they are the host's bytes: the loop counts what it reads and
// writes, and the virtual time is charged once, when it is done. Anywhere else each
// access goes over the bus as the loop makes it, so that a watched bus sees every
// byte. A loop is written once, over either kind (on_bytes), and the two give the
// same bytes and the same virtual time: reads and writes of memory are no interrupt
// points, so when the time is charged makes no difference.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/bus.h"

namespace pc {

class PlainBytes {
 public:
  PlainBytes(Bus& bus, const Bus::LinearRun& run) : bus_(bus), run_(run) {}
  PlainBytes(const PlainBytes&) = delete;
  PlainBytes& operator=(const PlainBytes&) = delete;
  ~PlainBytes() { bus_.charge(reads_ * run_.read_ns + writes_ * run_.write_ns); }

  uint8_t read(uint32_t i) {
    ++reads_;
    return run_.bytes[i];
  }
  void write(uint32_t i, uint8_t v) {
    ++writes_;
    run_.bytes[i] = v;
  }
  // n bytes from i into out, and from data to i on.
  void read(uint32_t i, uint8_t* out, uint32_t n) {
    reads_ += n;
    std::memcpy(out, run_.bytes + i, n);
  }
  void write(uint32_t i, const uint8_t* data, uint32_t n) {
    writes_ += n;
    std::memcpy(run_.bytes + i, data, n);
  }
  // Bytes of a host source or for a host sink (a file): fill(host, n) puts at most
  // n bytes at host and gives how many it put, which land from i on; use(host, n)
  // takes the n bytes from i.
  template <class Fill>
  uint32_t write_from(uint32_t i, uint32_t n, Fill&& fill) {
    const uint32_t put = fill(run_.bytes + i, n);
    writes_ += put;
    return put;
  }
  template <class Use>
  decltype(auto) read_to(uint32_t i, uint32_t n, Use&& use) {
    reads_ += n;
    return use(static_cast<const uint8_t*>(run_.bytes + i), n);
  }
  // A loop that looks at bytes ahead of those it takes in (eight at a time, say)
  // counts as read only the ones it took: look, then took(n).
  const uint8_t* look(uint32_t i) const { return run_.bytes + i; }
  void took(uint32_t n) { reads_ += n; }
  // A loop that works on the bytes in place (a merge that leaves some as they were)
  // counts as written only the ones it stored: at, then wrote(n).
  uint8_t* at(uint32_t i) { return run_.bytes + i; }
  void wrote(uint64_t n) { writes_ += n; }
  static constexpr bool kPlain = true;

 private:
  Bus& bus_;
  Bus::LinearRun run_;
  uint64_t reads_ = 0, writes_ = 0;
};

class BusBytes {
 public:
  // Byte i is i bytes past p's linear address: a run never wraps in its segment.
  BusBytes(Bus& bus, FarPtr p) : start_(p.linear()), bus_(bus) {}
  uint8_t read(uint32_t i) { return bus_.read8((start_ + i) & 0xFFFFF); }
  void write(uint32_t i, uint8_t v) { bus_.write8((start_ + i) & 0xFFFFF, v); }
  void read(uint32_t i, uint8_t* out, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) out[k] = read(i + k);
  }
  void write(uint32_t i, const uint8_t* data, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) write(i + k, data[k]);
  }
  template <class Fill>
  uint32_t write_from(uint32_t i, uint32_t n, Fill&& fill) {
    std::vector<uint8_t> host(n);
    const uint32_t put = fill(host.data(), n);
    write(i, host.data(), put);
    return put;
  }
  template <class Use>
  decltype(auto) read_to(uint32_t i, uint32_t n, Use&& use) {
    std::vector<uint8_t> host(n);
    read(i, host.data(), n);
    return use(static_cast<const uint8_t*>(host.data()), n);
  }
  static constexpr bool kPlain = false;

 private:
  uint32_t start_;
  Bus& bus_;
};

// Runs loop(bytes) over the n bytes from p: plain memory when they are, else the bus.
template <class Loop>
decltype(auto) on_bytes(Bus& bus, FarPtr p, uint32_t n, Loop&& loop) {
  if (const Bus::LinearRun run = bus.linear_run(p, n); run.bytes) {
    PlainBytes bytes(bus, run);
    return loop(bytes);
  }
  BusBytes bytes(bus, p);
  return loop(bytes);
}
// The same over two runs, both plain memory or both over the bus.
template <class Loop>
decltype(auto) on_bytes(Bus& bus, FarPtr p, uint32_t n, FarPtr q, uint32_t m, Loop&& loop) {
  const Bus::LinearRun first = bus.linear_run(p, n), second = bus.linear_run(q, m);
  if (first.bytes && second.bytes) {
    PlainBytes a(bus, first), b(bus, second);
    return loop(a, b);
  }
  BusBytes a(bus, p), b(bus, q);
  return loop(a, b);
}

}  // namespace pc
