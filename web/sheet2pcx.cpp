// sheet2pcx sheet.png SHEET.PCX: the page's step from a dropped PNG sheet to the PCX
// picture the cutters read, by the rules of pcxconv (up to 16 colours give a
// 16-colour PCX, more a 256-colour one). Exit codes: 0 done, 1 refused, 2 usage.
#include <cstdio>

#include "tools/pcxconv/convert.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: sheet2pcx sheet.png SHEET.PCX\n", stderr);
    return 2;
  }
  try {
    pcxconv::convert(argv[1], argv[2], pcxconv::Colours::Auto);
  } catch (const pcxfile::FormatError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
