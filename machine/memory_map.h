// Where things lie in the first megabyte of the modelled PC, as linear addresses and
// the segments the run-time library uses.
#pragma once

#include <cstdint>

namespace pc {

inline constexpr uint32_t kBiosDataArea = 0x400;       // 0040h:0000h, see bios_data.h
inline constexpr uint32_t kConventionalStart = 0x500;  // above the vectors and the BIOS data
inline constexpr uint16_t kStackSegment = 0x0400;      // 48 KB of stack below the heap
inline constexpr uint16_t kStackTop = 0xC000;
inline constexpr uint32_t kHeapBase = 0x10000;
inline constexpr uint32_t kVideoWindow = 0xA0000;  // A000h:0000h, 64 KB
inline constexpr uint32_t kTextMemory = 0xB0000;   // text-mode memory: plain RAM, never shown
inline constexpr uint32_t kRomStart = 0xC0000;
inline constexpr uint32_t kMemorySize = 0x100000;
inline constexpr uint16_t kFarRoutineSegment = 0xE000;  // host routines reached by far calls

}  // namespace pc
