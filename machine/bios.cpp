// Video BIOS (int 10h), keyboard (int 16h) and time of day (int 1Ah) services.
// Character output in the graphics modes, the palette and the DAC go through the
// adapter's ports and memory, as a BIOS does.
#include <algorithm>
#include <cstring>

#include "machine/cp866.h"
#include "machine/machine.h"

namespace pc {

void Machine::set_video_mode(uint8_t mode) {
  const bool keep = mode & 0x80;
  mode &= 0x7F;
  VideoMode m;
  switch (mode) {
    case 0x10:
      m = VideoMode::Ega;
      break;
    case 0x13:
      m = VideoMode::Vga;
      break;
    case 0x02:
    case 0x03:
      m = VideoMode::Text;
      break;
    default:
      return;  // modes nobody here uses are not offered
  }
  clock.charge(uint64_t(profile_.video_write_ns) * (m == VideoMode::Text ? 4000 : 64000));
  adapter.set_mode(m, !keep);
  ram_[0x449] = mode;
  ram_[0x44A] = m == VideoMode::Vga ? 40 : 80;
  ram_[0x484] = 24;
  std::memset(&ram_[0x450], 0, 16);  // cursor positions of the eight pages
  mouse.max_x = m == VideoMode::Vga ? 319 : 639;
  mouse.max_y = m == VideoMode::Ega ? 349 : 199;
}

void Machine::bios_write_char(uint8_t ch, uint8_t attr, uint16_t count) {
  const int columns = ram_[0x44A];
  int col = ram_[0x450], row = ram_[0x451];
  const auto& glyph = font8x8[ch];
  for (uint16_t i = 0; i < count && col < columns && row < 25; ++i, ++col) {
    if (adapter.mode == VideoMode::Vga) {
      // One byte per pixel: the attribute is the colour index, the background 0.
      for (int r = 0; r < 8; ++r) {
        const FarPtr p{0xA000, uint16_t((row * 8 + r) * 320 + col * 8)};
        for (int b = 0; b < 8; ++b)
          write8((p + uint16_t(b)).linear(), glyph[size_t(r)] & (0x80 >> b) ? attr : 0);
      }
    } else if (adapter.mode == VideoMode::Ega) {
      // Write mode 2 paints the glyph in the attribute's colour over a cleared cell;
      // with bit 7 set the glyph is combined by exclusive or instead.
      const uint8_t colour = attr & 0x0F;
      const bool xor_mode = attr & 0x80;
      const GraphicsController saved = adapter.gc;
      const uint8_t saved_mask = adapter.seq[seq::kMapMask];
      const uint16_t page = uint16_t(adapter.display_start());
      auto write_gc_reg = [this](uint8_t index, uint8_t v) {
        out(port::kGcIndex, index);
        out(port::kGcData, v);
      };
      out(port::kSeqIndex, seq::kMapMask);
      out(port::kSeqData, 0x0F);
      write_gc_reg(gc::kMode, 2);
      write_gc_reg(gc::kDataRotate, xor_mode ? gc::kFuncXor : gc::kFuncReplace);
      for (int r = 0; r < 8; ++r) {
        const uint32_t a = kVideoWindow + uint16_t(page + (row * 8 + r) * 80 + col);
        if (!xor_mode) {
          write_gc_reg(gc::kBitMask, 0xFF);
          read8(a);
          write8(a, 0);
        }
        write_gc_reg(gc::kBitMask, glyph[size_t(r)]);
        read8(a);
        write8(a, colour);
      }
      for (uint8_t index = 0; index < saved.reg.size(); ++index)
        write_gc_reg(index, saved.reg[index]);
      out(port::kSeqIndex, seq::kMapMask);
      out(port::kSeqData, saved_mask);
    }
  }
}

void Machine::int10(Regs& r) {
  switch (r.ah()) {
    case 0x00:
      set_video_mode(r.al());
      break;
    case 0x02:  // cursor position of page BH
      if (r.bh() < 8) {
        ram_[0x450 + r.bh() * 2] = r.dl();
        ram_[0x451 + r.bh() * 2] = r.dh();
      }
      break;
    case 0x03:
      r.dx = uint16_t(ram_[0x450] | ram_[0x451] << 8);
      r.cx = 0x0607;
      break;
    case 0x09:
      bios_write_char(r.al(), r.bl(), r.cx);
      break;
    case 0x0F:
      r.set_al(ram_[0x449]);
      r.set_ah(ram_[0x44A]);
      r.set_bh(0);
      break;
    case 0x10:
      switch (r.al()) {
        // The palette services write the adapter's ports directly: the call is one
        // interrupt point, and the block load charges its port time itself.
        case 0x00:  // one attribute palette register
          if (r.bl() < attr::kPaletteCount) {
            adapter.read_port(port::kInputStatus1);  // the flip-flop to the index state
            adapter.write_port(port::kAttrAddressData, r.bl());
            adapter.write_port(port::kAttrAddressData, r.bh());
          }
          break;
        case 0x10:  // one DAC register
          adapter.write_port(port::kDacWriteIndex, r.bl());
          adapter.write_port(port::kDacData, r.dh());
          adapter.write_port(port::kDacData, r.ch());
          adapter.write_port(port::kDacData, r.cl());
          break;
        case 0x12: {  // a block of DAC registers from ES:DX
          const uint32_t first = r.bx & 0xFF;
          const uint32_t count = std::min<uint32_t>(r.cx, 256 - first);
          FarPtr p{r.es, r.dx};
          adapter.write_port(port::kDacWriteIndex, uint8_t(first));
          for (uint32_t i = 0; i < count * 3; ++i, p += 1)
            adapter.write_port(port::kDacData, read8(p.linear()));
          clock.charge(uint64_t(profile_.io_ns) * count * 3);
          break;
        }
        default:
          break;
      }
      break;
    case 0x12:
      if (r.bl() == 0x30 && r.al() <= 2) {
        scan_lines_400_ = r.al() == 2;
        r.set_al(0x12);
      }
      break;
    case 0x1A:
      if (r.al() == 0x00 && config_.adapter == AdapterKind::Vga) {
        r.set_al(0x1A);
        r.bx = 0x0008;  // VGA with a colour monitor
      }
      break;
    default:
      break;
  }
}

void Machine::int16(Regs& r) {
  switch (r.ah()) {
    case 0x00:
    case 0x10: {
      const KeyStroke k = wait_key();
      r.ax = uint16_t(k.scan << 8 | k.ascii);
      break;
    }
    case 0x01:
    case 0x11:
      r.zero = keyboard.empty();
      if (!r.zero) r.ax = uint16_t(keyboard.front().scan << 8 | keyboard.front().ascii);
      break;
    default:
      break;
  }
}

void Machine::int1a(Regs& r) {
  if (r.ah() != 0x00) return;
  const uint32_t count = tick_count();
  r.cx = uint16_t(count >> 16);
  r.dx = uint16_t(count);
  r.set_al(midnight_flag_ ? 1 : 0);
  midnight_flag_ = false;
  ram_[0x470] = 0;
}

}  // namespace pc
