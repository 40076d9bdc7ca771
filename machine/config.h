// The machine's configuration: which PC it models and how that PC starts. A plain
// struct; the entry wrapper fills it from the A000_* variables and the wall clock
// (program/settings.h), tests set what they need.
#pragma once

#include <cstdint>

#include "machine/clock.h"

namespace pc {

enum class MouseKind { Driver, None, Iret, Dead };
enum class AdapterKind { Vga, Ega };
enum class ConsoleKind { Utf8, Cp866 };

// Largest heap the conventional memory has room for, and the default: a typical
// DOS free heap.
inline constexpr uint32_t kMaxHeapBytes = 0x9F000 - 0x10000;
inline constexpr uint32_t kDefaultHeapBytes = 560 * 1024;
// The BIOS tick count a machine starts with unless told otherwise: a fixed time of
// day, so that runs repeat.
inline constexpr uint32_t kDefaultStartTicks = 0x80000;

struct MachineConfig {
  Profile profile = default_profile();
  uint32_t seed = 0;  // RandSeed at start
  uint32_t heap_bytes = kDefaultHeapBytes;
  uint32_t ticks = kDefaultStartTicks;  // the BIOS tick count at start
  MouseKind mouse = MouseKind::Driver;
  AdapterKind adapter = AdapterKind::Vga;
  ConsoleKind console = ConsoleKind::Utf8;
};

}  // namespace pc
