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

#include "machine/bios_data.h"
#include "machine/bus_bytes.h"
#include "machine/machine.h"
#include "machine/planar_section.h"
#include "machine/services.h"
#include "machine/vga_regs.h"

namespace pc {

// Ports.
inline uint8_t inp(uint16_t port) {
  return machine().in(port);
}
inline void outp(uint16_t port, uint8_t v) {
  machine().out(port, v);
}
// n bytes to one port, one after the other, as n outp calls would write them.
inline void outp_run(uint16_t port, const uint8_t* values, uint32_t n) {
  machine().out_run(port, values, n);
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
  machine().bus.charge(ns);
}

// The row helper over the current machine's bus (bus_bytes.h): loop(bytes) over the
// n bytes from p, plain memory when they are, else byte by byte over the bus.
template <class Loop>
decltype(auto) on_bytes(FarPtr p, uint32_t n, Loop&& loop) {
  return on_bytes(machine().bus, p, n, std::forward<Loop>(loop));
}
template <class Loop>
decltype(auto) on_bytes(FarPtr p, uint32_t n, FarPtr q, uint32_t m, Loop&& loop) {
  return on_bytes(machine().bus, p, n, q, m, std::forward<Loop>(loop));
}
// The plane words for a loop that does on them what its planar accesses and register
// writes of ns would do, when nothing can tell (Bus::planar_words); and the rates
// by which it charges them.
inline Bus::PlanarWords planar_words(uint64_t ns) {
  return machine().bus.planar_words(ns);
}
inline const Profile& profile() {
  return machine().profile();
}
// The run-time library's Move and FillChar.
inline void move_far(FarPtr src, FarPtr dst, uint16_t n) {
  machine().copy(src, dst, n);
}
inline void fill_far(FarPtr dst, uint16_t n, uint8_t v) {
  machine().fill(dst, n, v);
}
// Move over rows of a rectangle: rows moves of n bytes, row r from src + r * src_step
// to dst + r * dst_step, one after the other.
inline void move_rows(FarPtr src, uint16_t src_step, FarPtr dst, uint16_t dst_step, uint16_t n,
                      uint32_t rows) {
  machine().copy_rows(src, src_step, dst, dst_step, n, rows);
}
// A drawing loop's stretch on the planar window (planar_section.h): loop(planar) makes
// its register writes and video accesses through planar, within bound_ns.
template <class Loop>
void on_planar(uint64_t bound_ns, Loop&& loop) {
  on_planar(machine().bus, bound_ns, std::forward<Loop>(loop));
}

// A program's polling loop: poll() until it gives true. The poll may change nothing,
// in the model or outside it, but the virtual time its reads cost. Polls that cannot
// see a change are not run one by one (Machine::skip_polls): the loop ends at the
// same virtual time, frame for frame, as polling every one would.
template <class Poll>
void poll_until(Poll&& poll) {
  Machine& m = machine();
  for (;;) {
    const uint64_t start = m.bus.clock.now_ns, services = m.services();
    const uint64_t status_reads = m.bus.adapter.status_reads;
    if (poll()) return;
    // A poll that did not read the input status register cannot see the retrace.
    if (m.services() == services) m.skip_polls(start, m.bus.adapter.status_reads != status_reads);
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

// DOS files (dos.h). Names follow the DOS rules: backslashes separate directories,
// and a name that does not exist as written is found regardless of case when exactly
// one entry matches. Error codes are DOS's (DosError). Every call but dos_size is an
// interrupt point.
inline DosResult dos_open(std::string_view name, uint8_t access = kDosReadWrite) {
  machine().interrupt_point();
  return machine().dos.open(name, access);
}
inline DosResult dos_create(std::string_view name) {  // write-only, created or truncated
  machine().interrupt_point();
  return machine().dos.create(name);
}
inline DosResult dos_read(uint16_t handle, FarPtr buffer, uint16_t count) {
  machine().interrupt_point();
  return machine().dos.read(handle, buffer, count);
}
inline DosResult dos_write(uint16_t handle, FarPtr buffer, uint16_t count) {
  machine().interrupt_point();
  return machine().dos.write(handle, buffer, count);
}
inline DosResult dos_seek(uint16_t handle, int32_t offset, uint8_t whence = 0) {
  machine().interrupt_point();
  return machine().dos.seek(handle, offset, whence);
}
inline DosResult dos_size(uint16_t handle) {
  return machine().dos.size(handle);
}
inline DosResult dos_close(uint16_t handle) {
  machine().interrupt_point();
  return machine().dos.close(handle);
}
// Interrupt vector n as DOS function 35h returns it.
inline FarPtr get_int_vector(uint8_t n) {
  Regs r;
  r.ax = ax_of(int21::kGetVector, n);
  intr(vec::kDos, r);
  return {r.es, r.bx};
}

// The mouse driver (int 33h): function in AX, its arguments in CX, DX and ES; the
// driver's answer in the registers given back.
inline Regs mouse_call(uint16_t function, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0) {
  Regs r;
  r.ax = function;
  r.cx = cx;
  r.dx = dx;
  r.es = es;
  intr(vec::kMouse, r);
  return r;
}
// Whether a mouse driver is resident, as a program finds out once at its start: the
// interrupt vector 33h is neither nil nor on an IRET followed by a zero byte (what
// DOS leaves in a vector nobody took), and the driver's reset (function 0) answers
// non-zero. The reset puts the driver in its starting state.
inline bool detect_mouse_driver() {
  constexpr uint16_t kIretAndZero = 0x00CF;
  const FarPtr vector = get_int_vector(vec::kMouse);
  if (vector.is_nil() || peekw(vector) == kIretAndZero) return false;
  return mouse_call(int33::kReset).ax != 0;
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
