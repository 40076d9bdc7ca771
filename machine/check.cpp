#include "machine/check.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace pc {

void caller_error(const char* format, ...) {
  std::fputs("a000: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::abort();
}

}  // namespace pc
