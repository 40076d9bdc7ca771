// The always-on check of a caller's error: a wrong block number, a step out of order,
// a buffer released out of turn, the machine reached with none current. Such a fault
// is the calling program's, not its user's: the check says what the caller did wrong
// on one line of standard error and stops the process, in every build.
#pragma once

namespace pc {

// Prints "a000: " and the printf-style message on one line, then aborts.
[[noreturn, gnu::cold, gnu::format(printf, 1, 2)]] void caller_error(const char* format, ...);

// caller_error(what) unless ok; with arguments, what is a printf-style format.
[[gnu::always_inline]] inline void check(bool ok, const char* what) {
  if (!ok) [[unlikely]]
    caller_error("%s", what);
}
template <class Arg, class... Args>
[[gnu::always_inline]] inline void check(bool ok, const char* format, Arg arg, Args... args) {
  if (!ok) [[unlikely]]
    caller_error(format, arg, args...);
}

}  // namespace pc
