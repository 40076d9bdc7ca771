// A000_RECORD: an animated GIF of what the window would show, one frame per
// presented screen that differs from the one before, with its display time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/screen.h"

namespace pc {

class Recorder {
 public:
  virtual ~Recorder() = default;
  // Called once per virtual retrace with the virtual time of that retrace.
  virtual void add_frame(const ShownScreen& screen, uint64_t now_ns) = 0;
  // Writes the last frame and closes the file; throws HostError on failure.
  virtual void finish(uint64_t now_ns) = 0;
};

std::unique_ptr<Recorder> open_gif_recorder(const std::string& path);  // throws HostError

}  // namespace pc
