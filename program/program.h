// The entry wrapper of every program: reads the settings, builds the machine and
// its host (window or headless, script, recording), runs the program, and on any
// end (normal, a fatal path, a run-time error, Ctrl+C) leaves graphics, stops the
// mouse driver's calls, flushes the console and closes the host.
#pragma once

#include <functional>
#include <span>
#include <string_view>

namespace pc {

// Runs main with the program's arguments (argv[1..]) and returns the exit code.
// A bad setting or script: one line on standard error and exit code 2.
int run_program(int argc, char** argv, std::string_view title,
                const std::function<int(std::span<char*> args)>& main);

}  // namespace pc
