// A000_RECORD: an animated GIF of what the window would show, one frame per
// presented screen that differs from the one before, with its display time.
//
// The GIF is 320x240 whatever the mode: every screen (640x350, 320x200, text mode's
// 640x400) is scaled to it nearest-neighbour, so each mode keeps the 4:3 shape of the
// monitor in any viewer, a mode switch needs no change of size, and a whole run stays
// small (mode 13h loses nothing; the 640-column modes show every other column). Each frame carries
// its own colour table (16 or 256 entries, the palette it was shown with) and, when
// the palette is unchanged, only the rectangle that changed. Delays are whole
// centiseconds rounded on the running total, so the recording lasts as long as the
// run; a picture shown for less than 4 cs gives way to the one after it, so the
// recording plays at most 25 pictures a second. The GIF loops forever. Only the pending frame and
// the last one written are held in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "machine/screen.h"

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
