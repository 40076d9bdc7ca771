// Host settings: environment variables that set how the modelled PC behaves and is
// shown, so that no program's command line changes.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/clock.h"

namespace pc {

enum class DisplayKind { Window, None };
enum class MouseKind { Driver, None, Iret, Dead };
enum class AdapterKind { Vga, Ega };
enum class ConsoleKind { Utf8, Cp866 };

// Largest heap the conventional memory has room for, and the default: a typical
// DOS free heap.
inline constexpr uint32_t kMaxHeapBytes = 0x9F000 - 0x10000;
inline constexpr uint32_t kDefaultHeapBytes = 560 * 1024;

struct Settings {
  std::optional<DisplayKind> display;  // unset: a window when a display can be opened
  Profile profile = default_profile();
  bool max_speed = false;  // no real-time pacing
  std::string script;
  std::string record;
  std::optional<uint64_t> seed;  // unset: 0, unless the wall clock fills it in
  uint32_t heap_bytes = kDefaultHeapBytes;
  std::optional<uint32_t> ticks;
  MouseKind mouse = MouseKind::Driver;
  AdapterKind adapter = AdapterKind::Vga;
  ConsoleKind console = ConsoleKind::Utf8;
};

// One line naming the variable and the values it takes.
struct SettingsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads every A000_* variable (one set empty counts as unset); a bad value throws
// SettingsError.
Settings settings_from_env();
// What a program's run takes from the wall clock where no variable set it: the
// random seed, and in a window the tick count of the time of day.
void fill_from_wall_clock(Settings& s, bool in_window);
// The BIOS tick count at the local time of day.
uint32_t ticks_of_day();
// The same from a lookup function, for tests.
Settings parse_settings(std::optional<std::string> (*get)(const char* name, void* ctx), void* ctx);

}  // namespace pc
