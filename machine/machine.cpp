#include "machine/machine.h"

#include <algorithm>

#include "machine/bios_data.h"
#include "machine/services.h"

namespace pc {
namespace {

uint64_t g_next_serial = 1;

// Where every vector points until something is installed: an IRET in the ROM.
constexpr FarPtr kIretStub{0xF000, 0xFF53};

// The host of a machine that has none attached: headless, no input, no snapshots.
class NoHost final : public Host {
 public:
  bool wants_frames() const override { return false; }
  void present(const ShownScreen&, uint64_t, bool) override {}
  void take_input(uint64_t, ScreenSize, std::vector<InputEvent>&) override {}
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

MachineScope::MachineScope(Machine& m) : previous_(detail::current_machine) {
  detail::current_machine = &m;
}
MachineScope::~MachineScope() {
  detail::current_machine = previous_;
}

Machine::Machine(const MachineConfig& config)
    : config_(config), profile_(config.profile), serial_(g_next_serial++) {
  host_side_.host = &g_no_host;
  scheduler.set_service([this] { service(); });
  video_bios.on_mode_set([this](VideoMode m) { mouse.mode_set(m); });
  power_on();
}

Machine::~Machine() = default;

void Machine::power_on() {
  // The planes are zero, new or reset: not written, they cost no pages.
  adapter.set_mode(VideoMode::Text, /*clear=*/false);
  uint8_t* ram = bus.ram();
  ram[bda::linear(bda::kVideoMode)] = int10::kModeText80;
  ram[bda::linear(bda::kColumns)] = 80;
  rand_seed = config_.seed;
  stack_pointer = kStackTop;

  // Every vector points at an IRET in the ROM until something is installed.
  ram[kIretStub.linear()] = 0xCF;
  ram[kIretStub.linear() + 1] = 0x00;
  for (int v = 0; v < 256; ++v) bus.set_vector(uint8_t(v), kIretStub);
  mouse.install(bus);
  timer.refresh();
}

void Machine::HostSide::reset(Host& no_host) {
  host = &no_host;
  pending.clear();
  interrupt_requested.store(false);
  next_present_ns = 0;
  shut_down = false;
  screen = {};
  shown_state.clear();
  next_shown_state.clear();
}

void Machine::reset() {
  // Every part back to its first state, the large buffers kept: a new machine costs
  // its page faults, this one only a fill.
  bus.reset();
  timer.reset();
  video_bios.reset();
  keyboard.reset();
  far_routines.reset();
  mouse.reset();
  dos.reset();
  console.reset();
  heap.reset();
  serial_ = g_next_serial++;
  modules_.clear();
  host_side_.reset(g_no_host);
  power_on();
}

void Machine::attach_host(Host& host) {
  host_side_.host = &host;
  host_side_.next_present_ns = clock.now_ns;
  host_side_.shown_state.clear();  // the new host has been shown nothing
  reschedule();
}

void Machine::request_interrupt() {
  host_side_.interrupt_requested.store(true);
  scheduler.serve_soon();
}

void Machine::reschedule() {
  const Host& host = *host_side_.host;
  uint64_t next = host.next_input_ns();
  if (host.wants_frames()) next = std::min(next, host_side_.next_present_ns);
  if (!host_side_.pending.empty() || host_side_.interrupt_requested.load()) next = clock.now_ns;
  scheduler.set_next_ns(next);
}

void Machine::service() {
  Host& host = *host_side_.host;
  if (host_side_.interrupt_requested.load() && !host_side_.shut_down) {
    host_side_.interrupt_requested.store(false);
    halt(130);
  }
  if (host.wants_frames() && clock.now_ns >= host_side_.next_present_ns) {
    host_side_.next_present_ns = clock.next_retrace_ns();
    present();
  }
  host.take_input(clock.now_ns, adapter.screen_size(), host_side_.pending);
  deliver_pending();
  reschedule();
  // Input that cannot be delivered yet waits for interrupts to be enabled again.
  if (!scheduler.can_deliver() && scheduler.next_ns() == clock.now_ns)
    scheduler.set_next_ns(clock.now_ns + kRetracePulseNs);
}

// Input goes in the order it came. A snapshot or a screen check is taken whenever it
// is reached; any other event waits, and with it everything after it, until interrupts are enabled.
void Machine::deliver_pending() {
  auto& pending = host_side_.pending;
  size_t done = 0;
  while (done < pending.size()) {
    const InputEvent& e = pending[done];
    const bool screen =
        e.kind == InputEvent::Kind::Snapshot || e.kind == InputEvent::Kind::ScreenCheck;
    if (!screen && !scheduler.can_deliver()) break;
    const InputEvent event = e;
    ++done;
    deliver(event);
  }
  pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(done));
}

// The screen is built only when what it is made of changed since the last presentation.
void Machine::present() {
  HostSide& h = host_side_;
  adapter.shown_state(h.next_shown_state);
  const bool changed = h.next_shown_state != h.shown_state;
  if (changed) {
    std::swap(h.shown_state, h.next_shown_state);
    adapter.shown_screen(h.screen);
  }
  h.host->present(h.screen, clock.now_ns, changed);
}

KeyStroke Machine::wait_key() {
  flush_stdout();
  Host& host = *host_side_.host;
  for (;;) {
    scheduler.serve();
    if (!keyboard.empty()) return keyboard.pop();
    if (host.paced()) {
      // Idle: virtual time runs on from retrace to retrace while the host keeps it
      // in step with real time. Once the screen shown is the one presented, nothing
      // changes before the next input, and the host may sleep through the retraces
      // up to it: the wait runs on over them at once.
      HostSide& h = host_side_;
      adapter.shown_state(h.next_shown_state);
      const bool presented = !host.wants_frames() || h.next_shown_state == h.shown_state;
      const uint64_t until = host.next_input_ns();
      uint64_t reached = clock.now_ns;
      if (presented && until > clock.now_ns)
        reached = std::clamp(host.idle_until(clock.now_ns, until), clock.now_ns, until);
      else
        host.idle();
      // The first retrace after now, and at or after the time reached.
      const uint64_t from = std::max(clock.now_ns + 1, reached);
      clock.now_ns = (from + kFramePeriodNs - 1) / kFramePeriodNs * kFramePeriodNs;
      continue;
    }
    const uint64_t target = host.next_input_ns();
    if (target == UINT64_MAX) return {13, 0x1C};
    // Run on to the next known input, presenting the retraces in between.
    while (host.wants_frames() && host_side_.next_present_ns < target) {
      clock.now_ns = std::max(clock.now_ns, host_side_.next_present_ns);
      scheduler.serve();
    }
    clock.now_ns = std::max(clock.now_ns, target);
  }
}

void Machine::deliver(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::Key:
      keyboard.push(e.key);
      break;
    case InputEvent::Kind::MouseMove:
      mouse.move_to(e.x, e.y);
      break;
    case InputEvent::Kind::Button:
      mouse.button(e.button, e.down);
      break;
    case InputEvent::Kind::Snapshot:
      snapshot(e.path);
      break;
    case InputEvent::Kind::ScreenCheck:
      host_side_.host->check_screen(e.check, shown_screen());
      break;
    case InputEvent::Kind::Interrupt:
      request_interrupt();
      break;
  }
}

ShownScreen Machine::shown_screen() const {
  ShownScreen s;
  adapter.shown_screen(s);
  return s;
}

void Machine::snapshot(const std::string& path) const {
  host_side_.host->snapshot(path, shown_screen());
}

void Machine::halt(int code) {
  throw ProgramExit{code};
}

void Machine::run_time_error(int code, std::string_view place) {
  write_stdout("Runtime error " + std::to_string(code) + " at " + std::string(place) + ".\r\n");
  halt(code);
}

void Machine::shut_down() {
  if (host_side_.shut_down) return;
  host_side_.shut_down = true;
  // The driver stops calling into the program, and the screen returns to text.
  mouse.drop_event_routine();
  if (adapter.mode != VideoMode::Text) video_bios.set_mode(int10::kModeText80);
  Host& host = *host_side_.host;
  host.end_of_run(host.wants_end_screen() ? shown_screen() : ShownScreen{}, clock.now_ns);
  dos.close_all();
  flush_stdout();
}

}  // namespace pc
