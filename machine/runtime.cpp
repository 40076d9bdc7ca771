// The run-time library: the heap as far pointers in normalised form, the program's
// stack, and host routines reached by far calls.
#include "machine/api.h"

namespace pc {
namespace {

FarPtr to_far(uint32_t linear) {
  return {uint16_t(linear >> 4), uint16_t(linear & 15)};
}

}  // namespace

std::optional<FarPtr> try_getmem(uint32_t size) {
  if (size == 0) return FarPtr{};
  // One block is at most what one far pointer reaches from its normalised offset.
  if (size > kMaxBlockBytes) return std::nullopt;
  auto at = machine().heap.allocate(size);
  if (!at) return std::nullopt;
  return to_far(*at);
}

FarPtr getmem(uint32_t size, std::string_view place) {
  auto p = try_getmem(size);
  if (!p) run_time_error(203, place);
  return *p;
}

void freemem(FarPtr p, uint32_t size) {
  if (size == 0) return;
  // Releasing what was never allocated is the run-time library's invalid pointer operation.
  if (!machine().heap.release(p.linear(), size)) run_time_error(204, "FreeMem");
}

uint32_t maxavail() {
  return machine().heap.largest_free();
}
uint32_t memavail() {
  return machine().heap.total_free();
}

FarPtr far_routine(void (*fn)(Regs&)) {
  return machine().far_routine(fn);
}

StackBuffer::StackBuffer(uint16_t size) : size_(uint16_t((size + 1) & ~1)) {
  uint16_t& sp = machine().stack_pointer;
  if (size_ < size || sp < size_) run_time_error(202, "StackBuffer");
  sp = uint16_t(sp - size_);
  offset_ = sp;
}

StackBuffer::~StackBuffer() {
  // Last made, first released: anything else is a programming error.
  uint16_t& sp = machine().stack_pointer;
  check(sp == offset_, "StackBuffer released out of order");
  sp = uint16_t(sp + size_);
}

}  // namespace pc
