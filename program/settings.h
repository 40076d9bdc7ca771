// The settings of a run: environment variables that set how the modelled PC behaves
// and is shown, so that no program's command line changes. The host's own settings
// (display, pacing, script, recording) sit beside the machine's configuration; the
// seed and the tick count stay unset until the wall clock fills them in.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "machine/config.h"

namespace pc {

enum class DisplayKind { Window, None };

struct Settings {
  std::optional<DisplayKind> display;  // unset: a window when a display can be opened
  bool max_speed = false;              // no real-time pacing
  std::string script;                  // empty: no input script
  std::string record;                  // empty: no recording
  std::string record_input;            // empty: the input is not recorded
  // The machine's configuration; its seed and tick count come from `seed` and `ticks`.
  MachineConfig machine;
  std::optional<uint64_t> seed;   // unset: the time
  std::optional<uint32_t> ticks;  // unset: the time of day in a window, else the machine's
};

// One line naming the variable and the values it takes.
struct SettingsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The name of a profile, a mouse or an adapter kind as its variable takes it.
const char* mouse_name(MouseKind kind);
const char* adapter_name(AdapterKind kind);

// Reads every A000_* variable (one set empty counts as unset); a bad value throws
// SettingsError.
Settings settings_from_env();
// The same from a lookup function, for tests.
Settings parse_settings(std::optional<std::string> (*get)(const char* name, void* ctx), void* ctx);

// The machine's configuration for a run, with what the wall clock gives where no
// variable set it: the random seed, and in a window the tick count of the time of day.
MachineConfig machine_config(const Settings& s, bool in_window);
// The BIOS tick count at the local time of day.
uint32_t ticks_of_day();

}  // namespace pc
