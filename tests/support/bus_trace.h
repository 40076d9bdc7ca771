// Watches the bus of the current machine while it lives, and names what it saw the
// way the packages' register steps read:
//   "seq 02h <- 01h", "gc 05h <- 01h", "crtc 0Ch <- 80h"  an index, then at once its data
//   "out 3C8h <- 14h"                                     any other port write
//   "in 3DAh -> 09h"                                      a port read
//   "read A8123h", "write A8123h <- 5Ah"                  a video byte (linear address)
// An index write that its data write does not follow at once shows as a plain "out",
// and so does a data write without its index just before.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "machine/api.h"

namespace pc::test {

class BusTrace {
 public:
  using Access = Machine::BusAccess;

  BusTrace() : machine_(machine()) {
    machine_.set_bus_observer([this](const Access& a) { seen_.push_back(a); });
  }
  ~BusTrace() { machine_.set_bus_observer({}); }
  BusTrace(const BusTrace&) = delete;
  BusTrace& operator=(const BusTrace&) = delete;

  // The indexed register writes alone.
  std::vector<std::string> registers() const { return named(kRegisters); }
  // Every port read and write.
  std::vector<std::string> ports() const { return named(kRegisters | kPorts); }
  // The indexed register writes and the video bytes, as the adapter met them.
  std::vector<std::string> registers_and_video() const { return named(kRegisters | kVideo); }
  std::vector<std::string> all() const { return named(kRegisters | kPorts | kVideo); }
  void clear() { seen_.clear(); }

 private:
  enum : unsigned { kRegisters = 1, kPorts = 2, kVideo = 4 };

  static const char* group_of(uint32_t index_port) {
    switch (index_port) {
      case port::kSeqIndex:
        return "seq";
      case port::kGcIndex:
        return "gc";
      case port::kCrtcIndex:
        return "crtc";
      default:
        return nullptr;
    }
  }

  std::vector<std::string> named(unsigned what) const {
    std::vector<std::string> out;
    char line[40];
    for (size_t i = 0; i < seen_.size(); ++i) {
      const Access& a = seen_[i];
      const char* group = a.kind == Access::PortWrite ? group_of(a.where) : nullptr;
      if (group && i + 1 < seen_.size() && seen_[i + 1].kind == Access::PortWrite &&
          seen_[i + 1].where == a.where + 1) {
        std::snprintf(line, sizeof line, "%s %02Xh <- %02Xh", group, a.value, seen_[i + 1].value);
        ++i;
        if (what & kRegisters) out.push_back(line);
        continue;
      }
      switch (a.kind) {
        case Access::PortWrite:
          std::snprintf(line, sizeof line, "out %03Xh <- %02Xh", a.where, a.value);
          break;
        case Access::PortRead:
          std::snprintf(line, sizeof line, "in %03Xh -> %02Xh", a.where, a.value);
          break;
        case Access::VideoRead:
          std::snprintf(line, sizeof line, "read %05Xh", a.where);
          break;
        case Access::VideoWrite:
          std::snprintf(line, sizeof line, "write %05Xh <- %02Xh", a.where, a.value);
          break;
      }
      const bool video = a.kind == Access::VideoRead || a.kind == Access::VideoWrite;
      if (what & (video ? kVideo : kPorts)) out.push_back(line);
    }
    return out;
  }

  Machine& machine_;
  std::vector<Access> seen_;
};

}  // namespace pc::test
