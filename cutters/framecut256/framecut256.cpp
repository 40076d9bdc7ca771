#include "cutters/framecut256/framecut256.h"

#include "cutters/framecut256/mode13h.h"
#include "cutters/framecut256/pcx256_cutter.h"
#include "cutters/sprite_file_name.h"
#include "machine/cp866.h"

namespace framecut256 {
namespace {

constexpr int16_t kLastColumn = 319;
constexpr int16_t kLastRow = 199;
constexpr int32_t kLargestRecord = 32767;  // bytes, Lth word included

std::string cut_name(std::string name) {
  if (name.size() > kNameLength) name.resize(kNameLength);
  return name;
}

// The first failed file operation ends the program with DOS's error code.
void check(const pc::DosResult& r, std::string_view place) {
  if (!r.ok()) pc::run_time_error(r.error, place);
}

}  // namespace

void FixPicName(std::string& name) {
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  name = cut_name(name + ".PCX");
}

bool Detect() {
  FramecutState& s = framecut();
  // After a frame that ends at the right border the next one would start off the screen.
  if (s.X1 > kLastColumn) return false;
  int16_t x = s.X1;
  while (x <= kLastColumn && GetPixel256(x, s.Y1) == kFrameColour) ++x;
  s.X2 = int16_t(x - 1);
  int16_t y = s.Y1;
  while (y <= kLastRow && GetPixel256(s.X1, y) == kFrameColour) ++y;
  s.Y2 = int16_t(y - 1);
  return s.X2 > s.X1 && s.Y2 > s.Y1;
}

void Init() {
  FramecutState& s = framecut();
  s.W = int16_t(s.X2 - s.X1 - 1);
  s.H = int16_t(s.Y2 - s.Y1 - 1);
  // Checked in full before the 16-bit word is formed: the record, its length word
  // included, must fit in 32767 bytes.
  if (int32_t(s.W) * s.H + 6 > kLargestRecord) pc::run_time_error(201, "Init");
  s.Lth = int16_t(s.W * s.H + 4);
  s.IniBuff = pc::getmem(uint16_t(s.Lth + 2), "Init");
  s.Buff = s.IniBuff;
  for (int16_t word : {s.Lth, s.W, s.H}) {
    pc::pokew(s.Buff, uint16_t(word));
    s.Buff += 2;
  }
  const pc::DosResult created = pc::dos_create(tools::sprite_file_name(s.FileName));
  check(created, "Init");
  s.SpriteFile = uint16_t(created.value);
}

void Framecut() {
  FramecutState& s = framecut();
  for (int16_t i = 1; i <= s.H; ++i) {
    for (int16_t j = 1; j <= s.W; ++j) {
      const auto y = int16_t(s.Y1 + i), x = int16_t(s.X1 + j);
      const uint8_t c = GetPixel256(x, y);
      pc::pokeb(s.Buff, c);
      if (c != 0) PutPixel256(x, y, kCutColour);
      s.Buff += 1;
    }
  }
  WriteFl();
  s.X1 = int16_t(s.X2 + 2);
  s.FileName[0] = char(s.FileName[0] + 1);
}

void WriteFl() {
  FramecutState& s = framecut();
  const auto size = uint16_t(s.Lth + 2);
  const pc::DosResult written = pc::dos_write(s.SpriteFile, s.IniBuff, size);
  check(written, "WriteFl");
  if (written.value < size) pc::run_time_error(101, "WriteFl");
  check(pc::dos_close(s.SpriteFile), "WriteFl");
  pc::freemem(s.IniBuff, size);
}

int Main(std::span<char*> args) {
  if (args.size() < 2) {
    pc::crt_writeln(pc::cp866<"Синтаксис:    framecut filename.PCX file-target">());
    pc::crt_writeln(pc::cp866<"Например:">());
    pc::crt_writeln(pc::cp866<"     framecut KLUE.PCX KLUE">());
    return 0;
  }
  FramecutState& s = framecut();
  s.PicName = cut_name(args[0]);
  FixPicName(s.PicName);
  if (!InitMode13h()) {
    pc::crt_writeln(pc::cp866<"Ошибка инициализации графики.">());
    return 1;
  }
  LoadPcx256(s.PicName);
  LoadPalette256(s.PicName);
  s.FileName = cut_name(s.FileName + args[1]);
  // The prefix letters run from A to Z; a 27th frame is left uncut.
  bool too_many = false;
  while (Detect()) {
    if (s.FileName[0] > 'Z') {
      too_many = true;
      break;
    }
    Init();
    Framecut();
  }
  pc::crt_readkey();
  CloseMode13h();
  if (too_many) {
    pc::crt_writeln(pc::cp866<"Больше 26 спрайтов: вырезаны только спрайты A..Z.">());
    return 1;
  }
  return 0;
}

}  // namespace framecut256
