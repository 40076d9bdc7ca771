// The modelled PC. One Machine owns the whole model: conventional memory with the
// BIOS data area, the display adapter behind the A000h window, the clock, the heap,
// keyboard buffer, mouse driver, DOS file handles and the console. It talks to its
// host only through the interface of host.h. A MachineScope makes a machine current;
// the packages reach it implicitly through the functions of api.h.
//
// Where the members live: memory and block moves in memory.cpp (ports and the fast
// memory paths inline here), interrupt dispatch and charged computation in
// dispatch.cpp, the host side (retraces, input, key wait) in machine.cpp,
// and the services in bios.cpp, mouse.cpp and dos.cpp, as marked below.
//
// Interrupt points: port reads and writes, reads of the BIOS data area and BIOS,
// DOS and mouse-driver calls, and charged computation. Pending input is delivered
// there, and the mouse event routine runs to completion before the interrupted
// access goes on.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "machine/adapter.h"
#include "machine/clock.h"
#include "machine/heap.h"
#include "machine/host_interface.h"
#include "machine/settings.h"
#include "machine/types.h"

namespace pc {

// Thrown by every path that ends the program; the entry wrapper catches it.
struct ProgramExit {
  int code;
};

// Linear layout of the first megabyte.
inline constexpr uint32_t kBiosDataArea = 0x400;
inline constexpr uint16_t kStackSegment = 0x0400;  // 48 KB of stack below the heap
inline constexpr uint16_t kStackTop = 0xC000;
inline constexpr uint32_t kHeapBase = 0x10000;
inline constexpr uint32_t kVideoWindow = 0xA0000;
inline constexpr uint32_t kRomStart = 0xC0000;
inline constexpr uint16_t kFarRoutineSegment = 0xE000;  // host routines reached by far calls

struct KeyboardBuffer {
  std::array<KeyStroke, 16> ring{};  // one slot stays empty: 15 keys of type-ahead
  uint8_t head = 0, tail = 0;
  bool empty() const { return head == tail; }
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
};

struct MouseState {
  int x = 0, y = 0;
  int min_x = 0, max_x = 639, min_y = 0, max_y = 199;
  uint16_t buttons = 0;
  uint16_t event_mask = 0;
  FarPtr event_routine;
};

struct OpenFile {
  int fd = -1;
  bool can_read = false, can_write = false;
};

// The console of the run-time library: text attribute, direct-video switch, and
// the second half of an extended key that ReadKey hands out on the next call.
struct ConsoleState {
  uint8_t text_attr = 0x07;
  bool direct_video = true;
  std::optional<uint8_t> pending_scan;
};

class Machine {
 public:
  explicit Machine(const Settings& settings = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  // Back to the state the constructor gave it, with the same settings: memory, adapter,
  // clock, heap, keyboard, mouse, console, DOS files (open ones closed), module state,
  // far routines and the input script; host attachments are dropped, captured output
  // emptied (capturing stays on). Keeps the machine's memory, so it costs far less
  // than a new machine (a fuzz target resets for every input).
  void reset();

  // The host, attached before the program runs; it must outlive the machine. Without
  // one the machine runs headless with no input and takes no snapshots. Attaching
  // again makes the machine ask the host anew when its next input is due.
  void attach_host(Host& host);
  // Console output kept in a string instead of written to standard output.
  void capture_output() { capture_ = true; }
  const std::string& output() const { return captured_; }
  void write_stdout(std::string_view cp866_text);
  void flush_stdout();

  // Memory (memory.cpp). Conventional RAM and the A000h window in the planar mode are
  // the fast path; everything else goes through the slow path.
  uint8_t read8(uint32_t a) {
    if (a - 0x500u < kVideoWindow - 0x500u) {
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
    if (a - 0x500u < kVideoWindow - 0x500u) {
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
  // byte-by-byte path: the BIOS data area, the ROM, a planar window, a segment wrap.
  struct LinearRun {
    uint8_t* bytes = nullptr;
    uint32_t read_ns = 0, write_ns = 0;
  };
  LinearRun linear_run(FarPtr p, uint32_t n) {
    const uint32_t a = p.linear();
    if (n == 0 || p.off + n > 0x10000u) return {};
    if (a >= 0x500 && a + n <= kVideoWindow) return {&ram_[a], profile_.ram_ns, profile_.ram_ns};
    if (a >= kVideoWindow && a + n <= kVideoWindow + 0x10000 && adapter.mode == VideoMode::Vga)
      return {adapter.bytes() + (a - kVideoWindow), profile_.video_read_ns,
              profile_.video_write_ns};
    if (a >= kVideoWindow + 0x10000 && a + n <= kRomStart)
      return {&ram_[a], profile_.ram_ns, profile_.ram_ns};
    return {};
  }
  // Move with the semantics of an overlapping-safe block move; offsets wrap per segment.
  void copy(FarPtr src, FarPtr dst, uint16_t n);
  void fill(FarPtr dst, uint16_t n, uint8_t v);
  // Between host buffers and the model (DOS reads and writes, tests).
  void write_block(FarPtr dst, const uint8_t* data, uint32_t n);
  void read_block(FarPtr src, uint8_t* out, uint32_t n);

  // Ports: interrupt points, then the adapter.
  uint8_t in(uint16_t port) {
    clock.charge(profile_.io_ns);
    interrupt_point();
    const uint8_t v = adapter.read_port(port);
    if (observed_) [[unlikely]]
      bus_observer_({BusAccess::PortRead, port, v});
    return v;
  }
  void out(uint16_t port, uint8_t v) {
    clock.charge(profile_.io_ns);
    interrupt_point();
    if (observed_) [[unlikely]]
      bus_observer_({BusAccess::PortWrite, port, v});
    adapter.write_port(port, v);
  }
  // An index to an index port, then a value to the data port after it: two writes, each
  // an interrupt point. When neither falls where a service is due, both go at once.
  [[gnu::always_inline]] void out_indexed(uint16_t index_port, uint8_t index, uint8_t v) {
    const uint64_t after = clock.now_ns + 2 * uint64_t(profile_.io_ns);
    if (after < next_service_ns_.load(std::memory_order_relaxed) && !observed_) [[likely]] {
      clock.now_ns = after;
      adapter.write_port(index_port, index);
      adapter.write_port(uint16_t(index_port + 1), v);
      return;
    }
    out(index_port, index);
    out(uint16_t(index_port + 1), v);
  }

  // What the processor did on the bus, for a test that watches the order of it: port
  // reads and writes, and the bytes of the video window read or written, block moves
  // byte by byte (block fills, which read nothing, are not told).
  struct BusAccess {
    enum Kind : uint8_t { PortRead, PortWrite, VideoRead, VideoWrite } kind;
    uint32_t where;  // the port, or the linear address
    uint8_t value;   // read or written
  };
  // One observer at most; an empty function takes it away.
  // While one watches, every access goes the byte-by-byte way, where it is told.
  void set_bus_observer(std::function<void(const BusAccess&)> f) {
    bus_observer_ = std::move(f);
    observed_ = bool(bus_observer_);
  }

  // Software interrupts (dispatch.cpp): 10h video, 16h keyboard, 1Ah time, 21h DOS
  // (vectors), 33h mouse.
  void interrupt(uint8_t n, Regs& r);
  void disable_interrupts() { interrupts_enabled_ = false; }
  void enable_interrupts();

  void interrupt_point() {
    if (clock.now_ns >= next_service_ns_.load(std::memory_order_relaxed)) [[unlikely]]
      service();
  }
  // Time the processor spends computing on its own (the software reals). It passes
  // in slices that end where a service falls due, so input, the mouse event routine
  // and presentations happen at the virtual times they fall on during it.
  void compute(uint64_t ns);
  // How many times interrupt points have served input, retraces and the like.
  uint64_t services() const { return services_; }
  // Called by a loop that only polls (the tick count, the retrace bit), after a poll
  // that began at start_ns found nothing and was served no interrupt point. Virtual
  // time runs on by as many whole polls of the same length as cannot see a change:
  // none reaches the next tick, the next edge of the retrace pulse, or the next
  // interrupt point due. The loop's next poll then finds what polling all the way
  // would have found, at the same virtual time.
  void skip_polls(uint64_t start_ns);
  // Waits for a keystroke the way the BIOS does (int 16h, AH = 00h).
  KeyStroke wait_key();
  // Hands one input event to the model now, as an interrupt point does.
  void deliver(const InputEvent& e);

  // Far routines: host functions the model can reach by a far call (event routines).
  FarPtr far_routine(std::function<void(Regs&)> fn);
  void call_far(FarPtr routine, Regs& r);

  // Per-module state of the programs: created on first use, gone with the machine.
  template <class T>
  T& module() {
    static uint64_t cached_serial = 0;
    static T* cached = nullptr;
    if (cached_serial != serial_) {
      auto& slot = modules_[&typeid(T)];
      if (!slot) slot = std::make_unique<Holder<T>>();
      cached = &static_cast<Holder<T>*>(slot.get())->value;
      cached_serial = serial_;
    }
    return *cached;
  }

  // Shown screen now (what a snapshot records).
  ShownScreen shown_screen() const;
  // Asks the host for a snapshot of the shown screen.
  void snapshot(const std::string& path) const;
  // The 32-bit BIOS tick count as it reads now.
  uint32_t tick_count();
  // Ends the program with an exit code.
  [[noreturn]] void halt(int code);
  // Ends the program with "Runtime error N at PLACE." on the console.
  [[noreturn]] void run_time_error(int code, std::string_view place);
  // Called by the entry wrapper once the program has ended.
  void shut_down();
  // Ctrl+C from the terminal: the run ends at the next interrupt point.
  void request_interrupt();

  const Settings& settings() const { return settings_; }
  const Profile& profile() const { return profile_; }

  Clock clock;
  Adapter adapter;
  Heap heap;
  KeyboardBuffer keyboard;
  MouseState mouse;
  ConsoleState console;
  std::array<std::optional<OpenFile>, 20> files;  // DOS handles; 0-4 are the standard ones
  uint32_t rand_seed = 0;              // the run-time library's random generator (A000_SEED)
  uint16_t stack_pointer = kStackTop;  // offset in kStackSegment; grows downwards

  uint8_t* ram() { return ram_.get(); }

 private:
  struct ModuleBase {
    virtual ~ModuleBase() = default;
  };
  template <class T>
  struct Holder : ModuleBase {
    T value{};
  };

  void observe(BusAccess::Kind kind, uint32_t where, uint8_t value) {
    if (observed_) [[unlikely]]
      bus_observer_({kind, where, value});
  }
  void power_on();
  uint8_t read8_slow(uint32_t a);
  void write8_slow(uint32_t a, uint8_t v);
  void service();
  void deliver_pending();
  void reschedule();
  void present();
  void refresh_bios_data();
  void invalidate_bios_data() { tick_until_ns_ = 0; }
  bool can_deliver() const { return interrupts_enabled_ && !in_interrupt_; }

  // bios.cpp
  void int10(Regs& r);
  void int16(Regs& r);
  void int1a(Regs& r);
  void bios_write_char(uint8_t ch, uint8_t attr, uint16_t count);
  void set_video_mode(uint8_t mode);
  // dos.cpp
  void int21(Regs& r);
  // mouse.cpp
  void int33(Regs& r);
  void mouse_event(uint16_t condition);

  Settings settings_;
  Profile profile_;
  uint64_t serial_;
  // 1 MB from calloc: pages the system hands out zeroed, faulted in as the model
  // first touches them, so that a start does not write the whole megabyte.
  struct FreeBytes {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], FreeBytes> ram_;
  std::unordered_map<const std::type_info*, std::unique_ptr<ModuleBase>> modules_;
  std::vector<std::function<void(Regs&)>> far_routines_;
  std::function<void(const BusAccess&)> bus_observer_;
  bool observed_ = false;  // bus_observer_ is set

  Host* host_;
  std::vector<InputEvent> pending_;  // taken from the host, not yet delivered
  std::atomic<uint64_t> next_service_ns_{UINT64_MAX};
  std::atomic<bool> interrupt_requested_{false};
  uint64_t next_present_ns_ = 0;
  bool interrupts_enabled_ = true;
  bool in_interrupt_ = false;
  bool shut_down_ = false;

  uint64_t services_ = 0;
  // The BIOS tick count in memory holds from tick_from_ns_ until tick_until_ns_.
  uint64_t tick_from_ns_ = 0, tick_until_ns_ = 0;
  uint32_t start_ticks_ = 0;
  uint64_t days_seen_ = 0;
  bool midnight_flag_ = false;
  bool scan_lines_400_ = false;

  bool capture_ = false;
  std::string captured_;
  std::string stdout_buffer_;
  ShownScreen screen_;
  // What the screen presented last was made of (Adapter::shown_state), and the same now.
  std::vector<uint8_t> shown_state_, next_shown_state_;
};

namespace detail {
// The machine a MachineScope made current; every access of a package goes through it.
inline Machine* current_machine = nullptr;
[[noreturn]] void no_machine();
}  // namespace detail

// The current machine. Reaching it with none current is a programming error that
// ends the process with a message, in every build.
inline Machine& machine() {
  if (!detail::current_machine) [[unlikely]]
    detail::no_machine();
  return *detail::current_machine;
}
inline bool has_machine() {
  return detail::current_machine != nullptr;
}

// Makes a machine current for its lifetime (a program run or a test).
class MachineScope {
 public:
  explicit MachineScope(Machine& m);
  ~MachineScope();
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;

 private:
  Machine* previous_;
};

}  // namespace pc
