// The host window (SDL2): shows the modelled screen scaled with square pixels to a
// 4:3 shape, resizable, Alt+Enter for full screen, the host cursor hidden over it.
// Closing the window queues Escape. The mouse is absolute: the host pointer's place
// maps to a screen pixel of the mode last presented.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "machine/events.h"
#include "machine/screen.h"

namespace pc {

class Window {
 public:
  virtual ~Window() = default;
  // Throws HostError for a screen that cannot be shown.
  virtual void present(const ShownScreen& screen) = 0;
  // Draws the screen presented last again if the window needs it (shown again,
  // resized); the screen itself has not changed.
  virtual void refresh() = 0;
  // Appends pending input (keys, mouse, window close as Escape).
  virtual void poll(std::vector<InputEvent>& out) = 0;
  // Waits up to timeout for the window to have an event (input, or the window shown
  // again, resized, ...), then appends pending input as poll() does.
  virtual void wait(std::chrono::milliseconds timeout, std::vector<InputEvent>& out) = 0;
};

// nullptr when nothing names a display to open. Throws HostError with SDL's reason
// when the display named cannot be opened, or no window can be made on it.
std::unique_ptr<Window> open_window(const std::string& title);

// Whether a display can be opened (for the A000_DISPLAY default). When it can, the
// display stays open for the next open_window().
bool display_available();

}  // namespace pc
