#include "fuzz/guards.h"

#include <algorithm>
#include <cstring>

namespace guarded {
namespace {

const std::vector<uint8_t>& pattern() {
  static const std::vector<uint8_t> p = [] {
    std::vector<uint8_t> bytes(kGuardBytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(0x5A + 29 * i);
    return bytes;
  }();
  return p;
}

uint8_t* window() {
  return pc::machine().adapter.bytes();
}

}  // namespace

void Guards::add() {
  const pc::FarPtr p = pc::getmem(kGuardBytes);
  pc::machine().write_block(p, pattern().data(), kGuardBytes);
  blocks_.push_back(p);
}

void Guards::hole(uint32_t size) {
  const pc::FarPtr p = pc::getmem(size);
  add();
  pc::freemem(p, size);
}

bool Guards::intact() const {
  std::vector<uint8_t> now(kGuardBytes);
  for (const pc::FarPtr p : blocks_) {
    pc::machine().read_block(p, now.data(), kGuardBytes);
    if (now != pattern()) return false;
  }
  return true;
}

void fill_window() {
  std::fill_n(window(), 65536, kUntouched);
}

bool window_untouched(size_t from, size_t to) {
  static const std::vector<uint8_t> untouched(65536, kUntouched);
  return std::memcmp(window() + from, untouched.data(), to - from) == 0;
}

Outcome read(const Guards& guards, const std::function<void()>& calls,
             const std::function<void(Outcome&)>& check) {
  const uint32_t largest = pc::maxavail(), total = pc::memavail();
  Outcome o;
  try {
    calls();
  } catch (const pc::ProgramExit&) {
    o.ended = true;
  }
  check(o);
  if (!o.fault.empty()) return o;
  if (!guards.intact()) o.fault = "a guard block changed";
  if (!o.fault.empty() || o.ended) return o;
  if (pc::maxavail() != largest || pc::memavail() != total) o.fault = "the heap is not as it was";
  for (size_t h = 5; h < pc::machine().dos.files.size(); ++h)
    if (pc::machine().dos.files[h]) o.fault = "handle " + std::to_string(h) + " left open";
  return o;
}

std::string registers_not_at_rest(uint8_t map_mask) {
  const pc::Adapter& a = pc::machine().adapter;
  const uint8_t seq_mask = a.seq[pc::seq::kMapMask];
  const uint8_t mask = map_mask == 0x0F ? uint8_t(seq_mask & 0x0F) : seq_mask;
  const auto& gc = a.gc.reg;
  if (mask != map_mask) return "map mask " + std::to_string(seq_mask);
  if (gc[pc::gc::kBitMask] != 0xFF) return "bit mask " + std::to_string(gc[pc::gc::kBitMask]);
  if (gc[pc::gc::kDataRotate] != 0) return "data rotate " + std::to_string(gc[pc::gc::kDataRotate]);
  if (gc[pc::gc::kEnableSetReset] != 0) return "set/reset enabled";
  if ((gc[pc::gc::kMode] & (pc::gc::kWriteModeMask | pc::gc::kReadMode1)) != 0)
    return "graphics mode " + std::to_string(gc[pc::gc::kMode]);
  return "";
}

}  // namespace guarded
