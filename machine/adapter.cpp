#include "machine/adapter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace pc {
namespace {

constexpr uint8_t rotate_right(uint8_t v, unsigned n) {
  n &= 7;
  return n ? uint8_t((v >> n) | (v << (8 - n))) : v;
}

// The 64 colours of the EGA: bits 0-2 blue, green, red at two thirds, bits 3-5 the
// same at one third.
constexpr std::array<uint8_t, 3> ega_colour(int i) {
  auto level = [i](int hi, int lo) { return uint8_t((i >> hi & 1) * 42 + (i >> lo & 1) * 21); };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

void load_ega_dac(std::array<uint8_t, 768>& dac) {
  for (int i = 0; i < 64; ++i) {
    auto c = ega_colour(i);
    std::copy(c.begin(), c.end(), dac.begin() + i * 3);
  }
}

// Mode 13h colours after the mode set: the 16 standard colours, a grey ramp, then
// 24 hues at three intensities and three saturations, and black.
void load_vga_dac(std::array<uint8_t, 768>& dac) {
  dac.fill(0);
  for (int i = 0; i < 16; ++i) {
    auto c = ega_colour(attr::kEgaPalette[size_t(i)]);
    std::copy(c.begin(), c.end(), dac.begin() + i * 3);
  }
  constexpr std::array<uint8_t, 16> grey{0,  5,  8,  11, 14, 17, 20, 24,
                                         28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) std::fill_n(dac.begin() + (16 + i) * 3, 3, grey[size_t(i)]);
  int n = 32;
  for (int hi : {63, 28, 16}) {
    for (int sat = 0; sat < 3; ++sat) {
      const int lo = hi * sat * 2 / 7;  // 0, 2/7 and 4/7 of the intensity
      for (int h = 0; h < 24; ++h) {
        // Around the wheel: the rising and falling primaries in four steps per sixth.
        auto ramp = [&](int phase) {
          const int p = ((h - phase) % 24 + 24) % 24;
          if (p < 4) return lo + (hi - lo) * p / 4;
          if (p < 12) return hi;
          if (p < 16) return hi - (hi - lo) * (p - 12) / 4;
          return lo;
        };
        uint8_t* e = dac.data() + n * 3;
        e[0] = uint8_t(ramp(20));
        e[1] = uint8_t(ramp(4));
        e[2] = uint8_t(ramp(12));
        ++n;
      }
    }
  }
}

// Byte i of n from src + i * src_step to dst + i * dst_step: one plane of a run of
// planar addresses (a step of 4) to or from a run of bytes, four at a time.
template <size_t src_step, size_t dst_step>
void copy_bytes(const uint8_t* src, uint8_t* dst, uint32_t n) {
  for (uint32_t quads = n / 4; quads; --quads, src += 4 * src_step, dst += 4 * dst_step) {
    dst[0] = src[0];
    dst[dst_step] = src[src_step];
    dst[2 * dst_step] = src[2 * src_step];
    dst[3 * dst_step] = src[3 * src_step];
  }
  for (uint32_t rest = n % 4; rest; --rest, src += src_step, dst += dst_step) *dst = *src;
}

// Byte i of in into plane `plane` of word[i], the other planes of each word kept.
void put_plane(const uint8_t* in, uint32_t* word, unsigned plane, uint32_t n) {
  const unsigned shift = 8 * plane;
  const uint32_t keep = ~(0xFFu << shift);
  for (uint32_t i = 0; i < n; ++i) word[i] = (word[i] & keep) | uint32_t(in[i]) << shift;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight words' plane byte (by bits up) into out, and eight bytes into one plane of
// eight words (kept: the other planes).
__attribute__((target("avx2"), always_inline)) inline void take_eight_avx2(const uint32_t* word,
                                                                           uint8_t* out,
                                                                           __m128i by) {
  // The low byte of each word to the low four bytes of its half, then both halves'
  // four bytes side by side.
  const __m256i low_bytes =
      _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i halves = _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1);
  const __m256i w =
      _mm256_srl_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(word)), by);
  const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(w, low_bytes), halves);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
}

