// A000_RECORD: an animated GIF of the shown screen, exact: each frame holds the
// screen's own colour numbers at the mode's own size (640x350, 320x200, ...), through
// a colour table that is the palette it was shown with.
//
// Time: the recording samples the screen in the middle of every 2 cs of virtual time
// from the first screen's centisecond (at 1, 3, 5, ... cs), and shows the k-th sample
// for the 2 cs from 2k cs; a sample sees the last screen presented before it, a screen
// counting from the retrace it was presented for. So the GIF plays at most 50
// pictures a second, every picture appears and goes within 1 cs of the virtual times
// it did, and the delays add up to the virtual time (the run's end rounded to a
// centisecond). Samples that see the same picture make one frame. The last screen of
// the run is the last frame, however briefly it was shown.
//
// Size: the GIF's screen is the size of the first screen that is not blank (one
// colour everywhere, as text mode shows); blank screens fill the GIF's screen with
// their colour, and a screen of another size after it is cut or padded with colour 0
// at the top left. The pixel-aspect byte gives the shape of a pixel on the 4:3
// monitor.
//
// Colours: the first picture's palette is the global colour table; a frame shown with
// other colours carries its own local table (16 entries in the 16-colour modes, 256 in
// mode 13h). A frame draws only the pixels whose number or colour changed: their
// rectangle, the pixels in it that stay left transparent when a number is free for
// it. So the numbers last stored and the last table always give the whole screen.
//
// The GIF loops forever. Memory: the last screen, the last sample and the picture the
// file shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "machine/screen.h"

namespace pc {

class Recorder {
 public:
  virtual ~Recorder() = default;
  // Called with each screen that differs from the one before, at its virtual time.
  virtual void add_frame(const ShownScreen& screen, uint64_t now_ns) = 0;
  // Writes the last frames and closes the file; throws HostError on failure.
  virtual void finish(uint64_t now_ns) = 0;
};

std::unique_ptr<Recorder> open_gif_recorder(const std::string& path);  // throws HostError

}  // namespace pc
