#include "program/run_main.h"

#include <cstdio>
#include <exception>

#include "machine/host_interface.h"

namespace pc {

int run_main(Machine& m, int argc, char** argv,
             const std::function<int(std::span<char*> args)>& main) {
  int code = 0;
  try {
    code = main(std::span<char*>(argv + 1, argc > 1 ? size_t(argc - 1) : 0));
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (const HostError& e) {
    m.flush_stdout();
    std::fprintf(stderr, "%s\n", e.what());
    code = 2;
  }
  try {
    m.shut_down();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    if (code == 0) code = 2;
  } catch (const ProgramExit&) {
  }
  return code;
}

}  // namespace pc
