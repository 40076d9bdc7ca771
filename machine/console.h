// The console of the run-time library: text attribute, direct-video switch, the
// second half of an extended key that ReadKey hands out on the next call, and the
// program's standard output, buffered (in code page 866, or turned into UTF-8 for
// the terminal) or captured in a string.
//
// Leaves out: input from standard input (keys come from the BIOS keyboard) and
// redirection. Drawing text in a graphics mode is the video BIOS's (crt.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/settings.h"

namespace pc {

struct Console {
  explicit Console(ConsoleKind kind) : kind_(kind) {}
  // The attribute, switch and pending key as the run-time library starts them; output
  // not yet written is dropped and the captured output emptied (capturing stays on).
  void reset();

  uint8_t text_attr = 0x07;
  bool direct_video = true;
  std::optional<uint8_t> pending_scan;

  // Standard output: kept in a string once capture() was called.
  void capture() { capture_ = true; }
  const std::string& output() const { return captured_; }
  void write(std::string_view cp866_text);
  void flush();

 private:
  ConsoleKind kind_;
  bool capture_ = false;
  std::string captured_;
  std::string buffer_;
};

}  // namespace pc
