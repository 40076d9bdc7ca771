#include "machine/machine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "machine/cp866.h"

namespace pc {
namespace {

uint64_t g_next_serial = 1;

// Where vector 33h points for each kind of mouse set-up: a resident driver's entry,
// an IRET followed by a zero byte, or nothing.
constexpr FarPtr kDriverEntry{0xC800, 0x0010};
constexpr FarPtr kIretStub{0xF000, 0xFF53};

// The host of a machine that has none attached: headless, no input, no snapshots.
class NoHost final : public Host {
 public:
  bool wants_frames() const override { return false; }
  void present(const ShownScreen&, uint64_t, bool) override {}
  void take_input(uint64_t, std::vector<InputEvent>&) override {}
  uint64_t next_input_ns() const override { return UINT64_MAX; }
  bool paced() const override { return false; }
  void idle() override {}
  void snapshot(const std::string& path, const ShownScreen&) override {
    throw HostError(path + ": no host to take a snapshot");
  }
  void end_of_run(const ShownScreen&, uint64_t) override {}
};

NoHost g_no_host;

}  // namespace

void detail::no_machine() {
  std::fputs("a000: the modelled PC was reached with no machine current\n", stderr);
  std::abort();
}

MachineScope::MachineScope(Machine& m) : previous_(detail::current_machine) {
  detail::current_machine = &m;
}
MachineScope::~MachineScope() {
  detail::current_machine = previous_;
}

Machine::Machine(const Settings& settings)
    : heap(kHeapBase, settings.heap_bytes),
      settings_(settings),
      profile_(settings.profile),
      serial_(g_next_serial++),
      ram_(static_cast<uint8_t*>(std::calloc(0x100000, 1))),
      host_(&g_no_host) {
  power_on();
}

// What the constructor sets up beyond its members' own values; reset() runs it again.
void Machine::power_on() {
  adapter.clock = &clock;
  adapter.set_mode(VideoMode::Text);
  ram_[0x449] = 0x03;
  ram_[0x44A] = 80;
  start_ticks_ = settings_.ticks ? *settings_.ticks : 0x80000;
  rand_seed = settings_.seed ? uint32_t(*settings_.seed) : 0;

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
  std::fill_n(ram_.get(), 0x100000, uint8_t(0));
  modules_.clear();
  far_routines_.clear();
  bus_observer_ = {};
  observed_ = false;
  host_ = &g_no_host;
  pending_.clear();
  next_service_ns_.store(UINT64_MAX);
  interrupt_requested_.store(false);
  next_present_ns_ = 0;
  interrupts_enabled_ = true;
  in_interrupt_ = false;
  shut_down_ = false;
  services_ = 0;
  tick_from_ns_ = tick_until_ns_ = 0;
  days_seen_ = 0;
  midnight_flag_ = false;
  scan_lines_400_ = false;
  captured_.clear();
  stdout_buffer_.clear();
  screen_ = {};
  shown_state_.clear();
  next_shown_state_.clear();
  power_on();
}

Machine::~Machine() = default;

void Machine::attach_host(Host& host) {
  host_ = &host;
  next_present_ns_ = clock.now_ns;
  shown_state_.clear();  // the new host has been shown nothing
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

void Machine::request_interrupt() {
  interrupt_requested_.store(true);
  next_service_ns_.store(0);
}

void Machine::reschedule() {
  uint64_t next = host_->next_input_ns();
  if (host_->wants_frames()) next = std::min(next, next_present_ns_);
  if (!pending_.empty() || interrupt_requested_.load()) next = clock.now_ns;
  next_service_ns_.store(next, std::memory_order_relaxed);
}

void Machine::service() {
  ++services_;
  if (interrupt_requested_.load() && !shut_down_) {
    interrupt_requested_.store(false);
    halt(130);
  }
  if (host_->wants_frames() && clock.now_ns >= next_present_ns_) {
    next_present_ns_ = clock.next_retrace_ns();
    present();
  }
  host_->take_input(clock.now_ns, pending_);
  deliver_pending();
  reschedule();
  // Input that cannot be delivered yet waits for interrupts to be enabled again.
  if (!can_deliver() && next_service_ns_.load() == clock.now_ns)
    next_service_ns_.store(clock.now_ns + kRetracePulseNs);
}

// Input goes in the order it came. A snapshot is taken whenever it is reached; any
// other event waits, and with it everything after it, until interrupts are enabled.
void Machine::deliver_pending() {
  size_t done = 0;
  while (done < pending_.size()) {
    const InputEvent& e = pending_[done];
    if (e.kind != InputEvent::Kind::Snapshot && !can_deliver()) break;
    const InputEvent event = e;
    ++done;
    deliver(event);
  }
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(done));
}

// The screen is built only when what it is made of changed since the last presentation.
void Machine::present() {
  adapter.shown_state(next_shown_state_);
  const bool changed = next_shown_state_ != shown_state_;
  if (changed) {
    std::swap(shown_state_, next_shown_state_);
    adapter.shown_screen(screen_);
  }
  host_->present(screen_, clock.now_ns, changed);
}

KeyStroke Machine::wait_key() {
  flush_stdout();
  for (;;) {
    service();
    if (!keyboard.empty()) return keyboard.pop();
    if (host_->paced()) {
      // Idle: virtual time runs on from retrace to retrace while the host keeps it
      // in step with real time. Once the screen shown is the one presented, nothing
      // changes before the next input, and the host may sleep through the retraces
      // up to it: the wait runs on over them at once.
      adapter.shown_state(next_shown_state_);
      const bool presented = !host_->wants_frames() || next_shown_state_ == shown_state_;
      const uint64_t until = host_->next_input_ns();
      uint64_t reached = clock.now_ns;
      if (presented && until > clock.now_ns)
        reached = std::clamp(host_->idle_until(clock.now_ns, until), clock.now_ns, until);
      else
        host_->idle();
      // The first retrace after now, and at or after the time reached.
      const uint64_t from = std::max(clock.now_ns + 1, reached);
      clock.now_ns = (from + kFramePeriodNs - 1) / kFramePeriodNs * kFramePeriodNs;
      continue;
    }
    const uint64_t target = host_->next_input_ns();
    if (target == UINT64_MAX) return {13, 0x1C};
    // Run on to the next known input, presenting the retraces in between.
    while (host_->wants_frames() && next_present_ns_ < target) {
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
  host_->snapshot(path, shown_screen());
}

void Machine::skip_polls(uint64_t start_ns) {
  const uint64_t now = clock.now_ns, poll_ns = now - start_ns;
  if (poll_ns == 0 || now < start_ns) return;
  const uint64_t limit = std::min({next_service_ns_.load(std::memory_order_relaxed),
                                   Clock::time_of_tick(Clock::ticks_at(start_ns) + 1),
                                   Clock::retrace_edge_after(start_ns)});
  if (limit <= now) return;
  clock.now_ns = now + (limit - now - 1) / poll_ns * poll_ns;
}

void Machine::refresh_bios_data() {
  // Programs read the tick count in polling loops: within one tick it stands as it is.
  if (clock.now_ns >= tick_from_ns_ && clock.now_ns < tick_until_ns_) return;
  const uint64_t ticks = clock.ticks_elapsed();
  tick_from_ns_ = Clock::time_of_tick(ticks);
  tick_until_ns_ = Clock::time_of_tick(ticks + 1);
  const uint64_t total = start_ticks_ + ticks;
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
  host_->end_of_run(shown_screen(), clock.now_ns);
  for (auto& f : files)
    if (f && f->fd > 2) ::close(f->fd);
  flush_stdout();
}

}  // namespace pc
