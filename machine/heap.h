// The run-time heap inside conventional memory: first fit, blocks released with
// their size, free neighbours joined again, 8-byte granularity.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace pc {

class Heap {
 public:
  Heap(uint32_t base_linear, uint32_t size_bytes);
  // All of it free again.
  void reset();

  // Linear address of a new block, or nothing when no free block is large enough.
  std::optional<uint32_t> allocate(uint32_t size_bytes);
  // False when the block is not a whole allocated block of the heap.
  bool release(uint32_t linear, uint32_t size_bytes);

  uint32_t largest_free() const;
  uint32_t total_free() const;
  uint32_t base() const { return base_; }
  uint32_t end() const { return end_; }

  static constexpr uint32_t round_up(uint32_t n) { return (n + 7) & ~7u; }

 private:
  uint32_t base_, end_;
  std::map<uint32_t, uint32_t> free_;  // start -> size, no two adjacent
};

}  // namespace pc
