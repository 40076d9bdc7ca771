// Pcx256: the decoder of 256-colour PCX pictures, built with the screen unit of the
// program that uses it. It decodes the run-length data straight into that unit's
// target memory from a 10000-byte heap buffer, and reads the 768-byte palette at the
// end of the file into the unit's ScreenPalette.
//
// The decoder exists in two variants, chosen when it is compiled by the unit's
// `variant`:
//   Demo    colour 0 is written like any other; file errors end the decoding quietly.
//   Cutter  colour 0 pixels are skipped (the target keeps them); the first failing
//           open, read, seek or close ends the program with its run-time error line
//           and the DOS error code; LoadPalette256 ends by loading the DAC.
//
// The header is not trusted: rows, columns and plane lines that fall outside the
// target (its width, its height, its Width x Height bytes of memory) are not
// written, a header whose NPlanes, BytesPerLine or VRes is 0 decodes nothing, a file
// that ends with a run's count byte stops there, and a file too short to hold a
// palette leaves ScreenPalette as it was.
//
// A unit provides:
//   static constexpr Pcx256Variant variant;
//   static pc::FarPtr TargetBase();  static uint16_t TargetWidth();  static uint16_t
//   TargetHeight(); static Palette256& ScreenPalette(); static void SetDacBios256(const
//   Palette256&);  // called by the cutter variant
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "machine/api.h"
#include "vga/palette256.h"

namespace vga {

enum class Pcx256Variant { Demo, Cutter };

static_assert(std::endian::native == std::endian::little, "PCX words are read in place");

struct PcxHeader {
  uint8_t Manufacturer;
  uint8_t Version;
  uint8_t Encoding;
  uint8_t BitsPerPixel;
  uint16_t Window[4];
  uint16_t HRes;  // distance in bytes between the target addresses of two rows
  uint16_t VRes;  // rows to decode
  uint8_t EgaPalette[48];
  uint8_t Reserved;
  uint8_t NPlanes;        // plane lines per row
  uint16_t BytesPerLine;  // pixels per plane line
  uint16_t PaletteInfo;
  uint8_t Filler[58];
};
static_assert(sizeof(PcxHeader) == 128);
static_assert(offsetof(PcxHeader, HRes) == 12 && offsetof(PcxHeader, VRes) == 14);
static_assert(offsetof(PcxHeader, NPlanes) == 65 && offsetof(PcxHeader, BytesPerLine) == 66);

// The state of one decoding pass.
//
// The decoder runs over the bytes of each load as one run of plain memory,
// and builds each plane line in a host buffer that it writes to the target in one
// piece per stretch of written pixels. Memory reads and writes are not interrupt
// points, so the model sees the same work as byte-by-byte access: the reads of the
// load are charged in bulk, and everything decoded is in the target, before every
// file operation, where the mouse event routine may run.
template <class Unit>
class PcxReader {
 public:
  static constexpr bool kCutter = Unit::variant == Pcx256Variant::Cutter;

  uint16_t PcxFile = 0;
  PcxHeader Header{};
  pc::FarPtr Buffer;
  uint16_t BufferSize = 0;
  uint16_t BufferFill = 0;
  uint16_t BufferPos = 0;
  pc::FarPtr LineStart;
  uint16_t Column = 0;
  uint8_t Plane = 0;
  uint16_t Lines = 0;
  bool FileEnded = false;  // the file ended inside a code: nothing more to decode

  // Opens the picture, takes the buffer and reads the header. False when the file
  // did not open (the demo variant's only report of it).
  bool OpenPcx(std::string_view name) {
    const pc::DosResult open = pc::dos_open(name);
    if (!checked(open, "OpenPcx")) return false;
    PcxFile = uint16_t(open.value);
    BufferSize = 10000;
    Buffer = pc::getmem(BufferSize, "OpenPcx");
    // The header is read through the buffer, which is free until the first load.
    const pc::DosResult read = pc::dos_read(PcxFile, Buffer, sizeof(Header));
    BufferFill = checked(read, "OpenPcx") ? uint16_t(read.value) : 0;
    pc::machine().read_block(Buffer, reinterpret_cast<uint8_t*>(&Header), BufferFill);
    LineStart = Unit::TargetBase();
    Column = 0;
    Plane = 0;
    Lines = 0;
    clip_width_ = Unit::TargetWidth();
    clip_height_ = Unit::TargetHeight();
    clip_size_ = uint32_t(clip_width_) * clip_height_;
    row_offset_ = 0;
    line_.assign(std::max<size_t>(clip_width_, Header.BytesPerLine) + 8, 0);
    StartRow();
    return true;
  }

