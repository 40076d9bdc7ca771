// egademo: the EGA package's demonstration. No command line; it reads NEW.PCX,
// TIMBER1.PCX, PRILIP.SPR and the graphics driver file EGAVGA.BGI from the current
// directory.
#include "ega/egademo/egademo.h"
#include "program/program.h"

int main(int argc, char** argv) {
  return pc::run_program(argc, argv, "egademo", [](std::span<char*>) { return egademo::Main(); });
}
