// mkpictures DIR: draws the demonstration pictures and the sprite sheets and writes
// them as PCX files into DIR. Exit code 0, or 1 with a one-line message.
#include <cstdio>

#include "assets/pictures.h"
#include "tools/pcxfile/pcx.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkpictures DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  try {
    for (const pictures::Output& out : pictures::outputs()) {
      const pcxfile::IndexedImage image = out.draw();
      pcxfile::write_pcx(dir + "/" + out.name, image, pcxfile::pcx_kind_for(image));
    }
  } catch (const pcxfile::FormatError& e) {
    std::fprintf(stderr, "mkpictures: %s\n", e.what());
    return 1;
  }
  return 0;
}