  // A header that can describe a picture: anything else would decode nothing but
  // line ends, or never reach its last row.
  bool HeaderUsable() const {
    return Header.NPlanes != 0 && Header.BytesPerLine != 0 && Header.VRes != 0;
  }

  // Reads the next load of the file into the buffer.
  void LoadBuffer() {
    const pc::DosResult read = pc::dos_read(PcxFile, Buffer, BufferSize);
    BufferFill = checked(read, "LoadPcx256") ? uint16_t(read.value) : 0;
    BufferPos = 0;
  }

  // Decodes the codes of the load: a pixel value below C0h, or a count byte C0h + n
  // followed by the value of a run of n pixels. Runs are cut at the end of each plane
  // line and go on at column 0 of the next. True when the pass is over: VRes rows
  // are complete, or the file ended inside a code.
  bool DecodeLoad() {
    const uint8_t* const in = LoadBytes();
    const uint32_t fill = BufferFill, per_line = Header.BytesPerLine;
    uint8_t* const line = line_.data();
    uint32_t pos = BufferPos, column = Column;
    while (pos < fill) {
      // Bytes below C0h are pixels of their own: a stretch of them is copied eight at
      // a time, up to the first code that is not one (or, in the cutter, that is a
      // pixel of colour 0, which is skipped).
      while (pos + 8 <= fill && column + 8 < per_line) {
        uint64_t eight;
        std::memcpy(&eight, in + pos, 8);
        uint64_t stop = eight & (eight << 1) & 0x8080808080808080ull;  // bits 7 and 6 set
        if (kCutter) stop |= (eight - 0x0101010101010101ull) & ~eight & 0x8080808080808080ull;
        // Eight bytes at once: line_ has room past the plane line's end, and the
        // bytes past the stretch are written over by the next codes.
        std::memcpy(line + column, &eight, 8);
        const uint32_t pixels = stop ? uint32_t(std::countr_zero(stop)) / 8 : 8;
        pos += pixels;
        column += pixels;
        if (stop) break;
      }
      if (pos == fill) break;
      // A short run inside the plane line.
      if (pos + 1 < fill && in[pos] >= 0xC0) {
        const uint8_t value = in[pos + 1];
        const uint32_t count = in[pos] - 0xC0u;
        if (column + count < per_line && !(kCutter && value == 0)) {
          if (count <= 8) {
            const uint64_t eight = value * 0x0101010101010101ull;
            std::memcpy(line + column, &eight, 8);
          } else {
            std::memset(line + column, value, count);
          }
          column += count;
          pos += 2;
          continue;
        }
      }
      // NextCode.
      const uint8_t b = in[pos++];
      uint8_t RunLeft = 1, Value = b;
      if (b >= 0xC0) {
        RunLeft = uint8_t(b - 0xC0);
        if (pos == fill) {
          // The count byte was the last of the load. A short load ended the file: the
          // run has no value. Otherwise the next load starts again at the count byte.
          Settle(pos, column);
          if (BufferFill < BufferSize) return FileEnded = true;
          if (!checked(pc::dos_seek(PcxFile, -1, 1), "NextCode")) return FileEnded = true;
          return false;
        }
        Value = in[pos++];
      }
      while (RunLeft > 0) {
        // SplitRun: the chunk that fits in the plane line.
        const bool LineEnd = RunLeft + column >= per_line;
        const uint8_t Chunk = LineEnd ? uint8_t(per_line - column) : RunLeft;
        RunLeft = uint8_t(RunLeft - Chunk);
        if (kCutter && Value == 0) {
          // Colour 0 keeps the target's pixels: the stretch written so far ends here.
          WritePending(column);
          pending_from_ = column + Chunk;
        } else {
          std::memset(line + column, Value, Chunk);
        }
        column += Chunk;
        if (LineEnd) {
          WritePending(column);
          EndLine();
          column = 0;
          if (Lines == Header.VRes) {
            Settle(pos, column);
            return true;
          }
        }
      }
    }
    Settle(pos, column);
    return false;
  }

  // All plane lines of a row go to the same target bytes; the last plane ends the row.
  void EndLine() {
    Column = 0;
    pending_from_ = 0;
    ++Plane;
    if (Plane == Header.NPlanes) {
      Plane = 0;
      ++Lines;
      LineStart += Header.HRes;
      row_offset_ += Header.HRes;
      StartRow();
    }
  }

  void ClosePcx() {
    checked(pc::dos_close(PcxFile), "ClosePcx");
    pc::freemem(Buffer, BufferSize);
  }

 private:
  // The demo variant goes on without the result; the cutter stops the program.
  static bool checked(const pc::DosResult& r, std::string_view place) {
    if (kCutter && !r.ok()) pc::run_time_error(r.error, place);
    return r.ok();
  }
  template <class>
  friend struct Pcx256;

