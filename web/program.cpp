// The entry wrapper of every program in the web page: the settings come from the
// environment the page gives the module, the host is the page's canvas, and every end
// of a run (normal, a fatal path, a run-time error, the page's stop) leaves graphics,
// stops the mouse driver's calls and flushes the console, as on the desktop.
#include "program/program.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "host/script_player.h"
#include "machine/machine.h"
#include "program/run_main.h"
#include "program/run_script.h"
#include "program/settings.h"
#include "web/web_host.h"

namespace pc {

int run_program(int argc, char** argv, std::string_view title,
                const std::function<int(std::span<char*> args)>& main) {
  Settings settings;
  MachineConfig config;
  std::unique_ptr<WebHost> host;
  try {
    settings = settings_from_env();
    ScriptPlayer script = load_run_script(settings, title, env_variable);
    // The canvas is a window: the tick count starts at the time of day.
    config = machine_config(settings, true);
    host = std::make_unique<WebHost>(std::move(script), settings.max_speed);
    host->record_input(open_input_recording(settings, config, title));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  Machine m(config);
  MachineScope scope(m);
  m.attach_host(*host);

  return run_main(m, argc, argv, main);
}

}  // namespace pc
