// The digest a script's `expect` line checks: SHA-256, in lowercase hex, of the shown
// screen's colour numbers (row after row, one byte each, as a snapshot holds them)
// followed by its palette as 8-bit RGB triples (`colours` entries: 16, or 256 for
// mode 13h), the colours widened from the DAC's 6 bits as a snapshot's are.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "machine/screen.h"

namespace pc {

std::string screen_digest(const ShownScreen& screen);

// SHA-256 of bytes in lowercase hex. Each build brings its own: Debian's nettle on
// the desktop (sha256_nettle.cpp), the page's audited JavaScript hash in the browser
// (web/page_sha256.cpp).
std::string sha256_hex(std::span<const uint8_t> bytes);

// Whether text is a digest as screen_digest writes it: 64 hex digits.
bool is_digest(std::string_view text);

}  // namespace pc
