#include "platform/program.h"
#include "tools/framecut16/framecut16.h"

int main(int argc, char** argv) {
  return pc::run_program(argc, argv, "framecut16",
                         [&](std::span<char*>) { return framecut16::main(argc, argv); });
}
