// Host settings: environment variables that set how the modelled PC behaves and is
// shown, so that no program's command line changes.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "machine/settings.h"

namespace pc {

// One line naming the variable and the values it takes.
struct SettingsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads every A000_* variable; a bad value throws SettingsError.
Settings settings_from_env();
// What a program's run takes from the wall clock where no variable set it: the
// random seed, and in a window the tick count of the time of day.
void fill_from_wall_clock(Settings& s, bool in_window);
// The BIOS tick count at the local time of day.
uint32_t ticks_of_day();
// The same from a lookup function, for tests.
Settings parse_settings(std::optional<std::string> (*get)(const char* name, void* ctx), void* ctx);

}  // namespace pc
