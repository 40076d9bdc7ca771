// What a program of the modelled PC reaches: ports, memory through far pointers,
// software interrupts, the heap, DOS files, the console and the keyboard of the
// run-time library, and program end. Every call goes to the current machine.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"
#include "machine/vga_regs.h"

namespace pc {

// Ports.
inline uint8_t inp(uint16_t port) {
  return machine().in(port);
}
inline void outp(uint16_t port, uint8_t v) {
  machine().out(port, v);
}
// A word to a port pair: the low byte (an index) first, then the high byte.
inline void outpw(uint16_t port, uint16_t v) {
  Machine& m = machine();
  m.out(port, uint8_t(v));
  m.out(uint16_t(port + 1), uint8_t(v >> 8));
}
// Indexed registers: the index to the group's index port, then the value. Drawing
// loops write them for nearly every byte, so they are kept inline.
[[gnu::always_inline]] inline void write_seq(uint8_t index, uint8_t v) {
  machine().out_indexed(port::kSeqIndex, index, v);
}
[[gnu::always_inline]] inline void write_gc(uint8_t index, uint8_t v) {
  machine().out_indexed(port::kGcIndex, index, v);
}
[[gnu::always_inline]] inline void write_crtc(uint8_t index, uint8_t v) {
  machine().out_indexed(port::kCrtcIndex, index, v);
}
inline uint8_t read_gc(uint8_t index) {
  outp(port::kGcIndex, index);
  return inp(port::kGcData);
}

// Memory through far pointers.
inline uint8_t peekb(FarPtr p) {
  return machine().read8(p.linear());
}
inline void pokeb(FarPtr p, uint8_t v) {
  machine().write8(p.linear(), v);
}
inline uint16_t peekw(FarPtr p) {
  return uint16_t(machine().read8(p.linear()) | machine().read8((p + 1).linear()) << 8);
}
inline void pokew(FarPtr p, uint16_t v) {
  machine().write8(p.linear(), uint8_t(v));
  machine().write8((p + 1).linear(), uint8_t(v >> 8));
}
inline void charge(uint64_t ns) {
  machine().clock.charge(ns);
}

// Bytes of the model as a loop reaches them, by index from a start. In plain memory
// (Machine::linear_run) they are the host's bytes: the loop counts what it reads and
// writes, and the virtual time is charged once, when it is done. Anywhere else each
// access goes over the bus as the loop makes it, so that a watched bus sees every
// byte. A loop is written once, over either kind (on_bytes), and the two give the
// same bytes and the same virtual time: reads and writes of memory are no interrupt
// points, so when the time is charged makes no difference.
class PlainBytes {
 public:
  explicit PlainBytes(const Machine::LinearRun& run) : run_(run) {}
  PlainBytes(const PlainBytes&) = delete;
  PlainBytes& operator=(const PlainBytes&) = delete;
  ~PlainBytes() { charge(reads_ * run_.read_ns + writes_ * run_.write_ns); }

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
  static constexpr bool kPlain = true;

 private:
  Machine::LinearRun run_;
  uint64_t reads_ = 0, writes_ = 0;
};

class BusBytes {
 public:
  // Byte i is i bytes past p's linear address: a run never wraps in its segment.
  explicit BusBytes(FarPtr p) : start_(p.linear()), m_(machine()) {}
  uint8_t read(uint32_t i) { return m_.read8((start_ + i) & 0xFFFFF); }
  void write(uint32_t i, uint8_t v) { m_.write8((start_ + i) & 0xFFFFF, v); }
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
  Machine& m_;
};

// Runs loop(bytes) over the n bytes from p: plain memory when they are, else the bus.
template <class Loop>
decltype(auto) on_bytes(FarPtr p, uint32_t n, Loop&& loop) {
  if (const Machine::LinearRun run = machine().linear_run(p, n); run.bytes) {
    PlainBytes bytes(run);
    return loop(bytes);
  }
  BusBytes bytes(p);
  return loop(bytes);
}
// The same over two runs, both plain memory or both over the bus.
template <class Loop>
decltype(auto) on_bytes(FarPtr p, uint32_t n, FarPtr q, uint32_t m, Loop&& loop) {
  Machine& machine_ = machine();
  const Machine::LinearRun first = machine_.linear_run(p, n), second = machine_.linear_run(q, m);
  if (first.bytes && second.bytes) {
    PlainBytes a(first), b(second);
    return loop(a, b);
  }
  BusBytes a(p), b(q);
  return loop(a, b);
}
// The run-time library's Move and FillChar.
inline void move_far(FarPtr src, FarPtr dst, uint16_t n) {
  machine().copy(src, dst, n);
}
inline void fill_far(FarPtr dst, uint16_t n, uint8_t v) {
  machine().fill(dst, n, v);
}

// A program's polling loop: poll() until it gives true. The poll may change nothing,
// in the model or outside it, but the virtual time its reads cost. Polls that cannot
// see a change are not run one by one (Machine::skip_polls): the loop ends at the
// same virtual time, frame for frame, as polling every one would.
template <class Poll>
void poll_until(Poll&& poll) {
  Machine& m = machine();
  for (;;) {
    const uint64_t start = m.clock.now_ns, services = m.services();
    if (poll()) return;
    if (m.services() == services) m.skip_polls(start);
  }
}

// Software interrupts and the interrupt flag.
inline void intr(uint8_t n, Regs& r) {
  machine().interrupt(n, r);
}
inline void cli() {
  machine().disable_interrupts();
}
inline void sti() {
  machine().enable_interrupts();
}
// A far routine that the model can call (the mouse event routine).
FarPtr far_routine(void (*fn)(Regs&));
// Charges the time of n operations on software reals (n additions' worth): an
// interrupt point that lets the input and presentations due meanwhile happen.
inline void charge_real_ops(uint32_t n) {
  machine().compute(uint64_t(n) * machine().profile().real_op_ns);
}

// The run-time library's random generator: a 32-bit linear congruential sequence
// seeded by A000_SEED, so that a run with a given seed repeats exactly.
inline uint16_t random(uint16_t range) {
  uint32_t& seed = machine().rand_seed;
  seed = seed * 134775813u + 1;
  return uint16_t((uint64_t(seed) * range) >> 32);
}

// Per-module state of the running program.
template <class T>
T& module() {
  return machine().module<T>();
}

// Heap. getmem ends the program with run-time error 203 when no block is large enough.
// A block is at most 65528 bytes, so that it never wraps inside its segment; a size of
// 0 gives the nil pointer.
inline constexpr uint32_t kMaxBlockBytes = 65528;
FarPtr getmem(uint32_t size, std::string_view place = "GetMem");
std::optional<FarPtr> try_getmem(uint32_t size);
void freemem(FarPtr p, uint32_t size);
uint32_t maxavail();
uint32_t memavail();

// A local buffer on the program's stack, in conventional memory: what a BIOS or DOS
// call must reach through a far pointer (a table for ES:DX, bytes read from a file).
// Buffers are released in the reverse order of their making, when they go out of
// scope; a stack that cannot hold one more ends the program with run-time error 202.
class StackBuffer {
 public:
  explicit StackBuffer(uint16_t size);
  ~StackBuffer();
  StackBuffer(const StackBuffer&) = delete;
  StackBuffer& operator=(const StackBuffer&) = delete;
  FarPtr ptr() const { return {kStackSegment, offset_}; }

