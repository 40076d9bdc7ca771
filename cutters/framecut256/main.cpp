// framecut256 picture sprite-name
#include "cutters/framecut256/framecut256.h"
#include "program/program.h"

int main(int argc, char** argv) {
  // Main is passed uncalled, so run_program decides when it runs and with which arguments.
  return pc::run_program(argc, argv, "framecut256", framecut256::Main);
}