  // The bytes of the load, where the heap keeps them: plain conventional memory.
  const uint8_t* LoadBytes() {
    const pc::Machine::LinearRun load = pc::linear_run(Buffer, BufferSize);
    pc::check(load.bytes, "Pcx256: the load buffer is not plain memory");  // a heap block always is
    read_ns_ = load.read_ns;
    return load.bytes;
  }

  // The columns of the current row that lie inside the target.
  void StartRow() {
    visible_ = Lines < clip_height_ && row_offset_ < clip_size_
                   ? uint16_t(std::min<uint32_t>(clip_width_, clip_size_ - row_offset_))
                   : 0;
  }

  // Writes the plane line's pixels decoded since the last write, up to `column`, as
  // far as they lie inside the target.
  void WritePending(uint32_t column) {
    const uint32_t end = std::min<uint32_t>(column, visible_);
    if (pending_from_ < end)
      pc::machine().write_block(LineStart + uint16_t(pending_from_), &line_[pending_from_],
                                end - pending_from_);
    pending_from_ = column;
  }

  // Before a file operation or the end of the pass: the reads of the load so far are
  // charged, one conventional-memory read a byte, and the plane line decoded so far
  // is in the target.
  void Settle(uint32_t pos, uint32_t column) {
    pc::charge(uint64_t(pos - BufferPos) * read_ns_);
    BufferPos = uint16_t(pos);
    Column = uint16_t(column);
    WritePending(column);
  }

  // The target as the pass began, and how far into its memory the current row starts.
  uint16_t clip_width_ = 0;
  uint16_t clip_height_ = 0;
  uint32_t clip_size_ = 0;
  uint32_t row_offset_ = 0;
  uint16_t visible_ = 0;       // columns of the current row inside the target
  std::vector<uint8_t> line_;  // the plane line being decoded, 8 bytes past BytesPerLine at least
  uint32_t pending_from_ = 0;  // first column of line_ not yet in the target
  uint32_t read_ns_ = 0;       // one byte read from the buffer
};

// The unit's operations.
template <class Unit>
struct Pcx256 {
  static constexpr bool kCutter = Unit::variant == Pcx256Variant::Cutter;

  // Decodes the picture into the target.
  static void LoadPcx256(std::string_view name) {
    PcxReader<Unit> r;
    if (!r.OpenPcx(name)) return;
    if (!r.HeaderUsable()) return r.ClosePcx();
    while (r.BufferFill != 0) {
      r.LoadBuffer();
      if (r.DecodeLoad()) break;
    }
    r.ClosePcx();
  }

  // Reads the palette from the end of the file into ScreenPalette and scales it;
  // the cutter variant then loads the DAC from it.
  static void LoadPalette256(std::string_view name) {
    const pc::DosResult open = pc::dos_open(name);
    if (!PcxReader<Unit>::checked(open, "LoadPalette256")) return;
    const auto file = uint16_t(open.value);
    const bool read = read_palette(file);
    PcxReader<Unit>::checked(pc::dos_close(file), "LoadPalette256");
    if (!read) return;
    ScalePalette256();
    if constexpr (kCutter) Unit::SetDacBios256(Unit::ScreenPalette());
  }

  // 8-bit file values to 6-bit DAC values.
  static void ScalePalette256() {
    for (uint8_t& v : Unit::ScreenPalette()) v = uint8_t(v >> 2);
  }

 private:
  // The marker byte and the 768 palette bytes at the end of the file; false, with
  // ScreenPalette unchanged, when the file has no room for them or they cannot be read.
  static bool read_palette(uint16_t file) {
    const pc::DosResult size = pc::dos_size(file);
    if (!PcxReader<Unit>::checked(size, "LoadPalette256") || size.value < 769) return false;
    if (!PcxReader<Unit>::checked(pc::dos_seek(file, int32_t(size.value - 769)), "LoadPalette256"))
      return false;
    // The file's bytes reach memory through a local buffer on the stack.
    const pc::StackBuffer buffer(769);
    const pc::DosResult marker = pc::dos_read(file, buffer.ptr(), 1);
    bool read = PcxReader<Unit>::checked(marker, "LoadPalette256");
    if (read) {
      const pc::DosResult colours = pc::dos_read(file, buffer.ptr() + 1, 768);
      read = PcxReader<Unit>::checked(colours, "LoadPalette256") && colours.value == 768;
    }
    if (read) pc::machine().read_block(buffer.ptr() + 1, Unit::ScreenPalette().data(), 768);
    return read;
  }
};

}  // namespace vga
