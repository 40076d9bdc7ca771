#include "vga/vgademo/vgademo.h"

#include <string>

#include "machine/cp866.h"
#include "vga/mouse256.h"
#include "vga/pcx256.h"
#include "vga/screen256.h"
#include "vga/sprites256.h"

namespace vgademo {
namespace {

using namespace vga;

constexpr uint8_t kEscape = 27;
constexpr int16_t kLastFrameOfLines = 300;     // the loop stops once the count passes it
constexpr uint16_t kLastFrameOfPointer = 500;  // likewise
constexpr uint8_t kTitleColour = 110;
constexpr uint8_t kNoteColour = 200;
constexpr uint8_t kFirstLineColour = 89;

constexpr std::string_view kTitle = pc::cp866<"Пакет поддерживает 256 цветов.">();

struct Caption {
  uint16_t frame;
  std::string_view text;
};
constexpr std::array<Caption, 5> kCaptions = {{
    {50, pc::cp866<"  * Работа с PCX-файлами">()},
    {100, pc::cp866<"  * Спрайты и спрайтовая мышка">()},
    {150, pc::cp866<"  * Графические примитивы">()},
    {200, pc::cp866<"  * Средства для  мультипликации">()},
    {300, pc::cp866<"  * Работа  с  ZIP-файлами">()},
}};

// The decoder says nothing about a picture it cannot open; the program does, rather
// than go on with a black screen.
void LoadPicture(std::string_view name) {
  const pc::DosResult opened = pc::dos_open(name);
  if (!opened.ok()) Fatal256("File not found " + std::string(name));
  pc::dos_close(uint16_t(opened.value));
  LoadPcx256(name);
  LoadPalette256(name);
}

// After a sequence's loop: a key that is waiting is read, and Escape ends the program.
bool EscapeWasPressed() {
  return pc::crt_keypressed() && pc::crt_readkey() == kEscape;
}

// The end point moves by its step; at an edge the step turns round, and the point
// itself stays where it went for this frame.
void Move(EndPoint& p) {
  p.X = int16_t(p.X + p.VX);
  if (p.X <= 0 || p.X >= 319) p.VX = int16_t(-p.VX);
  p.Y = int16_t(p.Y + p.VY);
  if (p.Y <= 0 || p.Y >= 199) p.VY = int16_t(-p.VY);
}

}  // namespace

void WriteTitle(std::string_view text) {
  pc::crt_set_direct_video(false);
  pc::crt_gotoxy(5, 25);
  pc::crt_textcolor(kTitleColour);
  pc::crt_write(text);
}

void WriteNote(std::string_view text) {
  HidePointer256();
  pc::crt_writeln(text);
  ShowPointer256();
}

void LinesDemo() {
  VgademoState& s = vgademo();
  NewVBlock(s.A, ScreenWidth, ScreenHeight);
  NewVBlock(s.B, ScreenWidth, ScreenHeight);
  // The DAC is still black: the picture shows only as it fades in.
  LoadPicture("MADGAM.PCX");
  FadeIn256();
  // Written before the blocks take their copy of the screen, so every frame has it.
  WriteTitle(kTitle);
  GetVBlock(s.A, 0, 0);
  GetVBlock(s.B, 0, 0);
  for (int16_t i = 1; i <= 20; ++i) {
    s.EndPoints[size_t(i - 1)] = {int16_t(5 * i), int16_t(190 - 5 * i), 5, -5};
    s.EndPoints[size_t(i + 19)] = {int16_t(5 * i + 150), int16_t(5 * i), 5, 5};
  }
  int16_t& j = s.LineFrames;
  j = 0;
  do {
    ++j;
    SetTarget(s.A);
    PutVBlock(s.B, 0, 0);
    for (size_t i = 0; i < 20; ++i) {
      EndPoint& from = s.EndPoints[i];
      EndPoint& to = s.EndPoints[i + 20];
      Move(from);
      Move(to);
      Line256(from.X, from.Y, to.X, to.Y, uint8_t(kFirstLineColour + i));
    }
    SetTarget(ScreenBlock);
    PutVBlock(s.A, 0, 0);
    // As fast as the copies allow: no pacing, no retrace wait.
  } while (!pc::crt_keypressed() && j <= kLastFrameOfLines);
  if (EscapeWasPressed()) Fatal256("By!");
  FreeVBlock(s.A);
  FreeVBlock(s.B);
  FadeOut256();
}

void PointerDemo() {
  // The DAC is black since the last fade-out: nothing shows until the palette does.
  LoadPicture("ILOVEU.PCX");
  LoadSprites256(mouse256().PointerSprites, "MOUSE256.SPR");
  const PointerGuard256 guard;
  InitPointer256();
  ShowPalette256();
  uint16_t& n = vgademo().PointerFrames;
  n = 0;
  size_t next_caption = 0;
  pc::crt_textcolor(kNoteColour);
  pc::crt_gotoxy(1, 2);
  do {
    ++n;
    if (next_caption < kCaptions.size() && n == kCaptions[next_caption].frame)
      WriteNote(kCaptions[next_caption++].text);
    FrameWait256();
  } while (!pc::crt_keypressed() && n <= kLastFrameOfPointer);
  if (EscapeWasPressed()) {
    DonePointer256();
    Fatal256("By!");
  }
  DonePointer256();
  FadeOut256();
}

int Main() {
  VgademoState& s = vgademo();
  s.StartMemory = int32_t(pc::maxavail());
  if (!InitScreen256()) return 0;
  InitVBlocks();
  LinesDemo();
  PointerDemo();
  CloseScreen256();
  pc::crt_writeln(std::to_string(s.StartMemory - int32_t(pc::maxavail())));
  return 0;
}

}  // namespace vgademo
