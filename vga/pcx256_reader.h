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
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "common/pcx_header.h"
#include "machine/api.h"
#include "vga/palette256.h"

namespace vga {

enum class Pcx256Variant { Demo, Cutter };

using PcxHeader = pc::PcxHeader;

// The state of one decoding pass.
//
// The decoder reads each load where the heap keeps it (pc::on_bytes: plain memory,
// whose reads are charged in bulk), and builds each plane line in a host buffer that
// it writes to the target in one piece per stretch of written pixels. Memory reads
// and writes are not interrupt points, so the model sees the same work as
// byte-by-byte access: the reads of the load are charged, and everything decoded is
// in the target, before every file operation, where the mouse event routine may run.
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
  pc::FarPtr TargetStart, LineStart;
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
    TargetStart = LineStart = Unit::TargetBase();
    Column = 0;
    Plane = 0;
    Lines = 0;
    clip_width_ = Unit::TargetWidth();
    clip_height_ = Unit::TargetHeight();
    clip_size_ = uint32_t(clip_width_) * clip_height_;
    row_offset_ = 0;
    line_.assign(std::max<size_t>(clip_width_, Header.BytesPerLine) + kRunRoom, 0);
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
    LoadEnd end;
    {
      // The target's bytes where they are plain memory, its writes charged as the pass
      // ends; anywhere else each stretch goes over the bus.
      pc::Bus& bus = pc::machine().bus;
      std::optional<pc::PlainBytes> target;
      if (const pc::Bus::LinearRun run = bus.linear_run(TargetStart, clip_size_); run.bytes)
        target.emplace(bus, run);
      target_ = target ? &*target : nullptr;
      end = pc::on_bytes(Buffer, BufferSize, [&](auto& load) { return DecodeCodes(load); });
      target_ = nullptr;
    }
    if (end != LoadEnd::CountByteLast) return end == LoadEnd::Done;
    // A short load ended the file: the run has no value. Otherwise the next load
    // starts again at the count byte.
    if (BufferFill < BufferSize) return FileEnded = true;
    if (!checked(pc::dos_seek(PcxFile, -1, 1), "NextCode")) return FileEnded = true;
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

  enum class LoadEnd { Read, CountByteLast, Done };
  // The longest run (count byte FFh) and one byte more.
  static constexpr uint32_t kRunRoom = 64;

  // The pass over one load: the codes, where decoding is in them and in the plane line.
  // In plain memory the codes are read from the load's host bytes, and the pass's
  // reads are counted once it is over: one for each byte it took in.
  template <class Bytes>
  struct Pass {
    Bytes& load;
    const uint8_t* const in;  // the load's host bytes in plain memory
    const uint32_t fill, per_line;
    uint8_t* const line;
    uint32_t pos, column;

    uint8_t code() {
      if constexpr (Bytes::kPlain)
        return in[pos++];
      else
        return load.read(pos++);
    }
  };

  template <class Bytes>
  LoadEnd DecodeCodes(Bytes& load) {
    const uint8_t* in = nullptr;
    if constexpr (Bytes::kPlain) in = load.look(0);
    Pass<Bytes> p{load, in, BufferFill, Header.BytesPerLine, line_.data(), BufferPos, Column};
    LoadEnd end = LoadEnd::Read;
    while (p.pos < p.fill) {
      // Only before a pixel: where the next code is known, the position after it is
      // predicted, while TakePixels' position waits on the bytes it looks at.
      if constexpr (Bytes::kPlain) {
        if (p.in[p.pos] < 0xC0) {
          TakePixels(p);
          if (p.pos == p.fill) break;
        }
      }
      uint8_t RunLeft = 0, Value = 0;
      if (!NextCode(p, RunLeft, Value)) {
        end = LoadEnd::CountByteLast;
        break;
      }
      if (PutShortRun(p, RunLeft, Value)) continue;
      if (PutRun(p, RunLeft, Value)) {
        end = LoadEnd::Done;
        break;
      }
    }
    if constexpr (Bytes::kPlain) load.took(p.pos - BufferPos);
    Settle(p.pos, p.column);
    return end;
  }

