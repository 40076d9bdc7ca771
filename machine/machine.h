// The modelled PC. One Machine composes the parts, each with its own state and its
// own reset, and joins them to the host:
//
//   bus                memory and ports, the observer (bus.h), holding the clock
//                      (clock.h), the scheduler of interrupt points (scheduler.h) and
//                      the EGA/VGA display adapter (adapter.h)
//   timer              the BIOS tick count (timer.h)
//   video_bios         int 10h (video_bios.h)
//   keyboard           the BIOS keyboard buffer, int 16h (keyboard.h)
//   mouse              the int 33h driver (mouse.h)
//   dos                files and vectors, int 21h (dos.h)
//   console, heap      the run-time library's console and heap (console.h, heap.h)
//
// It talks to its host only through the interface of host_interface.h: here are the
// services an interrupt point runs (input, retraces, snapshots), the key wait and
// program end. A MachineScope makes a machine current; the packages reach it
// implicitly through the functions of api.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "machine/adapter.h"
#include "machine/bus.h"
#include "machine/check.h"
#include "machine/clock.h"
#include "machine/config.h"
#include "machine/console.h"
#include "machine/dos.h"
#include "machine/far_routines.h"
#include "machine/heap.h"
#include "machine/host_interface.h"
#include "machine/keyboard.h"
#include "machine/memory_map.h"
#include "machine/mouse.h"
#include "machine/scheduler.h"
#include "machine/timer.h"
#include "machine/types.h"
#include "machine/video_bios.h"

namespace pc {

// Thrown by every path that ends the program; the entry wrapper catches it.
struct ProgramExit {
  int code;
};

class Machine {
  // First, so that the parts can be made from them.
  const MachineConfig config_;
  const Profile profile_;