// Eight words with eight bytes of in in one plane, the others kept.
__attribute__((target("avx2"), always_inline)) inline __m256i put_eight_avx2(const uint8_t* in,
                                                                             __m256i words,
                                                                             __m256i kept,
                                                                             __m128i by) {
  const __m256i bytes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)));
  return _mm256_or_si256(_mm256_and_si256(words, kept), _mm256_sll_epi32(bytes, by));
}

// Plane byte (shift / 8) of each of n words into out, and byte i of in into plane
// `plane` of word[i], eight addresses at a time on a host with AVX2: over rows of
// eight or more addresses, rows apart by step words in planar memory and out_step
// (in_step) bytes in memory, the last eight of a row taken again where its length is
// no multiple of eight (a store into one plane gives the same word twice over).
__attribute__((target("avx2"))) void take_plane_rows_avx2(const uint32_t* word, uint32_t step,
                                                          uint8_t* out, uint32_t out_step,
                                                          unsigned shift, uint32_t n,
                                                          uint32_t rows) {
  const __m128i by = _mm_cvtsi32_si128(int(shift));
  for (; rows; --rows, word += step, out += out_step) {
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) take_eight_avx2(word + i, out + i, by);
    if (i != n) take_eight_avx2(word + n - 8, out + n - 8, by);
  }
}

__attribute__((target("avx2"))) void put_plane_rows_avx2(const uint8_t* in, uint32_t in_step,
                                                         uint32_t* word, uint32_t step,
                                                         unsigned plane, uint32_t n,
                                                         uint32_t rows) {
  const __m256i kept = _mm256_set1_epi32(int(~(0xFFu << 8 * plane)));
  const __m128i by = _mm_cvtsi32_si128(int(8 * plane));
  for (; rows; --rows, in += in_step, word += step) {
    // The last eight are read before the row's first store: read after it, they would
    // wait for the store that overlaps them to land.
    auto* const tail = reinterpret_cast<__m256i*>(word + n - 8);
    const __m256i last = put_eight_avx2(in + n - 8, _mm256_loadu_si256(tail), kept, by);
    for (uint32_t i = 0; i + 8 <= n; i += 8) {
      auto* const at = reinterpret_cast<__m256i*>(word + i);
      _mm256_storeu_si256(at, put_eight_avx2(in + i, _mm256_loadu_si256(at), kept, by));
    }
    if (n % 8 != 0) _mm256_storeu_si256(tail, last);
  }
}

// word[i] = (word[i] & keep) | value for n words, eight at a time; the last few under
// a lane mask.
__attribute__((target("avx2"))) void fill_words_avx2(uint32_t* word, uint32_t keep, uint32_t value,
                                                     uint32_t n) {
  const __m256i kept = _mm256_set1_epi32(int(keep)), v = _mm256_set1_epi32(int(value));
  uint32_t i = 0;
  if (keep == 0) {
    for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(word + i), v);
  } else {
    for (; i + 8 <= n; i += 8) {
      auto* at = reinterpret_cast<__m256i*>(word + i);
      _mm256_storeu_si256(at, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(at), kept), v));
    }
  }
  if (i == n) return;
  const __m256i lanes =
      _mm256_cmpgt_epi32(_mm256_set1_epi32(int(n - i)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  auto* at = reinterpret_cast<int*>(word + i);
  const __m256i w = _mm256_maskload_epi32(at, lanes);
  _mm256_maskstore_epi32(at, lanes, _mm256_or_si256(_mm256_and_si256(w, kept), v));
}

const bool kHostHasAvx2 = [] {
  __builtin_cpu_init();  // this runs among the constructors, perhaps before libgcc's
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// One plane's run of stores, the widest way the host has.
void store_plane(const uint8_t* in, uint32_t* word, unsigned plane, uint32_t n) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (kHostHasAvx2 && n >= 8) return put_plane_rows_avx2(in, 0, word, 0, plane, n, 1);
#endif
  put_plane(in, word, plane, n);
}

}  // namespace