 private:
  uint16_t offset_;
  uint16_t size_;
};

// DOS files. Names follow the DOS rules: backslashes separate directories, and a
// name that does not exist as written is found regardless of case when exactly one
// entry matches. Error codes are DOS's: 2 file not found, 3 path not found, 4 too
// many open files, 5 access denied, 6 invalid handle.
struct DosResult {
  uint32_t value = 0;  // handle, byte count or position
  uint16_t error = 0;
  bool ok() const { return error == 0; }
};
enum : uint8_t { kDosRead = 0, kDosWrite = 1, kDosReadWrite = 2 };
DosResult dos_open(std::string_view name, uint8_t access = kDosReadWrite);
DosResult dos_create(std::string_view name);  // write-only, created or truncated
DosResult dos_read(uint16_t handle, FarPtr buffer, uint16_t count);
DosResult dos_write(uint16_t handle, FarPtr buffer, uint16_t count);
DosResult dos_seek(uint16_t handle, int32_t offset, uint8_t whence = 0);
DosResult dos_size(uint16_t handle);
DosResult dos_close(uint16_t handle);
// The host path a DOS name stands for, or the DOS error why there is none.
DosResult resolve_dos_name(std::string_view name, bool for_create, std::string& host_path);
// Interrupt vector n as DOS function 35h returns it.
FarPtr get_int_vector(uint8_t n);

// The mouse driver (int 33h): function in AX, its arguments in CX, DX and ES; the
// driver's answer in the registers given back.
inline Regs mouse_call(uint16_t function, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0) {
  Regs r;
  r.ax = function;
  r.cx = cx;
  r.dx = dx;
  r.es = es;
  intr(0x33, r);
  return r;
}
// Whether a mouse driver is resident, as a program finds out once at its start: the
// interrupt vector 33h is neither nil nor on an IRET followed by a zero byte (what
// DOS leaves in a vector nobody took), and the driver's reset (function 0) answers
// non-zero. The reset puts the driver in its starting state.
inline bool detect_mouse_driver() {
  constexpr uint16_t kIretAndZero = 0x00CF;
  const FarPtr vector = get_int_vector(0x33);
  if (vector.is_nil() || peekw(vector) == kIretAndZero) return false;
  return mouse_call(0).ax != 0;
}

// Console of the run-time library. In text mode, or with direct video on, text goes
// to the host's standard output; in a graphics mode with direct video off the video
// BIOS draws it on the screen at the cursor.
void crt_write(std::string_view cp866_text);
void crt_writeln(std::string_view cp866_text = {});
void crt_gotoxy(int column, int row);  // 1-based
void crt_textcolor(uint8_t colour);
void crt_set_direct_video(bool on);
bool crt_keypressed();
uint8_t crt_readkey();  // an extended key gives 0, then its scan code
// Formatted output of C programs: always the host's standard output.
void dos_print(std::string_view cp866_text);

// Program end.
[[noreturn]] inline void halt(int code) {
  machine().halt(code);
}
[[noreturn]] inline void run_time_error(int code, std::string_view place) {
  machine().run_time_error(code, place);
}

}  // namespace pc