  // Bytes below C0h are pixels of their own: a stretch of them is copied eight at a
  // time, up to the first code that is not one (or, in the cutter, that is a pixel of
  // colour 0, which is skipped). Plain memory only: elsewhere NextCode takes them
  // one by one, with the same result.
  static void TakePixels(Pass<pc::PlainBytes>& p) {
    while (p.pos + 8 <= p.fill && p.column + 8 < p.per_line) {
      uint64_t eight;
      std::memcpy(&eight, p.in + p.pos, 8);
      uint64_t stop = eight & (eight << 1) & 0x8080808080808080ull;  // bits 7 and 6 set
      if (kCutter) stop |= (eight - 0x0101010101010101ull) & ~eight & 0x8080808080808080ull;
      // Eight bytes at once: line_ has room past the plane line's end, and the bytes
      // past the stretch are written over by the next codes.
      std::memcpy(p.line + p.column, &eight, 8);
      const uint32_t pixels = stop ? uint32_t(std::countr_zero(stop)) / 8 : 8;
      p.pos += pixels;
      p.column += pixels;
      if (stop) return;
    }
  }

  // The next code: a pixel, or a count byte and its value. False when the count byte
  // is the last of the load.
  template <class Bytes>
  static bool NextCode(Pass<Bytes>& p, uint8_t& RunLeft, uint8_t& Value) {
    const uint8_t b = p.code();
    RunLeft = 1;
    Value = b;
    if (b < 0xC0) return true;
    RunLeft = uint8_t(b - 0xC0);
    if (p.pos == p.fill) return false;
    Value = p.code();
    return true;
  }

  // A run inside the plane line, all of it written: into the line at once. False
  // when the run needs SplitRun.
  template <class Bytes>
  static bool PutShortRun(Pass<Bytes>& p, uint8_t RunLeft, uint8_t Value) {
    if (p.column + RunLeft >= p.per_line || (kCutter && Value == 0)) return false;
    FillRun(p.line + p.column, Value, RunLeft);
    p.column += RunLeft;
    return true;
  }

  // A run is at most 63 bytes: the 16 bytes from its start are set at once, and for
  // a run longer than that all 64, without a branch on its exact length. line_ has
  // room for them past the plane line, and the next codes write over the bytes past
  // the run. (A memset of so few bytes is inlined as a string store, which is slow to
  // start; and a gradient's runs of two or three pixels would pay for all 64.)
  static void FillRun(uint8_t* to, uint8_t Value, uint8_t RunLeft) {
    const uint64_t eight = Value * 0x0101010101010101ull;
    const uint64_t sixteen[2] = {eight, eight};
    std::memcpy(to, sixteen, 16);
    if (RunLeft > 16)
      for (uint32_t k = 16; k < kRunRoom; k += 16) std::memcpy(to + k, sixteen, 16);
  }

  // SplitRun and EndLine: the run, a chunk at a time, each as far as the plane line
  // goes. True when the row that ends is the last.
  template <class Bytes>
  bool PutRun(Pass<Bytes>& p, uint8_t RunLeft, uint8_t Value) {
    while (RunLeft > 0) {
      const bool LineEnd = RunLeft + p.column >= p.per_line;
      const uint8_t Chunk = LineEnd ? uint8_t(p.per_line - p.column) : RunLeft;
      RunLeft = uint8_t(RunLeft - Chunk);
      if (kCutter && Value == 0) {
        // Colour 0 keeps the target's pixels: the stretch written so far ends here.
        WritePending(p.column);
        pending_from_ = p.column + Chunk;
      } else {
        FillRun(p.line + p.column, Value, Chunk);
      }
      p.column += Chunk;
      if (LineEnd) {
        WritePending(p.column);
        EndLine();
        p.column = 0;
        if (Lines == Header.VRes) return true;
      }
    }
    return false;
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
    if (pending_from_ < end) {
      const uint8_t* from = &line_[pending_from_];
      const uint32_t n = end - pending_from_;
      // The row lies inside the target's memory, which then does not wrap its segment.
      if (target_)
        target_->write(row_offset_ + pending_from_, from, n);
      else
        pc::machine().write_block(LineStart + uint16_t(pending_from_), from, n);
    }
    pending_from_ = column;
  }

  // Before a file operation or the end of the pass: the plane line decoded so far
  // is in the target (the reads of the load are charged as the pass ends).
  void Settle(uint32_t pos, uint32_t column) {
    BufferPos = uint16_t(pos);
    Column = uint16_t(column);
    WritePending(column);
  }

  // The target as the pass began, and how far into its memory the current row starts.
  uint16_t clip_width_ = 0;
  uint16_t clip_height_ = 0;
  uint32_t clip_size_ = 0;
  uint32_t row_offset_ = 0;
  uint16_t visible_ = 0;  // columns of the current row inside the target
  // The plane line being decoded, with kRunRoom bytes past BytesPerLine at least.
  std::vector<uint8_t> line_;
  uint32_t pending_from_ = 0;         // first column of line_ not yet in the target
  pc::PlainBytes* target_ = nullptr;  // the target's bytes during a pass, where plain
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
