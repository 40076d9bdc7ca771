// The settings of a run: how the modelled PC behaves and is shown. A plain struct;
// the entry wrapper fills it from the A000_* variables (program/settings.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "machine/clock.h"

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

}  // namespace pc
