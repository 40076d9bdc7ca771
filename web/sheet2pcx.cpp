// sheet2pcx sheet.png SHEET.PCX: the page's step from a dropped PNG sheet to the PCX
// picture the cutters read, by the rules of pcxconv (a picture whose pixels use no
// index above 15 gives a 16-colour PCX, any other a 256-colour one), saying what
// pcxconv says. Exit codes: 0 done, 1 refused, 2 usage.
#include <cstdio>
#include <string>

#include "tools/pcxconv/convert.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: sheet2pcx sheet.png SHEET.PCX\n", stderr);
    return 2;
  }
  try {
    const pcxconv::Report report = pcxconv::convert(argv[1], argv[2], pcxconv::Options{});
    for (const std::string& line : report.said) std::printf("%s\n", line.c_str());
    for (const std::string& line : report.warnings)
      std::fprintf(stderr, "warning: %s\n", line.c_str());
  } catch (const pcxfile::FormatError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