 public:
  explicit Machine(const MachineConfig& config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  // Back to the state the constructor gave it, with the same configuration: each part's
  // reset in turn (DOS files open ones closed), module state and the host side; host
  // attachments are dropped, captured output emptied (capturing stays on). Keeps the
  // machine's memory, so it costs far less than a new machine (a fuzz target resets
  // for every input).
  void reset();

  // The host, attached before the program runs; it must outlive the machine. Without
  // one the machine runs headless with no input and takes no snapshots. Attaching
  // again makes the machine ask the host anew when its next input is due.
  void attach_host(Host& host);
  // Console output kept in a string instead of written to standard output.
  void capture_output() { console.capture(); }
  const std::string& output() const { return console.output(); }
  void write_stdout(std::string_view cp866_text) { console.write(cp866_text); }
  void flush_stdout() { console.flush(); }

  // Memory and ports: the bus's (bus.h).
  using LinearRun = Bus::LinearRun;
  using BusAccess = Bus::Access;
  uint8_t read8(uint32_t a) { return bus.read8(a); }
  void write8(uint32_t a, uint8_t v) { bus.write8(a, v); }
  LinearRun linear_run(FarPtr p, uint32_t n) { return bus.linear_run(p, n); }
  void copy(FarPtr src, FarPtr dst, uint16_t n) { bus.copy(src, dst, n); }
  void fill(FarPtr dst, uint16_t n, uint8_t v) { bus.fill(dst, n, v); }
  void copy_rows(FarPtr src, uint16_t src_step, FarPtr dst, uint16_t dst_step, uint16_t n,
                 uint32_t rows) {
    bus.copy_rows(src, src_step, dst, dst_step, n, rows);
  }
  void write_block(FarPtr dst, const uint8_t* data, uint32_t n) { bus.write_block(dst, data, n); }
  void read_block(FarPtr src, uint8_t* out, uint32_t n) { bus.read_block(src, out, n); }
  uint8_t in(uint16_t port) { return bus.in(port); }
  void out(uint16_t port, uint8_t v) { bus.out(port, v); }
  void out_run(uint16_t port, const uint8_t* values, uint32_t n) { bus.out_run(port, values, n); }
  [[gnu::always_inline]] void out_indexed(uint16_t index_port, uint8_t index, uint8_t v) {
    bus.out_indexed(index_port, index, v);
  }
  void set_bus_observer(std::function<void(const BusAccess&)> f) { bus.set_observer(std::move(f)); }

  // Software interrupts: 10h video, 16h keyboard, 1Ah time, 21h DOS (vectors), 33h
  // mouse; each call is an interrupt point.
  void interrupt(uint8_t n, Regs& r);
  void disable_interrupts() { scheduler.interrupts_enabled = false; }
  void enable_interrupts();

  // The scheduler's (scheduler.h).
  void interrupt_point() { bus.interrupt_point(); }
  void compute(uint64_t ns) { bus.scheduler.compute(bus.clock, ns); }
  uint64_t services() const { return bus.scheduler.services(); }
  void skip_polls(uint64_t start_ns, bool saw_retrace = true) {
    bus.scheduler.skip_polls(bus.clock, start_ns, saw_retrace);
  }
  // Waits for a keystroke the way the BIOS does (int 16h, AH = 00h).
  KeyStroke wait_key();
  // Hands one input event to the model now, as an interrupt point does.
  void deliver(const InputEvent& e);

  // Far routines: host functions the model can reach by a far call (event routines).
  FarPtr far_routine(std::function<void(Regs&)> fn) { return far_routines.add(std::move(fn)); }
  void call_far(FarPtr routine, Regs& r) { far_routines.call(routine, r); }

  // Per-module state of the programs: created on first use, gone with the machine.
  // The last machine's state of each kind is kept at hand: most calls are one compare.
  template <class T>
  [[gnu::always_inline]] T& module() {
    static uint64_t cached_serial = 0;
    static T* cached = nullptr;
    if (cached_serial != serial_) [[unlikely]] {
      cached = &find_module<T>();
      cached_serial = serial_;
    }
    return *cached;
  }

  // Shown screen now (what a snapshot records).
  ShownScreen shown_screen() const;
  // Asks the host for a snapshot of the shown screen.
  void snapshot(const std::string& path) const;
  // The 32-bit BIOS tick count as it reads now.
  uint32_t tick_count() { return timer.count(); }
  // Ends the program with an exit code.
  [[noreturn]] void halt(int code);
  // Ends the program with "Runtime error N at PLACE." on the console.
  [[noreturn]] void run_time_error(int code, std::string_view place);
  // Called by the entry wrapper once the program has ended.
  void shut_down();
  // Ctrl+C from the terminal: the run ends at the next interrupt point.
  void request_interrupt();

  const MachineConfig& config() const { return config_; }
  const Profile& profile() const { return profile_; }

  // The parts, in the order they are made and reset.
  Bus bus{timer, profile_};
  TimerTick timer{bus.clock, bus.ram(), config_.ticks};
  VideoBios video_bios{bus, config_.adapter};
  Keyboard keyboard;
  FarRoutines far_routines;
  MouseDriver mouse{config_.mouse, far_routines, bus.scheduler};
  Dos dos{bus};
  Console console{config_.console};
  Heap heap{kHeapBase, config_.heap_bytes};
  // The program's own: the run-time library's random generator (A000_SEED), and the
  // stack pointer, an offset in kStackSegment that grows downwards.
  uint32_t rand_seed = 0;
  uint16_t stack_pointer = kStackTop;

  // The bus's own parts, by the names the programs' tests know them by.
  Clock& clock = bus.clock;
  Adapter& adapter = bus.adapter;
  Scheduler& scheduler = bus.scheduler;

  uint8_t* ram() { return bus.ram(); }

 private:
  struct ModuleBase {
    virtual ~ModuleBase() = default;
  };
  template <class T>
  struct Holder : ModuleBase {
    T value{};
  };
  // This machine's state of kind T, made on first use.
  template <class T>
  [[gnu::noinline]] T& find_module() {
    auto& slot = modules_[&typeid(T)];
    if (!slot) slot = std::make_unique<Holder<T>>();
    return static_cast<Holder<T>*>(slot.get())->value;
  }

  // What the constructor sets up beyond the parts' own state; reset() runs it again.
  void power_on();
  void service();
  void deliver_pending();
  void reschedule();
  void present();
  void int16(Regs& r);

  uint64_t serial_;
  std::unordered_map<const std::type_info*, std::unique_ptr<ModuleBase>> modules_;

  // The host side: what the host is, the input taken from it and not yet delivered,
  // the next retrace to present, and what the screen presented last was made of
  // (Adapter::shown_state), with the same now.
  struct HostSide {
    Host* host = nullptr;
    std::vector<InputEvent> pending;
    std::atomic<bool> interrupt_requested{false};
    uint64_t next_present_ns = 0;
    bool shut_down = false;
    ShownScreen screen;
    std::vector<uint8_t> shown_state, next_shown_state;
    void reset(Host& no_host);
  };
  HostSide host_side_;
};

namespace detail {
// The machine a MachineScope made current; every access of a package goes through it.
inline Machine* current_machine = nullptr;
}  // namespace detail

// The current machine. Reaching it with none current is a programming error that
// ends the process with a message, in every build.
inline Machine& machine() {
  check(detail::current_machine != nullptr, "the modelled PC was reached with no machine current");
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
