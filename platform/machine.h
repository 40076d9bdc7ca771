// The modelled PC. One Machine owns the whole model: conventional memory with the
// BIOS data area, the display adapter behind the A000h window, the clock, the heap,
// keyboard buffer, mouse driver, DOS file handles and the console, plus what the
// host attached (window, recording, input script). A MachineScope makes a machine
// current; the packages reach it implicitly through the functions of api.h.
//
// Interrupt points: port reads and writes, reads of the BIOS data area and BIOS,
// DOS and mouse-driver calls. Pending input is delivered there, and the mouse
// event routine runs to completion before the interrupted access goes on.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/adapter.h"
#include "platform/clock.h"
#include "platform/heap.h"
#include "platform/host/recorder.h"
#include "platform/host/script.h"
#include "platform/host/window.h"
#include "platform/settings.h"
#include "platform/types.h"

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

  // Host attachments, set before the program runs.
  void attach_window(std::unique_ptr<Window> w);
  void attach_recorder(std::unique_ptr<Recorder> r);
  void set_script(std::vector<ScriptEvent> events);
  // Console output kept in a string instead of written to standard output.
  void capture_output() { capture_ = true; }
  const std::string& output() const { return captured_; }
  void write_stdout(std::string_view cp866_text);
  void flush_stdout();

  // Memory. Conventional RAM is the fast path; everything else goes through the slow path.
  uint8_t read8(uint32_t a) {
    if (a - 0x500u < kVideoWindow - 0x500u) {
      clock.charge(profile_.ram_ns);
      return ram_[a];
    }
    return read8_slow(a);
  }
  void write8(uint32_t a, uint8_t v) {
    if (a - 0x500u < kVideoWindow - 0x500u) {
      clock.charge(profile_.ram_ns);
      ram_[a] = v;
      return;
    }
    write8_slow(a, v);
  }
  // Move with the semantics of an overlapping-safe block move; offsets wrap per segment.
  void copy(FarPtr src, FarPtr dst, uint16_t n);
  void fill(FarPtr dst, uint16_t n, uint8_t v);
  // Between host buffers and the model (DOS reads and writes, tests).
  void write_block(FarPtr dst, const uint8_t* data, uint32_t n);
  void read_block(FarPtr src, uint8_t* out, uint32_t n);

  // Ports.
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t v);

  // Software interrupts: 10h video, 16h keyboard, 1Ah time, 21h DOS (vectors), 33h mouse.
  void interrupt(uint8_t n, Regs& r);
  void disable_interrupts() { interrupts_enabled_ = false; }
  void enable_interrupts();

  void interrupt_point() {
    if (clock.now_ns >= next_service_ns_.load(std::memory_order_relaxed)) service();
  }
  // Waits for a keystroke the way the BIOS does (int 16h, AH = 00h).
  KeyStroke wait_key();
  // Hands input to the model as the host would (tests and the script use it).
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
  bool headless() const { return !window_; }

  Clock clock;
  Adapter adapter;
  Heap heap;
  KeyboardBuffer keyboard;
  MouseState mouse;
  ConsoleState console;
  std::array<std::optional<OpenFile>, 20> files;  // DOS handles; 0-4 are the standard ones
  uint32_t rand_seed = 0;              // the run-time library's random generator (A000_SEED)
  uint16_t stack_pointer = kStackTop;  // offset in kStackSegment; grows downwards

  uint8_t* ram() { return ram_.data(); }

 private:
  struct ModuleBase {
    virtual ~ModuleBase() = default;
  };
  template <class T>
  struct Holder : ModuleBase {
    T value{};
  };

  void power_on();
  uint8_t read8_slow(uint32_t a);
  void write8_slow(uint32_t a, uint8_t v);
  void service();
  void reschedule();
  void present();
  void pace();
  void refresh_bios_data();
  bool can_deliver() const { return interrupts_enabled_ && !in_interrupt_; }
  void mouse_event(uint16_t condition);

  void int10(Regs& r);
  void int16(Regs& r);
  void int1a(Regs& r);
  void int21(Regs& r);
  void int33(Regs& r);
  void bios_write_char(uint8_t ch, uint8_t attr, uint16_t count);
  void set_video_mode(uint8_t mode);

  Settings settings_;
  Profile profile_;
  uint64_t serial_;
  std::vector<uint8_t> ram_;
  std::unordered_map<const std::type_info*, std::unique_ptr<ModuleBase>> modules_;
  std::vector<std::function<void(Regs&)>> far_routines_;

  std::unique_ptr<Window> window_;
  std::unique_ptr<Recorder> recorder_;
  std::vector<ScriptEvent> script_;
  size_t script_pos_ = 0;
  std::vector<InputEvent> host_input_;
  std::atomic<uint64_t> next_service_ns_{UINT64_MAX};
  std::atomic<bool> interrupt_requested_{false};
  uint64_t next_present_ns_ = 0;
  bool interrupts_enabled_ = true;
  bool in_interrupt_ = false;
  bool shut_down_ = false;

  uint32_t start_ticks_ = 0;
  uint64_t days_seen_ = 0;
  bool midnight_flag_ = false;
  bool scan_lines_400_ = false;

  // Real-time pacing in a window.
  std::chrono::steady_clock::time_point pace_real_{};
  uint64_t pace_virtual_ = 0;
  bool pacing_ = false;

  bool capture_ = false;
  std::string captured_;
  std::string stdout_buffer_;
  ShownScreen screen_;
};

Machine& machine();
bool has_machine();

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
