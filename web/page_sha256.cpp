// SHA-256 in the web page: the page's script hashes with @noble/hashes (audited, no
// dependencies), as no C library of the desktop's is built for the browser.
#include <emscripten.h>

#include <cstdlib>

#include "host/screen_digest.h"

namespace pc {

namespace {

EM_JS(char*, page_sha256, (const uint8_t* bytes, size_t size), {
  const hex = Module.a000.sha256(HEAPU8.subarray(bytes, bytes + size));
  const p = _malloc(65);
  stringToUTF8(hex, p, 65);
  return p;
});

}  // namespace

std::string sha256_hex(std::span<const uint8_t> bytes) {
  char* hex = page_sha256(bytes.data(), bytes.size());
  std::string text(hex);
  std::free(hex);
  return text;
}

}  // namespace pc
