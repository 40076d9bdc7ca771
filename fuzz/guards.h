// What a reader of outside input must keep to, checked on the model: it must not
// write outside the blocks it was given (guard blocks filled with a pattern enclose
// them, and video memory beyond its target must stay), and when it returns, the heap
// must be as it was, no DOS handle left open, and the adapter registers at rest.
// ASan cannot see a stray write that stays inside the modelled megabyte; these can.
// Shared by the damaged-input tests and the fuzz targets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/api.h"

namespace guarded {

inline constexpr uint16_t kGuardBytes = 64;

// Guard blocks in the heap, each taken at the heap's next free place (the machine is
// fresh and the heap first fit), so that they enclose what is allocated between them.
class Guards {
 public:
  void add();
  // A block of `size` between two guards, given back at once: the reader's own
  // allocations of up to that size land in it. Comes after the case's own blocks.
  void hole(uint32_t size);
  bool intact() const;

 private:
  std::vector<pc::FarPtr> blocks_;
};

// The A000h window as bytes (mode 13h), filled with a value no reader writes by chance.
inline constexpr uint8_t kUntouched = 0xEE;
void fill_window();
bool window_untouched(size_t from, size_t to);

struct Outcome {
  bool ended = false;  // through ProgramExit
  bool whole = false;  // the reader did its whole job (what a sound file must give)
  std::string fault;   // "" when the reader kept to its buffers
};

// Runs the reader's calls, then `check` (which may use what was read and gives it
// back), then the guards and, if the calls returned, the heap and the DOS handles.
Outcome read(const Guards& guards, const std::function<void()>& calls,
             const std::function<void(Outcome&)>& check);

// "" when the EGA registers are as every routine leaves them: write mode 0, read
// mode 0, rotate 0 with the replace function, set/reset off, bit mask FFh and the
// given map mask, exactly; else what is not.
std::string registers_not_at_rest(uint8_t map_mask = 0xFF);

}  // namespace guarded
