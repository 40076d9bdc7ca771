#include "machine/check.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "machine/dos.h"

namespace pc {

void caller_error(const char* format, ...) {
  std::fputs("a000: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  cut_files_being_written();  // no file is left with old bytes after the new ones
  std::abort();
}

}  // namespace pc
