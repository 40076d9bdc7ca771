// Writes the graphics driver file EGAVGA.BGI: bgi_mkdriver <output path>.
#include <cstdio>
#include <fstream>

#include "bgi/driver_file.h"

// Encodes the driver in memory, then writes it whole; exits with 2 on a wrong argument count, 1 on
// failed output.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bgi_mkdriver <output path>\n");
    return 2;
  }
  const std::vector<uint8_t> bytes = bgi::encode_driver_file(bgi::ega_vga_driver());
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closing flushes the buffer, so the one test below catches a failed open, write or flush.
  out.close();
  if (!out) {
    std::fprintf(stderr, "bgi_mkdriver: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
