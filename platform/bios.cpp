// Video BIOS (int 10h), keyboard (int 16h) and time of day (int 1Ah) services.
// Character output in the graphics modes draws through the adapter's ports and
// memory, as a BIOS does.
#include <algorithm>
#include <cstring>

#include "platform/cp866.h"
#include "platform/machine.h"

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
      const uint8_t saved_mask = adapter.seq[2];
      const uint16_t page = uint16_t(adapter.display_start());
      out(0x3C4, 2);
      out(0x3C5, 0x0F);
      out(0x3CE, 5);
      out(0x3CF, 2);
      out(0x3CE, 3);
      out(0x3CF, xor_mode ? 0x18 : 0x00);
      for (int r = 0; r < 8; ++r) {
        const uint32_t a = kVideoWindow + uint16_t(page + (row * 8 + r) * 80 + col);
        if (!xor_mode) {
          out(0x3CE, 8);
          out(0x3CF, 0xFF);
          read8(a);
          write8(a, 0);
        }
        out(0x3CE, 8);
        out(0x3CF, glyph[size_t(r)]);
        read8(a);
        write8(a, colour);
      }
      for (uint8_t i2 = 0; i2 < saved.reg.size(); ++i2) {
        out(0x3CE, i2);
        out(0x3CF, saved.reg[i2]);
      }
      out(0x3C4, 2);
      out(0x3C5, saved_mask);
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
        case 0x00:  // one attribute palette register
          if (r.bl() < 16) adapter.attr[r.bl()] = r.bh();
          break;
        case 0x10:  // one DAC register
          adapter.dac[size_t(r.bl()) * 3] = r.dh() & 0x3F;
          adapter.dac[size_t(r.bl()) * 3 + 1] = r.ch() & 0x3F;
          adapter.dac[size_t(r.bl()) * 3 + 2] = r.cl() & 0x3F;
          break;
        case 0x12: {  // a block of DAC registers from ES:DX
          const uint32_t first = r.bx & 0xFF;
          const uint32_t count = std::min<uint32_t>(r.cx, 256 - first);
          FarPtr p{r.es, r.dx};
          for (uint32_t i = 0; i < count * 3; ++i, p += 1)
            adapter.dac[first * 3 + i] = read8(p.linear()) & 0x3F;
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
      if (r.al() == 0x00 && settings_.adapter == AdapterKind::Vga) {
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