uint32_t planar_write_value(const GraphicsController& gc, uint32_t latches, uint8_t cpu_byte) {
  const uint8_t write_mode = gc.reg[gc::kMode] & gc::kWriteModeMask;
  if (write_mode == 1) return latches;
  const uint8_t rotated = rotate_right(cpu_byte, gc.reg[gc::kDataRotate] & 7);
  uint32_t bit_mask = gc.reg[gc::kBitMask] * 0x01010101u;
  uint32_t source;
  switch (write_mode) {
    case 0: {
      const uint32_t from_set_reset = plane_mask32(gc.reg[gc::kEnableSetReset]);
      source = (rotated * 0x01010101u & ~from_set_reset) |
               (plane_mask32(gc.reg[gc::kSetReset]) & from_set_reset);
      break;
    }
    case 2:
      source = plane_mask32(cpu_byte);
      break;
    default:  // 3
      bit_mask &= rotated * 0x01010101u;
      source = plane_mask32(gc.reg[gc::kSetReset]);
      break;
  }
  switch ((gc.reg[gc::kDataRotate] >> 3) & 3) {
    case 1:
      source &= latches;
      break;
    case 2:
      source |= latches;
      break;
    case 3:
      source ^= latches;
      break;
    default:
      break;
  }
  return (source & bit_mask) | (latches & ~bit_mask);
}

namespace {

// What a mode set programs, mode by mode. The attribute palette is the EGA's colours
// in the 16-colour modes and the identity in mode 13h; so is the DAC's first block.
struct ModeRegisters {
  VideoMode mode;
  std::array<uint8_t, seq::kCount> seq;
  std::array<uint8_t, gc::kCount> gc;
  uint8_t mode_control;  // attribute mode control
  bool vga_colours;      // the identity palette and the 256 colours of mode 13h
};
constexpr std::array<ModeRegisters, 3> kModeRegisters{{
    {VideoMode::Text,
     {0x03, 0x01, 0x0F, 0x00, 0x06},
     {0, 0, 0, 0, 0, 0x00, 0x05, 0x0F, 0xFF},
     0x0C,
     false},
    {VideoMode::Ega,
     {0x03, 0x01, 0x0F, 0x00, 0x06},
     {0, 0, 0, 0, 0, 0x00, 0x05, 0x0F, 0xFF},
     0x01,
     false},
    {VideoMode::Vga,
     {0x03, 0x01, 0x0F, 0x00, 0x0E},
     {0, 0, 0, 0, 0, 0x40, 0x05, 0x0F, 0xFF},
     0x41,
     true},
}};

const ModeRegisters& registers_of(VideoMode m) {
  for (const ModeRegisters& r : kModeRegisters)
    if (r.mode == m) return r;
  return kModeRegisters[0];
}

}  // namespace

void Adapter::reset() {
  const Clock* const kept = clock;
  ZeroedArray<uint32_t, 65536> kept_planes = std::move(planes);
  kept_planes.clear();
  std::destroy_at(this);
  std::construct_at(this);
  planes = std::move(kept_planes);
  clock = kept;
}

void Adapter::set_mode(VideoMode m, bool clear) {
  const ModeRegisters& regs = registers_of(m);
  mode = m;
  if (clear) planes.clear();
  latches = 0;
  seq = regs.seq;
  gc.reg = regs.gc;
  crtc.fill(0);
  attr.fill(0);
  if (regs.vga_colours)
    for (uint8_t i = 0; i < attr::kPaletteCount; ++i) attr[i] = i;
  else
    std::copy(attr::kEgaPalette.begin(), attr::kEgaPalette.end(), attr.begin());
  attr[attr::kModeControl] = regs.mode_control;
  attr[attr::kPlaneEnable] = 0x0F;
  derive_access();
  attr_flip = false;
  dac_mask = 0xFF;
  dac_write_index = dac_write_sub = dac_read_index = dac_read_sub = 0;
  if (regs.vga_colours)
    load_vga_dac(dac);
  else
    load_ega_dac(dac);
}

