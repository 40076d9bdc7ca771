// Little-endian words in byte buffers: the byte order of every file format here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pcxfile {

// The caller has checked that two bytes are there; these never look past `at + 1`.
inline uint16_t le16(std::span<const uint8_t> bytes, size_t at) {
  return uint16_t(bytes[at] | bytes[at + 1] << 8);
}
inline uint16_t le16(const uint8_t (&word)[2]) {
  return uint16_t(word[0] | word[1] << 8);
}

inline void put_le16(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

}  // namespace pcxfile
