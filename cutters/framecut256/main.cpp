// framecut256 picture sprite-name
#include "platform/program.h"
#include "tools/framecut256/framecut256.h"

int main(int argc, char** argv) {
  return pc::run_program(argc, argv, "framecut256", framecut256::Main);
}