uint8_t Adapter::read_port(uint16_t port) {
  switch (port) {
    case port::kAttrDataRead:
      return attr_index < attr.size() ? attr[attr_index] : 0;
    case port::kSeqIndex:
      return seq_index;
    case port::kSeqData:
      return seq_index < seq.size() ? seq[seq_index] : 0;
    case port::kDacPixelMask:
      return dac_mask;
    case port::kDacWriteIndex:
      return dac_write_index;
    case port::kDacData: {
      const uint8_t v = dac[dac_read_index * 3 + dac_read_sub];
      if (++dac_read_sub == 3) {
        dac_read_sub = 0;
        ++dac_read_index;
      }
      return v;
    }
    case port::kMiscOutputRead:
      return 0x63;
    case port::kGcIndex:
      return gc_index;
    case port::kGcData:
      return gc_index < gc.reg.size() ? gc.reg[gc_index] : 0;
    case port::kCrtcIndex:
      return crtc_index;
    case port::kCrtcData:
      return crtc_index < crtc.size() ? crtc[crtc_index] : 0;
    case port::kInputStatus1: {
      attr_flip = false;
      ++status_reads;
      const bool retrace = clock && clock->in_retrace();
      // Bit 0: display disabled (retrace or a horizontal blank), bit 3: vertical retrace.
      const bool hblank = clock && clock->now_ns % 31'778 > 25'400;
      return uint8_t((retrace ? kStatusVerticalRetrace : 0) |
                     (retrace || hblank ? kStatusDisplayDisabled : 0));
    }
    default:
      return 0xFF;
  }
}

void Adapter::write_other_port(uint16_t port, uint8_t value) {
  switch (port) {
    case port::kAttrAddressData:
      if (!attr_flip) {
        attr_index = value & attr::kIndexMask;
      } else if (attr_index < attr.size()) {
        attr[attr_index] = value;
      }
      attr_flip = !attr_flip;
      break;
    case port::kSeqIndex:
      seq_index = value & 7;
      break;
    case port::kSeqData:
      if (seq_index < seq.size() && seq[seq_index] != value) {
        seq[seq_index] = value;
        derive_access();
      }
      break;
    case port::kDacPixelMask:
      dac_mask = value;
      break;
    case port::kDacReadIndex:
      dac_read_index = value;
      dac_read_sub = 0;
      break;
    case port::kDacWriteIndex:
      dac_write_index = value;
      dac_write_sub = 0;
      break;
    case port::kDacData:
      write_dac_data(&value, 1);
      break;
    case port::kGcIndex:
      gc_index = value & 0x0F;
      break;
    case port::kGcData:
      // What a store and a read do follows from the registers alone: a value the
      // register holds already changes nothing.
      if (gc_index < gc.reg.size() && gc.reg[gc_index] != value) {
        gc.reg[gc_index] = value;
        derive_access();
      }
      break;
    case port::kCrtcIndex:
      crtc_index = value & 0x1F;
      break;
    case port::kCrtcData:
      if (crtc_index < crtc.size()) crtc[crtc_index] = value;
      break;
    default:
      break;
  }
}

void Adapter::write_dac_data(const uint8_t* values, uint32_t n) {
  for (uint32_t i = 0; i < n;) {
    if (dac_write_sub == 0 && n - i >= 3) {
      // Whole colours up to the end of the table (the index wraps to 0 after 255).
      const uint32_t colours = std::min<uint32_t>((n - i) / 3, 256u - dac_write_index);
      uint8_t* to = &dac[dac_write_index * 3u];
      uint32_t k = 0;
      for (; k + 8 <= colours * 3; k += 8) {  // eight at a time, each to 6 bits
        uint64_t eight;
        std::memcpy(&eight, values + i + k, 8);
        eight &= 0x3F3F3F3F3F3F3F3Full;
        std::memcpy(to + k, &eight, 8);
      }
      for (; k < colours * 3; ++k) to[k] = values[i + k] & 0x3F;
      i += colours * 3;
      dac_write_index = uint8_t(dac_write_index + colours);  // wraps at 256
      continue;
    }
    dac[dac_write_index * 3 + dac_write_sub] = values[i++] & 0x3F;
    if (++dac_write_sub == 3) {
      dac_write_sub = 0;
      ++dac_write_index;
    }
  }
}

