#include "machine/console.h"

#include <unistd.h>

#include "machine/cp866.h"

namespace pc {

void Console::reset() {
  text_attr = 0x07;
  direct_video = true;
  pending_scan.reset();
  captured_.clear();
  buffer_.clear();
}

void Console::write(std::string_view text) {
  if (capture_) {
    captured_ += text;
    return;
  }
  if (kind_ == ConsoleKind::Utf8)
    buffer_ += cp866_to_utf8(text);
  else
    buffer_ += text;
  if (buffer_.size() > 4096) flush();
}

void Console::flush() {
  const char* p = buffer_.data();
  size_t left = buffer_.size();
  while (left) {
    const ssize_t n = ::write(1, p, left);
    if (n <= 0) break;
    p += n;
    left -= size_t(n);
  }
  buffer_.clear();
}

}  // namespace pc
