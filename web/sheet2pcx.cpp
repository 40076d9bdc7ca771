// sheet2pcx [--for PROGRAM] picture SHEET.PCX: the page's step from a dropped sheet
// (a PNG or a PCX) to the PCX picture the cutter whose button was pressed reads, by
// pcxconv's own conversion, saying what pcxconv says. Exit codes as pcxconv's: 0 done,
// 1 refused, 2 usage.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/pcxconv/convert.h"

int main(int argc, char** argv) {
  pcxconv::Options options;
  int first = 1;
  if (argc == 5 && std::strcmp(argv[1], "--for") == 0) {
    const std::optional<pcxconv::Program> program = pcxconv::program_named(argv[2]);
    if (!program) {
      std::fprintf(stderr, "sheet2pcx: --for %s: not a program it converts for\n", argv[2]);
      return 2;
    }
    options.program = *program;
    first = 3;
  }
  if (argc - first != 2) {
    std::fputs("usage: sheet2pcx [--for PROGRAM] sheet.png SHEET.PCX\n", stderr);
    return 2;
  }
  try {
    const pcxconv::Report report = pcxconv::convert(argv[first], argv[first + 1], options);
    for (const std::string& line : report.warnings)
      std::fprintf(stderr, "pcxconv: warning: %s\n", line.c_str());
    std::fflush(stderr);
    for (const std::string& line : report.said) std::printf("%s\n", line.c_str());
  } catch (const pcxfile::FormatError& e) {
    std::fprintf(stderr, "pcxconv: %s\n", e.what());
    return 1;
  }
  return 0;
}