void Adapter::derive_access() {
  PlanarAccess& a = access_;
  a.map_mask = kPlaneMasks[seq[seq::kMapMask] & 0x0F];
  a.bit_mask = gc.reg[gc::kBitMask] * 0x01010101u;
  const uint32_t from_set_reset = kPlaneMasks[gc.reg[gc::kEnableSetReset] & 0x0F];
  a.cpu_planes = ~from_set_reset;
  a.set_reset = kPlaneMasks[gc.reg[gc::kSetReset] & 0x0F] & from_set_reset;
  a.rotate = gc.reg[gc::kDataRotate] & 7;
  const uint8_t write_mode = gc.reg[gc::kMode] & gc::kWriteModeMask;
  if (write_mode == 1)
    a.store = Store::Latches;
  else if (write_mode == 0 && (gc.reg[gc::kDataRotate] & 0x18) == gc::kFuncReplace)
    a.store = Store::Replace;
  else
    a.store = Store::General;
  a.read_shift = uint8_t(8 * (gc.reg[gc::kReadMapSelect] & 3));
  a.read_compare = gc.reg[gc::kMode] & gc::kReadMode1;
  a.compare = kPlaneMasks[gc.reg[gc::kColorCompare] & 0x0F];
  a.care = kPlaneMasks[gc.reg[gc::kColorDontCare] & 0x0F];
}

void Adapter::load_planar_run(uint16_t off, uint8_t* out, uint32_t n) {
  if (n == 0) return;
  const uint32_t* word = &planes[off];
  if (access_.read_compare) {
    for (uint32_t i = 0; i < n; ++i) out[i] = read_planar(uint16_t(off + i));
    return;
  }
#if defined(__x86_64__) && defined(__GNUC__)
  if (kHostHasAvx2 && n >= 8)
    take_plane_rows_avx2(word, 0, out, 0, access_.read_shift, n, 1);
  else
#endif
    copy_bytes<4, 1>(bytes() + size_t(off) * 4 + access_.read_shift / 8, out, n);
  latches = word[n - 1];
}

void Adapter::load_planar_rows(uint16_t off, uint16_t step, uint8_t* out, uint32_t out_step,
                               uint32_t n, uint32_t rows) {
  if (n == 0 || rows == 0) return;
#if defined(__x86_64__) && defined(__GNUC__)
  if (kHostHasAvx2 && n >= 8 && !access_.read_compare) {
    take_plane_rows_avx2(&planes[off], step, out, out_step, access_.read_shift, n, rows);
    latches = planes[off + (rows - 1) * uint32_t(step) + n - 1];
    return;
  }
#endif
  for (uint32_t r = 0; r < rows; ++r)
    load_planar_run(uint16_t(off + r * step), out + r * out_step, n);
}

void Adapter::store_planar_rows(uint16_t off, uint16_t step, const uint8_t* in, uint32_t in_step,
                                uint32_t n, uint32_t rows) {
  if (n == 0 || rows == 0) return;
#if defined(__x86_64__) && defined(__GNUC__)
  if (const int plane = lone_plane_at_rest(); kHostHasAvx2 && n >= 8 && plane >= 0) {
    put_plane_rows_avx2(in, in_step, &planes[off], step, unsigned(plane), n, rows);
    return;
  }
#endif
  for (uint32_t r = 0; r < rows; ++r)
    store_planar_run(uint16_t(off + r * step), in + r * in_step, n);
}

void Adapter::store_planar_run(uint16_t off, const uint8_t* in, uint32_t n) {
  uint32_t* word = &planes[off];
  const uint32_t mask = access_.map_mask;
  if (stores_at_rest()) {
    // With one plane enabled, a byte every four.
    if (const int plane = lone_plane_at_rest(); plane >= 0) {
      store_plane(in, word, unsigned(plane), n);
      return;
    }
    for (uint32_t i = 0; i < n; ++i) word[i] = (word[i] & ~mask) | (in[i] * 0x01010101u & mask);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) word[i] = (word[i] & ~mask) | (planar_value(in[i]) & mask);
}

