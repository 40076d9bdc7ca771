// SHA-256 on the desktop: Debian's nettle.
#include <nettle/sha2.h>

#include "host/screen_digest.h"

namespace pc {

// Writes each digest byte as two lower-case digits, high half first, so 0x3A becomes "3a" and the
// 32 bytes give 64 characters.
std::string sha256_hex(std::span<const uint8_t> bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), bytes.data());
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : digest) {
    text += hex[b >> 4];
    text += hex[b & 15];
  }
  return text;
}

}  // namespace pc
