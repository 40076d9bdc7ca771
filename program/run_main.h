// The part of every entry wrapper that is the same on every host: a program's main
// run on a machine that is current and has its host, and the end of the run.
#pragma once

#include <functional>
#include <span>

#include "machine/machine.h"

namespace pc {

// Runs main with argv[1..] and returns its exit code, or that of the program's end
// (pc::ProgramExit); a host that failed gives its line on standard error and code 2.
// On every path the machine is then shut down: graphics left, the mouse driver's
// calls stopped, the console flushed, the host told that the run ended.
int run_main(Machine& m, int argc, char** argv,
             const std::function<int(std::span<char*> args)>& main);

}  // namespace pc
