// vgademo: the VGA package's demonstration. No command line; it reads MADGAM.PCX,
// ILOVEU.PCX and MOUSE256.SPR from the current directory.
#include "program/program.h"
#include "vga/vgademo/vgademo.h"

int main(int argc, char** argv) {
  return pc::run_program(argc, argv, "vgademo", [](std::span<char*>) { return vgademo::Main(); });
}
