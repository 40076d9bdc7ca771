#include "program/program.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

#include "host/hosts.h"
#include "host/script_player.h"
#include "machine/machine.h"
#include "program/run_main.h"
#include "program/run_script.h"
#include "program/settings.h"

namespace pc {
namespace {

Machine* g_running = nullptr;
SteadyTime g_steady_time;

extern "C" void on_sigint(int) {
  if (g_running) g_running->request_interrupt();
}

// An exception nothing catches ends the process without unwinding: the files the
// program was writing are cut to what it wrote first, as the machine's end does.
std::terminate_handler g_terminate = nullptr;
[[noreturn]] void on_terminate() {
  cut_files_being_written();
  if (g_terminate) g_terminate();
  std::abort();
}

}  // namespace

int run_program(int argc, char** argv, std::string_view title,
                const std::function<int(std::span<char*> args)>& main) {
  Settings settings;
  MachineConfig config;
  std::unique_ptr<HeadlessHost> host;
  try {
    settings = settings_from_env();
    ScriptPlayer script = load_run_script(settings, title, env_variable);
    const bool want_window =
        settings.display ? *settings.display == DisplayKind::Window : display_available();
    std::unique_ptr<Window> window;
    if (want_window) {
      window = open_window(std::string(title));
      if (!window) {
        std::fprintf(stderr, "A000_DISPLAY=window: no display can be opened\n");
        return 2;
      }
    }
    // The recording's messages start with its path; the variable says where it came from.
    std::unique_ptr<Recorder> recorder;
    if (!settings.record.empty()) {
      try {
        recorder = open_gif_recorder(settings.record);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "A000_RECORD=%s\n", e.what());
        return 2;
      }
    }
    config = machine_config(settings, want_window);
    if (window)
      host =
          std::make_unique<WindowHost>(std::move(window), Pacer(g_steady_time, settings.max_speed),
                                       std::move(script), std::move(recorder));
    else
      host = std::make_unique<HeadlessHost>(std::move(script), std::move(recorder));
    host->record_input(open_input_recording(settings, config, title));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  Machine m(config);
  MachineScope scope(m);
  m.attach_host(*host);

  g_running = &m;
  if (!g_terminate) g_terminate = std::set_terminate(on_terminate);
  cut_files_at_ending_signals();
  struct sigaction sa {};
  sa.sa_handler = on_sigint;
  sigemptyset(&sa.sa_mask);
  struct sigaction old {};
  sigaction(SIGINT, &sa, &old);

  const int code = run_main(m, argc, argv, main);
  sigaction(SIGINT, &old, nullptr);
  g_running = nullptr;
  return code;
}

}  // namespace pc
