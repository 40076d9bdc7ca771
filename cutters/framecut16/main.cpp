/*
 * Runs the sprite cutter through pc::run_program under the name framecut16.
 */
#include "cutters/framecut16/framecut16.h"
#include "program/program.h"

int main(int argc, char** argv) {
  return pc::run_program(argc, argv, "framecut16",
                         [&](std::span<char*>) { return framecut16::main(argc, argv); });
}
