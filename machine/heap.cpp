/*
 * Hands out blocks of a linear address range and takes them back, recording only the free ranges,
 * in a map ordered by address. Allocation cuts from the lowest range that fits; release checks a
 * block against that map, then joins it with its free neighbours. Callers must remember each
 * block's size, as none is stored here.
 */
#include "machine/heap.h"

#include <algorithm>

namespace pc {

Heap::Heap(uint32_t base_linear, uint32_t size_bytes)
    : base_(base_linear), end_(base_linear + (size_bytes & ~7u)) {
  reset();
}

void Heap::reset() {
  free_.clear();
  if (end_ > base_) free_.emplace(base_, end_ - base_);
}

std::optional<uint32_t> Heap::allocate(uint32_t size_bytes) {
  const uint32_t need = round_up(size_bytes);
  // Sizes above FFFFFFF8h wrap to 0 when rounded, so they fail like a request for nothing.
  if (need == 0 || need < size_bytes) return std::nullopt;
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < need) continue;
    const uint32_t at = it->first;
    const uint32_t left = it->second - need;
    free_.erase(it);
    if (left) free_.emplace(at + need, left);
    return at;
  }
  return std::nullopt;
}

bool Heap::release(uint32_t linear, uint32_t size_bytes) {
  const uint32_t size = round_up(size_bytes);
  if (size == 0 || size < size_bytes) return false;
  // Subtracting from end_ avoids the wrap that linear + size could have before this check.
  if (linear < base_ || linear >= end_ || end_ - linear < size || (linear - base_) % 8)
    return false;
  // The block must not overlap free space.
  auto next = free_.lower_bound(linear);
  if (next != free_.end() && next->first < linear + size) return false;
  if (next != free_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second > linear) return false;
  }
  uint32_t start = linear, length = size;
  if (next != free_.end() && next->first == linear + size) {
    length += next->second;
    next = free_.erase(next);
  }
  // erase returned the range after the joined one, so the one before next is still the left
  // neighbour.
  if (next != free_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == linear) {
      start = prev->first;
      length += prev->second;
      free_.erase(prev);
    }
  }
  free_.emplace(start, length);
  return true;
}

uint32_t Heap::largest_free() const {
  uint32_t best = 0;
  for (const auto& [at, size] : free_) best = std::max(best, size);
  return best;
}

uint32_t Heap::total_free() const {
  uint32_t sum = 0;
  for (const auto& [at, size] : free_) sum += size;
  return sum;
}

}  // namespace pc