void Adapter::fill_planar_run(uint16_t off, uint8_t v, uint32_t n) {
  uint32_t* word = &planes[off];
  const uint32_t mask = access_.map_mask, value = planar_value(v) & mask;
#if defined(__x86_64__) && defined(__GNUC__)
  if (kHostHasAvx2) return fill_words_avx2(word, ~mask, value, n);
#endif
  if (mask == ~0u) {
    // Four addresses at a time.
    const uint32_t quad[4] = {value, value, value, value};
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) std::memcpy(word + i, quad, sizeof quad);
    for (; i < n; ++i) word[i] = value;
    return;
  }
  for (uint32_t i = 0; i < n; ++i) word[i] = (word[i] & ~mask) | value;
}

uint8_t Adapter::planar_pixel(uint16_t start, int x, int y) const {
  const uint32_t w = planes[uint16_t(start + y * 80 + x / 8)];
  const int bit = 7 - x % 8;
  return uint8_t((w >> bit & 1) | (w >> (bit + 8 - 1) & 2) | (w >> (bit + 16 - 2) & 4) |
                 (w >> (bit + 24 - 3) & 8));
}

void Adapter::shown_state(std::vector<uint8_t>& out) const {
  out.assign(1, uint8_t(mode));
  if (mode == VideoMode::Text) return;
  out.insert(out.end(), dac.begin(), dac.end());
  if (mode == VideoMode::Vga) {
    out.insert(out.end(), bytes(), bytes() + 64000);
    return;
  }
  out.insert(out.end(), attr.begin(), attr.end());
  // The 350 rows of 80 addresses from the display start, which wraps at 64 K.
  const uint16_t start = display_start();
  const size_t first = std::min<size_t>(28000, 65536 - start);
  const auto* words = reinterpret_cast<const uint8_t*>(planes.data());
  out.insert(out.end(), words + size_t(start) * 4, words + (size_t(start) + first) * 4);
  out.insert(out.end(), words, words + (28000 - first) * 4);
}

ScreenSize Adapter::screen_size() const {
  switch (mode) {
    case VideoMode::Vga:
      return {320, 200};
    case VideoMode::Text:
      return {640, 400};
    case VideoMode::Ega:
      break;
  }
  return {640, 350};
}

void Adapter::shown_screen(ShownScreen& out) const {
  out.palette.fill({});
  const ScreenSize size = screen_size();
  out.width = size.width;
  out.height = size.height;
  if (mode == VideoMode::Vga) {
    out.colours = 256;
    out.pixels.assign(bytes(), bytes() + 64000);
    for (int i = 0; i < 256; ++i)
      out.palette[size_t(i)] = {widen_dac(dac[i * 3]), widen_dac(dac[i * 3 + 1]),
                                widen_dac(dac[i * 3 + 2])};
    return;
  }
  out.colours = 16;
  if (mode == VideoMode::Text) {
    out.pixels.assign(640 * 400, 0);
    return;
  }
  out.pixels.resize(640 * 350);
  const uint16_t start = display_start();
  const uint32_t enabled = plane_mask32(attr[attr::kPlaneEnable]);
  uint8_t* dst = out.pixels.data();
  for (int y = 0; y < 350; ++y) {
    for (int bx = 0; bx < 80; ++bx) {
      const uint32_t w = planes[uint16_t(start + y * 80 + bx)] & enabled;
      for (int bit = 7; bit >= 0; --bit)
        *dst++ = uint8_t((w >> bit & 1) | (w >> (bit + 7) & 2) | (w >> (bit + 14) & 4) |
                         (w >> (bit + 21) & 8));
    }
  }
  for (int i = 0; i < 16; ++i) {
    const int e = (attr[size_t(i)] & 0x3F) | ((attr[attr::kColorSelect] & 0x0C) << 4);
    out.palette[size_t(i)] = {widen_dac(dac[e * 3]), widen_dac(dac[e * 3 + 1]),
                              widen_dac(dac[e * 3 + 2])};
  }
}

}  // namespace pc
