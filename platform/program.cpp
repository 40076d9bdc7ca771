#include "platform/program.h"

#include <csignal>
#include <cstdio>
#include <exception>

#include "platform/host/snapshot.h"
#include "platform/machine.h"

namespace pc {
namespace {

Machine* g_running = nullptr;

extern "C" void on_sigint(int) {
  if (g_running) g_running->request_interrupt();
}

}  // namespace

int run_program(int argc, char** argv, std::string_view title,
                const std::function<int(std::span<char*> args)>& main) {
  Settings settings;
  std::vector<ScriptEvent> script;
  try {
    settings = settings_from_env();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  // The script's and the recording's messages start with their path; the variable
  // in front says where the path came from.
  try {
    if (!settings.script.empty()) script = load_script(settings.script);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "A000_SCRIPT=%s\n", e.what());
    return 2;
  }
  Machine m(settings);
  MachineScope scope(m);
  try {
    const bool want_window =
        settings.display ? *settings.display == DisplayKind::Window : display_available();
    if (want_window) {
      auto w = open_window(std::string(title));
      if (!w) {
        std::fprintf(stderr, "A000_DISPLAY=window: no display can be opened\n");
        return 2;
      }
      m.attach_window(std::move(w));
    }
    if (!settings.record.empty()) {
      try {
        m.attach_recorder(open_gif_recorder(settings.record));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "A000_RECORD=%s\n", e.what());
        return 2;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  m.set_script(std::move(script));

  g_running = &m;
  struct sigaction sa {};
  sa.sa_handler = on_sigint;
  sigemptyset(&sa.sa_mask);
  struct sigaction old {};
  sigaction(SIGINT, &sa, &old);

  int code = 0;
  try {
    code = main(std::span<char*>(argv + 1, argc > 1 ? size_t(argc - 1) : 0));
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (const HostError& e) {
    m.flush_stdout();
    std::fprintf(stderr, "%s\n", e.what());
    code = 2;
  }
  try {
    m.shut_down();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    if (code == 0) code = 2;
  } catch (const ProgramExit&) {
  }
  sigaction(SIGINT, &old, nullptr);
  g_running = nullptr;
  return code;
}

}  // namespace pc
