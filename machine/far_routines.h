// Far routines: host functions the model reaches by a far call (the mouse event
// routine a program installs), each at its own address in segment E000h.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "machine/memory_map.h"
#include "machine/types.h"

namespace pc {

class FarRoutines {
 public:
  void reset() { routines_.clear(); }
  FarPtr add(std::function<void(Regs&)> fn) {
    routines_.push_back(std::move(fn));
    return {kFarRoutineSegment, uint16_t(routines_.size() * 16)};
  }
  // Calls the routine at that address; an address where none is returns at once.
  void call(FarPtr routine, Regs& r) {
    if (routine.seg != kFarRoutineSegment || routine.off % 16 || routine.off == 0) return;
    const size_t i = routine.off / 16 - 1;
    if (i < routines_.size()) routines_[i](r);
  }

 private:
  std::vector<std::function<void(Regs&)>> routines_;
};

}  // namespace pc
