#include "platform/machine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <thread>

#include "platform/cp866.h"
#include "platform/host/snapshot.h"

namespace pc {
namespace {

Machine* g_current = nullptr;
uint64_t g_next_serial = 1;

// Where vector 33h points for each kind of mouse set-up: a resident driver's entry,
// an IRET followed by a zero byte, or nothing.
constexpr FarPtr kDriverEntry{0xC800, 0x0010};
constexpr FarPtr kIretStub{0xF000, 0xFF53};

// Tick count at the time of day, for runs in a window.
uint32_t ticks_of_day() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  const uint64_t seconds = uint64_t(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec;
  return uint32_t(seconds * 1193182 / 65536 % kTicksPerDay);
}

// Where one memory run lies: the kinds differ in how a byte is reached.
enum class Region { Low, Ram, Video, Rom };

Region region_of(uint32_t a) {
  if (a < 0x500) return Region::Low;
  if (a < kVideoWindow) return Region::Ram;
  if (a < 0xB0000) return Region::Video;
  if (a < kRomStart) return Region::Ram;  // text-mode memory, never shown
  return Region::Rom;
}

uint32_t region_end(uint32_t a) {
  if (a < 0x500) return 0x500;
  if (a < kVideoWindow) return kVideoWindow;
  if (a < 0xB0000) return 0xB0000;
  if (a < kRomStart) return kRomStart;
  return 0x100000;
}

// The longest run from both addresses that wraps no offset and stays in one region each.
uint32_t run_length(FarPtr a, FarPtr b, uint32_t n) {
  uint32_t run = std::min<uint32_t>(n, 0x10000u - a.off);
  run = std::min<uint32_t>(run, 0x10000u - b.off);
  run = std::min(run, region_end(a.linear()) - a.linear());
  run = std::min(run, region_end(b.linear()) - b.linear());
  return run;
}

}  // namespace

Machine& machine() {
  return *g_current;
}
bool has_machine() {
  return g_current != nullptr;
}

MachineScope::MachineScope(Machine& m) : previous_(g_current) {
  g_current = &m;
}
MachineScope::~MachineScope() {
  g_current = previous_;
}

Machine::Machine(const Settings& settings)
    : heap(kHeapBase, settings.heap_bytes),
      settings_(settings),
      profile_(settings.profile),
      serial_(g_next_serial++),
      ram_(0x100000, 0) {
  power_on();
}

// What the constructor sets up beyond its members' own values; reset() runs it again.
void Machine::power_on() {
  adapter.clock = &clock;
  adapter.set_mode(VideoMode::Text);
  ram_[0x449] = 0x03;
  ram_[0x44A] = 80;
  start_ticks_ = settings_.ticks ? *settings_.ticks : 0x80000;
  rand_seed = settings_.seed ? uint32_t(*settings_.seed) : uint32_t(std::time(nullptr));

  // Every vector points at an IRET in the ROM until something is installed.
  ram_[kIretStub.linear()] = 0xCF;
  ram_[kIretStub.linear() + 1] = 0x00;
  for (int v = 0; v < 256; ++v) {
    ram_[v * 4 + 0] = uint8_t(kIretStub.off);
    ram_[v * 4 + 1] = uint8_t(kIretStub.off >> 8);
    ram_[v * 4 + 2] = uint8_t(kIretStub.seg);
    ram_[v * 4 + 3] = uint8_t(kIretStub.seg >> 8);
  }
  FarPtr mouse_vector;
  switch (settings_.mouse) {
    case MouseKind::Driver:
    case MouseKind::Dead:
      mouse_vector = kDriverEntry;
      ram_[kDriverEntry.linear()] = 0xEB;  // a short jump past the driver's signature
      ram_[kDriverEntry.linear() + 1] = 0x10;
      break;
    case MouseKind::Iret:
      mouse_vector = kIretStub;
      break;
    case MouseKind::None:
      break;
  }
  ram_[0x33 * 4 + 0] = uint8_t(mouse_vector.off);
  ram_[0x33 * 4 + 1] = uint8_t(mouse_vector.off >> 8);
  ram_[0x33 * 4 + 2] = uint8_t(mouse_vector.seg);
  ram_[0x33 * 4 + 3] = uint8_t(mouse_vector.seg >> 8);
  refresh_bios_data();
}

void Machine::reset() {
  for (auto& f : files)
    if (f && f->fd > 2) ::close(f->fd);
  files = {};
  // Every part back to its member initialiser, the large buffers kept: a new machine
  // costs its page faults, this one only a fill.
  clock = {};
  adapter.~Adapter();
  new (&adapter) Adapter{};
  heap = Heap(kHeapBase, settings_.heap_bytes);
  keyboard = {};
  mouse = {};
  console = {};
  stack_pointer = kStackTop;
  serial_ = g_next_serial++;
  std::fill(ram_.begin(), ram_.end(), uint8_t(0));
  modules_.clear();
  far_routines_.clear();
  window_.reset();
  recorder_.reset();
  script_.clear();
  script_pos_ = 0;
  host_input_.clear();
  next_service_ns_.store(UINT64_MAX);
  interrupt_requested_.store(false);
  next_present_ns_ = 0;
  interrupts_enabled_ = true;
  in_interrupt_ = false;
  shut_down_ = false;
  days_seen_ = 0;
  midnight_flag_ = false;
  scan_lines_400_ = false;
  pacing_ = false;
  captured_.clear();
  stdout_buffer_.clear();
  power_on();
}

Machine::~Machine() = default;

void Machine::attach_window(std::unique_ptr<Window> w) {
  window_ = std::move(w);
  if (window_ && !settings_.ticks) {
    start_ticks_ = ticks_of_day();
    refresh_bios_data();
  }
  reschedule();
}

void Machine::attach_recorder(std::unique_ptr<Recorder> r) {
  recorder_ = std::move(r);
  reschedule();
}

void Machine::set_script(std::vector<ScriptEvent> events) {
  script_ = std::move(events);
  script_pos_ = 0;
  reschedule();
}

void Machine::write_stdout(std::string_view text) {
  if (capture_) {
    captured_ += text;
    return;
  }
  if (settings_.console == ConsoleKind::Utf8)
    stdout_buffer_ += cp866_to_utf8(text);
  else
    stdout_buffer_ += text;
  if (stdout_buffer_.size() > 4096) flush_stdout();
}

void Machine::flush_stdout() {
  const char* p = stdout_buffer_.data();
  size_t left = stdout_buffer_.size();
  while (left) {
    const ssize_t n = ::write(1, p, left);
    if (n <= 0) break;
    p += n;
    left -= size_t(n);
  }
  stdout_buffer_.clear();
}

uint8_t Machine::read8_slow(uint32_t a) {
  switch (region_of(a)) {
    case Region::Video:
      clock.charge(profile_.video_read_ns);
      return adapter.read_window(uint16_t(a - kVideoWindow));
    case Region::Low:
      if (a >= kBiosDataArea) {
        // Programs read the BIOS data area in polling loops (the tick count); the
        // model charges no instruction time, so such a read carries the cost of the
        // loop around it, half a port access, rather than spinning a million times a tick.
        clock.charge(profile_.io_ns / 2);
        refresh_bios_data();
        interrupt_point();
        return ram_[a];
      }
      [[fallthrough]];
    default:
      clock.charge(profile_.ram_ns);
      return ram_[a];
  }
}

void Machine::write8_slow(uint32_t a, uint8_t v) {
  switch (region_of(a)) {
    case Region::Video:
      clock.charge(profile_.video_write_ns);
      adapter.write_window(uint16_t(a - kVideoWindow), v);
      return;
    case Region::Rom:
      return;
    default:
      clock.charge(profile_.ram_ns);
      ram_[a] = v;
  }
}

void Machine::copy(FarPtr src, FarPtr dst, uint16_t count) {
  // Overlap inside one region is handled by memmove; a per-byte run copies downwards
  // when the destination lies above the source, as a block move does.
  uint32_t n = count;
  if (n == 0) return;
  const bool backwards = dst.linear() > src.linear() && dst.linear() < src.linear() + n;
  if (backwards && (region_of(src.linear()) != Region::Ram ||
                    region_of(dst.linear()) != Region::Ram || run_length(src, dst, n) < n)) {
    for (uint32_t i = n; i-- > 0;)
      write8((dst + uint16_t(i)).linear(), read8((src + uint16_t(i)).linear()));
    return;
  }
  while (n) {
    const uint32_t run = run_length(src, dst, n);
    const uint32_t s = src.linear(), d = dst.linear();
    const Region rs = region_of(s), rd = region_of(d);
    const bool vga = adapter.mode == VideoMode::Vga;
    if (rs == Region::Low || rd == Region::Low ||
        ((rs == Region::Video || rd == Region::Video) && !vga &&
         !(rs == Region::Video && rd == Region::Video))) {
      for (uint32_t i = 0; i < run; ++i) write8(d + i, read8(s + i));
    } else if (rs == Region::Video && rd == Region::Video && !vga) {
      // Planar video to video: each byte read loads the latches, each write stores.
      const uint16_t so = uint16_t(s - kVideoWindow), dof = uint16_t(d - kVideoWindow);
      clock.charge(uint64_t(run) * (profile_.video_read_ns + profile_.video_write_ns));
      if (adapter.mode == VideoMode::Ega && adapter.write_mode() == 1 &&
          (adapter.seq[2] & 0x0F) == 0x0F) {
        std::memmove(&adapter.planes[dof], &adapter.planes[so], run * 4);
        adapter.latches = adapter.planes[uint16_t(so + run - 1)];
      } else {
        for (uint32_t i = 0; i < run; ++i)
          adapter.write_window(uint16_t(dof + i), adapter.read_window(uint16_t(so + i)));
      }
    } else {
      uint8_t* sp = rs == Region::Video ? adapter.bytes() + (s - kVideoWindow) : &ram_[s];
      uint64_t cost = 0;
      if (rs == Region::Video) cost += profile_.video_read_ns;
      if (rd == Region::Video) cost += profile_.video_write_ns;
      if (!cost) cost = profile_.ram_ns;
      clock.charge(cost * run);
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

void Machine::fill(FarPtr dst, uint16_t count, uint8_t v) {
  uint32_t n = count;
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
    } else {
      for (uint32_t i = 0; i < run; ++i) write8(d + i, v);
    }
    dst += uint16_t(run);
    n -= run;
  }
}

void Machine::write_block(FarPtr dst, const uint8_t* data, uint32_t n) {
  while (n) {
    const uint32_t run = run_length(dst, dst, n);
    const uint32_t d = dst.linear();
    if (region_of(d) == Region::Ram) {
      clock.charge(uint64_t(profile_.ram_ns) * run);
      std::memcpy(&ram_[d], data, run);
    } else {
      for (uint32_t i = 0; i < run; ++i) write8(d + i, data[i]);
    }
    data += run;
    dst += uint16_t(run);
    n -= run;
  }
}

void Machine::read_block(FarPtr src, uint8_t* out, uint32_t n) {
  while (n) {
    const uint32_t run = run_length(src, src, n);
    const uint32_t s = src.linear();
    if (region_of(s) == Region::Ram) {
      clock.charge(uint64_t(profile_.ram_ns) * run);
      std::memcpy(out, &ram_[s], run);
    } else {
      for (uint32_t i = 0; i < run; ++i) out[i] = read8(s + i);
    }
    out += run;
    src += uint16_t(run);
    n -= run;
  }
}

uint8_t Machine::in(uint16_t port) {
  clock.charge(profile_.io_ns);
  interrupt_point();
  return adapter.read_port(port);
}

void Machine::out(uint16_t port, uint8_t v) {
  clock.charge(profile_.io_ns);
  interrupt_point();
  adapter.write_port(port, v);
}

void Machine::interrupt(uint8_t n, Regs& r) {
  clock.charge(profile_.io_ns);
  interrupt_point();
  switch (n) {
    case 0x10:
      int10(r);
      break;
    case 0x16:
      int16(r);
      break;
    case 0x1A:
      int1a(r);
      break;
    case 0x21:
      int21(r);
      break;
    case 0x33:
      int33(r);
      break;
    default:
      break;  // an IRET
  }
}

void Machine::enable_interrupts() {
  interrupts_enabled_ = true;
  interrupt_point();
}

void Machine::request_interrupt() {
  interrupt_requested_.store(true);
  next_service_ns_.store(0);
}

void Machine::reschedule() {
  uint64_t next = UINT64_MAX;
  if (window_ || recorder_) next = std::min(next, next_present_ns_);
  if (script_pos_ < script_.size()) next = std::min(next, script_[script_pos_].time_ns);
  if (!host_input_.empty() || interrupt_requested_.load()) next = clock.now_ns;
  next_service_ns_.store(next, std::memory_order_relaxed);
}

void Machine::service() {
  if (interrupt_requested_.load() && !shut_down_) {
    interrupt_requested_.store(false);
    halt(130);
  }
  if ((window_ || recorder_) && clock.now_ns >= next_present_ns_) {
    next_present_ns_ = clock.next_retrace_ns();
    present();
  }
  while (script_pos_ < script_.size() && script_[script_pos_].time_ns <= clock.now_ns) {
    const InputEvent& e = script_[script_pos_].event;
    if (e.kind == InputEvent::Kind::Snapshot) {
      snapshot(e.path);
    } else if (can_deliver()) {
      deliver(e);
    } else {
      break;
    }
    ++script_pos_;
  }
  if (can_deliver() && !host_input_.empty()) {
    std::vector<InputEvent> pending;
    pending.swap(host_input_);
    for (const InputEvent& e : pending) deliver(e);
  }
  reschedule();
  // Input that cannot be delivered yet waits for interrupts to be enabled again.
  if (!can_deliver() && next_service_ns_.load() == clock.now_ns)
    next_service_ns_.store(clock.now_ns + kRetracePulseNs);
}

void Machine::present() {
  adapter.shown_screen(screen_);
  if (recorder_) recorder_->add_frame(screen_, clock.now_ns);
  if (window_) {
    window_->present(screen_);
    window_->poll(host_input_);
    if (!settings_.max_speed) pace();
  }
}

void Machine::pace() {
  using namespace std::chrono;
  const auto now = steady_clock::now();
  if (!pacing_) {
    pacing_ = true;
    pace_real_ = now;
    pace_virtual_ = clock.now_ns;
    return;
  }
  const int64_t virtual_ns = int64_t(clock.now_ns - pace_virtual_);
  const int64_t real_ns = duration_cast<nanoseconds>(now - pace_real_).count();
  const int64_t ahead = virtual_ns - real_ns;
  if (ahead > 0) {
    std::this_thread::sleep_for(nanoseconds(ahead));
  } else if (ahead < -100'000'000) {
    // The host fell behind (a stall): start again from here rather than race to catch up.
    pace_real_ = now;
    pace_virtual_ = clock.now_ns;
  }
}

KeyStroke Machine::wait_key() {
  flush_stdout();
  for (;;) {
    service();
    if (!keyboard.empty()) return keyboard.pop();
    if (window_) {
      // Idle: virtual time follows real time from retrace to retrace (at full speed
      // nothing paces it, so the wait sleeps a frame itself).
      clock.now_ns = std::max(clock.now_ns, next_present_ns_);
      if (settings_.max_speed)
        std::this_thread::sleep_for(std::chrono::nanoseconds(kFramePeriodNs));
      continue;
    }
    if (script_pos_ >= script_.size()) return {13, 0x1C};
    // Headless: run on to the script's next event, recording the frames in between.
    const uint64_t target = script_[script_pos_].time_ns;
    while (recorder_ && next_present_ns_ < target) {
      clock.now_ns = std::max(clock.now_ns, next_present_ns_);
      service();
    }
    clock.now_ns = std::max(clock.now_ns, target);
  }
}

void Machine::deliver(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::Key:
      keyboard.push(e.key);
      break;
    case InputEvent::Kind::MouseMove: {
      const int x = std::clamp(e.x, mouse.min_x, mouse.max_x);
      const int y = std::clamp(e.y, mouse.min_y, mouse.max_y);
      if (x == mouse.x && y == mouse.y) break;
      mouse.x = x;
      mouse.y = y;
      mouse_event(0x01);
      break;
    }
    case InputEvent::Kind::Button: {
      const int b = std::clamp(e.button, 0, 2);
      const uint16_t bit = uint16_t(1u << b);
      mouse.buttons = e.down ? uint16_t(mouse.buttons | bit) : uint16_t(mouse.buttons & ~bit);
      mouse_event(uint16_t(1u << (1 + 2 * b + (e.down ? 0 : 1))));
      break;
    }
    case InputEvent::Kind::Snapshot:
      snapshot(e.path);
      break;
    case InputEvent::Kind::Interrupt:
      request_interrupt();
      break;
  }
}

FarPtr Machine::far_routine(std::function<void(Regs&)> fn) {
  far_routines_.push_back(std::move(fn));
  return {kFarRoutineSegment, uint16_t(far_routines_.size() * 16)};
}

void Machine::call_far(FarPtr routine, Regs& r) {
  if (routine.seg != kFarRoutineSegment || routine.off % 16 || routine.off == 0) return;
  const size_t i = routine.off / 16 - 1;
  if (i < far_routines_.size()) far_routines_[i](r);
}

ShownScreen Machine::shown_screen() const {
  ShownScreen s;
  adapter.shown_screen(s);
  return s;
}

void Machine::snapshot(const std::string& path) const {
  write_snapshot(path, shown_screen());
}

void Machine::refresh_bios_data() {
  const uint64_t total = start_ticks_ + clock.ticks_elapsed();
  const uint64_t days = total / kTicksPerDay;
  if (days != days_seen_) {
    days_seen_ = days;
    midnight_flag_ = true;
  }
  const uint32_t count = uint32_t(total % kTicksPerDay);
  std::memcpy(&ram_[0x46C], &count, 4);
  ram_[0x470] = midnight_flag_ ? 1 : 0;
}

uint32_t Machine::tick_count() {
  refresh_bios_data();
  uint32_t count;
  std::memcpy(&count, &ram_[0x46C], 4);
  return count;
}

void Machine::halt(int code) {
  throw ProgramExit{code};
}

void Machine::run_time_error(int code, std::string_view place) {
  write_stdout("Runtime error " + std::to_string(code) + " at " + std::string(place) + ".\r\n");
  halt(code);
}

void Machine::shut_down() {
  if (shut_down_) return;
  shut_down_ = true;
  // The driver stops calling into the program, and the screen returns to text.
  mouse.event_mask = 0;
  mouse.event_routine = {};
  if (adapter.mode != VideoMode::Text) set_video_mode(0x03);
  if (recorder_) {
    present();
    recorder_->finish(clock.now_ns);
  }
  for (auto& f : files)
    if (f && f->fd > 2) ::close(f->fd);
  flush_stdout();
}

}  // namespace pc
