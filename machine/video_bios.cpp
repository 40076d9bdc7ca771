#include "machine/video_bios.h"

#include <algorithm>
#include <cstring>

#include "machine/bios_data.h"
#include "machine/cp866.h"
#include "machine/services.h"

namespace pc {
namespace {

// What a mode set of the BIOS leaves in the BIOS data area beside the mode number.
struct ModeFields {
  uint8_t columns;
  uint32_t cleared_bytes;  // the video memory the mode set clears, charged as writes
};

ModeFields fields_of(VideoMode m) {
  switch (m) {
    case VideoMode::Vga:
      return {40, 64000};
    case VideoMode::Ega:
      return {80, 64000};
    case VideoMode::Text:
      break;
  }
  return {80, 4000};
}

}  // namespace

void VideoBios::int10(Regs& r) {
  switch (r.ah()) {
    case int10::kSetMode:
      set_mode(r.al());
      break;
    case int10::kSetCursor:
      set_cursor(r.bh(), r.dl(), r.dh());
      break;
    case int10::kGetCursor:
      get_cursor(r);
      break;
    case int10::kWriteChar:
      write_char(r.al(), r.bl(), r.cx);
      break;
    case int10::kGetMode:
      get_mode(r);
      break;
    case int10::kPalette:
      switch (r.al()) {
        case int10::kSetPaletteRegister:
          set_palette_register(r.bl(), r.bh());
          break;
        case int10::kSetDacRegister:
          set_dac_register(r.bl(), r.dh(), r.ch(), r.cl());
          break;
        case int10::kSetDacBlock:
          set_dac_block(r.bl(), r.cx, FarPtr{r.es, r.dx});
          break;
        default:
          break;
      }
      break;
    case int10::kAlternateSelect:
      if (r.bl() == int10::kSelectScanLines) select_scan_lines(r);
      break;
    case int10::kDisplayCombination:
      if (r.al() == int10::kReadCombination) display_combination(r);
      break;
    default:
      break;
  }
}

void VideoBios::set_mode(uint8_t mode) {
  const bool keep = mode & int10::kKeepMemory;
  mode &= uint8_t(~int10::kKeepMemory);
  VideoMode m;
  switch (mode) {
    case int10::kModeEga:
      m = VideoMode::Ega;
      break;
    case int10::kModeVga:
      m = VideoMode::Vga;
      break;
    case int10::kModeText40:
    case int10::kModeText80:
      m = VideoMode::Text;
      break;
    default:
      return;  // modes nobody here uses are not offered
  }
  const ModeFields fields = fields_of(m);
  bus_.charge(uint64_t(bus_.profile().video_write_ns) * fields.cleared_bytes);
  bus_.select_mode(m, !keep);
  uint8_t* ram = bus_.ram();
  ram[bda::linear(bda::kVideoMode)] = mode;
  ram[bda::linear(bda::kColumns)] = fields.columns;
  ram[bda::linear(bda::kRowsMinusOne)] = 24;
  std::memset(&ram[bda::linear(bda::kCursorPos)], 0, bda::kCursorPosSize);
  if (mode_set_) mode_set_(m);
}

void VideoBios::set_cursor(uint8_t page, uint8_t column, uint8_t row) {
  if (page >= 8) return;
  uint8_t* ram = bus_.ram();
  ram[bda::linear(uint16_t(bda::kCursorPos + page * 2))] = column;
  ram[bda::linear(uint16_t(bda::kCursorPos + page * 2 + 1))] = row;
}

void VideoBios::get_cursor(Regs& r) {
  const uint8_t* ram = bus_.ram();
  r.dx = uint16_t(ram[bda::linear(bda::kCursorPos)] | ram[bda::linear(bda::kCursorPos + 1)] << 8);
  r.cx = 0x0607;  // the underline cursor
}

void VideoBios::get_mode(Regs& r) {
  const uint8_t* ram = bus_.ram();
  r.set_al(ram[bda::linear(bda::kVideoMode)]);
  r.set_ah(ram[bda::linear(bda::kColumns)]);
  r.set_bh(0);
}

void VideoBios::write_char(uint8_t ch, uint8_t attr, uint16_t count) {
  const uint8_t* ram = bus_.ram();
  const int columns = ram[bda::linear(bda::kColumns)];
  int column = ram[bda::linear(bda::kCursorPos)], row = ram[bda::linear(bda::kCursorPos + 1)];
  const uint8_t* glyph = font8x8[ch].data();
  for (uint16_t i = 0; i < count && column < columns && row < 25; ++i, ++column) {
    if (bus_.adapter.mode == VideoMode::Vga)
      write_char_vga(glyph, column, row, attr);
    else if (bus_.adapter.mode == VideoMode::Ega)
      write_char_ega(glyph, column, row, attr);
  }
}

// One byte per pixel: the attribute is the colour index, the background 0.
void VideoBios::write_char_vga(const uint8_t* glyph, int column, int row, uint8_t attr) {
  for (int r = 0; r < 8; ++r) {
    const FarPtr p{0xA000, uint16_t((row * 8 + r) * 320 + column * 8)};
    for (int b = 0; b < 8; ++b)
      bus_.write8((p + uint16_t(b)).linear(), glyph[r] & (0x80 >> b) ? attr : 0);
  }
}

void VideoBios::write_gc_reg(uint8_t index, uint8_t v) {
  bus_.out(port::kGcIndex, index);
  bus_.out(port::kGcData, v);
}

// Write mode 2 paints the glyph in the attribute's colour over a cleared cell; with
// bit 7 set the glyph is combined by exclusive or instead. The registers it changes
// are put back as they were.
void VideoBios::write_char_ega(const uint8_t* glyph, int column, int row, uint8_t attr) {
  const Adapter& adapter = bus_.adapter;
  const uint8_t colour = attr & 0x0F;
  const bool xor_mode = attr & 0x80;
  const GraphicsController saved = adapter.gc;
  const uint8_t saved_mask = adapter.seq[seq::kMapMask];
  const uint16_t page = adapter.display_start();
  bus_.out(port::kSeqIndex, seq::kMapMask);
  bus_.out(port::kSeqData, 0x0F);
  write_gc_reg(gc::kMode, 2);
  write_gc_reg(gc::kDataRotate, xor_mode ? gc::kFuncXor : gc::kFuncReplace);
  for (int r = 0; r < 8; ++r) {
    const uint32_t a = kVideoWindow + uint16_t(page + (row * 8 + r) * 80 + column);
    if (!xor_mode) {
      write_gc_reg(gc::kBitMask, 0xFF);
      bus_.read8(a);
      bus_.write8(a, 0);
    }
    write_gc_reg(gc::kBitMask, glyph[r]);
    bus_.read8(a);
    bus_.write8(a, colour);
  }
  for (uint8_t index = 0; index < saved.reg.size(); ++index) write_gc_reg(index, saved.reg[index]);
  bus_.out(port::kSeqIndex, seq::kMapMask);
  bus_.out(port::kSeqData, saved_mask);
}

// The palette services write the adapter's ports: the call is one interrupt point,
// and the block load charges its port time itself.
void VideoBios::set_palette_register(uint8_t index, uint8_t value) {
  if (index >= attr::kPaletteCount) return;
  bus_.service_in(port::kInputStatus1);  // the flip-flop to the index state
  bus_.service_out(port::kAttrAddressData, index);
  bus_.service_out(port::kAttrAddressData, value);
}

void VideoBios::set_dac_register(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  bus_.service_out(port::kDacWriteIndex, index);
  bus_.service_out(port::kDacData, red);
  bus_.service_out(port::kDacData, green);
  bus_.service_out(port::kDacData, blue);
}

void VideoBios::set_dac_block(uint8_t first, uint16_t count, FarPtr table) {
  const uint32_t n = std::min<uint32_t>(count, 256u - first);
  bus_.service_out(port::kDacWriteIndex, first);
  // A table in plain memory goes to the DAC at once when no observer waits for each
  // byte, its reads charged as the byte-by-byte loop charges them.
  if (const Bus::LinearRun run = bus_.linear_run(table, n * 3); run.bytes && !bus_.observed()) {
    bus_.adapter.write_dac_data(run.bytes, n * 3);
    bus_.charge(uint64_t(run.read_ns) * n * 3);
  } else {
    for (uint32_t i = 0; i < n * 3; ++i, table += 1)
      bus_.service_out(port::kDacData, bus_.read8(table.linear()));
  }
  bus_.charge(uint64_t(bus_.profile().io_ns) * n * 3);
}

void VideoBios::select_scan_lines(Regs& r) {
  if (r.al() > int10::kScanLines400) return;
  scan_lines_400_ = r.al() == int10::kScanLines400;
  r.set_al(int10::kAlternateDone);
}

void VideoBios::display_combination(Regs& r) {
  if (kind_ != AdapterKind::Vga) return;
  r.set_al(int10::kCombinationDone);
  r.bx = int10::kVgaColour;
}

}  // namespace pc
