/*
 * Cuts the framed sprites of a displayed 16-colour picture into files, one frame per pass of the
 * loop in main. Show puts the picture on the screen, and the pixels are then read back from there.
 * Detect finds a frame's right and bottom edges, Init sizes its record and creates its file, and
 * Framecut fills the record through WriteRes and ends with WriteFl. They share one Globals, so
 * they must run in that order.
 */
#include "cutters/framecut16/framecut16.h"

#include <cstring>
#include <string>

#include "bgi/driver_file.h"
#include "bgi/graphics.h"
#include "cutters/framecut16/pcxkit.h"
#include "cutters/sprite_file_name.h"
#include "machine/api.h"
#include "machine/cp866.h"

namespace framecut16 {
namespace {

constexpr int16_t ScreenWidth = 640;
constexpr int16_t ScreenHeight = 350;
constexpr size_t MaxNameLength = 47;  // "A_" + the name + its terminating zero in 50 bytes
constexpr int16_t FrameColour = 15;
constexpr uint8_t MarkColour = 14;

void print(std::string_view cp866_text) {
  pc::dos_print(cp866_text);
}

// The first failure decides the exit code of a run that goes on after it.
void failed(int code) {
  int& exit_code = globals().ExitCode;
  if (exit_code == 0) exit_code = code;
}

void frame_not_cut(const std::string& why) {
  print("Frame at column " + std::to_string(globals().X1) + " not cut: " + why + " \n");
  failed(ExitFrameNotCut);
}

}  // namespace

Globals& globals() {
  return pc::module<Globals>();
}

void Show(const char* pcximage) {
  constexpr uint16_t bufmax = 20000;
  const std::optional<pc::FarPtr> bufptr = pc::try_getmem(bufmax);
  // When the block cannot be had, the kit gets no buffer and allocates a smaller one itself.
  if (bufptr) pcxkit::PCXSETBUFFER(*bufptr, bufmax);
  int16_t retcode = pcxkit::PCXSETDISPLAY(pcxkit::pcxEga640x350x16);
  if (retcode != 0) {
    print("pcxSetMode error: " + std::to_string(retcode) + "\n");
    failed(ExitNoPicture);
  } else {
    retcode = pcxkit::PCXFILEDISPLAY(pcximage, 0, 0, 0);
    if (retcode != 0) {
      print("pcxFileDisplay error: " + std::to_string(retcode) + "\n");
      failed(ExitNoPicture);
    }
  }
  if (bufptr) pc::freemem(*bufptr, bufmax);
}

// Follows colour 15 right and down from the corner X1, Y1 and returns 0 for a frame. A corner of
// another colour gives X2 = X1 - 1, hence 1, which ends the search in main.
int Detect() {
  Globals& G = globals();
  // The edges are followed as far as the screen goes and no further.
  int16_t X = G.X1;
  while (X < ScreenWidth && bgi::getpixel(X, G.Y1) == FrameColour) ++X;
  G.X2 = int16_t(X - 1);
  int16_t Y = G.Y1;
  while (Y < ScreenHeight && bgi::getpixel(G.X1, Y) == FrameColour) ++Y;
  G.Y2 = int16_t(Y - 1);
  return G.X2 <= G.X1 || G.Y2 <= G.Y1 ? 1 : 0;
}

bool Init() {
  Globals& G = globals();
  if (G.FileName[0] > 'Z') {
    frame_not_cut("more than 26 sprites (A to Z)");
    return false;
  }
  // M is a byte: a Y2 of 1 would give 1 / 2 - 1 = -1, stored as 255 rows.
  if (G.Y2 < 2) {
    frame_not_cut("too low to hold an image and a mask");
    return false;
  }
  // The columns between the side edges, rounded up to groups of 8: edges at 0 and 18 leave 17
  // columns, so N is 3. With Y2 = 20, M is 9 and the record takes 3 * 9 * 5 + 4 = 139 bytes.
  const int inside = G.X2 - G.X1 - 1;
  G.N = uint8_t(inside / 8 + (inside % 8 ? 1 : 0));
  G.M = uint8_t(G.Y2 / 2 - 1);
  const long size = long(G.N) * G.M * 5 + 4;
  if (size > 32767) {
    frame_not_cut("its record of " + std::to_string(size) + " bytes exceeds 32767");
    return false;
  }
  G.Lth = int16_t(size);
  const std::optional<pc::FarPtr> block = pc::try_getmem(uint16_t(G.Lth));
  if (!block) {
    frame_not_cut("not enough memory for its record");
    return false;
  }
  // IniBuff stays at the start for WriteFl to write and free, while Buff moves on with each byte
  // stored.
  G.IniBuff = G.Buff = *block;
  pc::pokew(G.Buff, uint16_t(G.Lth));
  G.Buff += 2;
  pc::pokeb(G.Buff, G.N);
  G.Buff += 1;
  pc::pokeb(G.Buff, G.M);
  G.Buff += 1;
  const pc::DosResult open = pc::dos_create(tools::sprite_file_name(G.FileName.data()));
  if (!open.ok()) {
    print("Error opening file \n");
    pc::halt(ExitUsage);
  }
  G.handle = int16_t(open.value);
  return true;
}

void Framecut() {
  Globals& G = globals();
  for (int j = 1; j <= G.M; ++j) {
    const int Yp1 = j;
    // For Y2 = 20 the image is rows 1 to 9 and the mask rows 11 to 19; row 10 between them is not
    // read.
    const int Yp2 = G.Y2 / 2 + j;
    for (int i = 0; i <= G.N - 1; ++i) {
      const int Xp = G.X1 + 8 * i + 1;
      for (int k = 0; k <= 7; ++k) {
        // k counts from the right, so that index 0 becomes bit 0 and the leftmost pixel bit 7.
        const int Xr = Xp + 7 - k;
        G.P1[size_t(k)] = 0;
        // Columns at or past the right edge only pad the last group: colour 0, not drawn.
        if (Xr >= G.X2) {
          G.MBit[size_t(k)] = 0;
          continue;
        }
        G.P1[size_t(k)] = uint8_t(bgi::getpixel(Xr, Yp1));
        G.P2[size_t(k)] = uint8_t(bgi::getpixel(Xr, Yp2));
        if (G.P1[size_t(k)] == 0 && G.P2[size_t(k)] == FrameColour) {
          G.MBit[size_t(k)] = 0;
        } else {
          G.MBit[size_t(k)] = 1;
          bgi::putpixel(Xr, Yp1, MarkColour);
          bgi::putpixel(Xr, Yp2, MarkColour);
        }
      }
      WriteRes();
    }
  }
  WriteFl();
  G.X1 = int16_t(G.X2 + 2);
  ++G.FileName[0];
}

void WriteRes() {
  Globals& G = globals();
  uint8_t mask = 0;
  // The mask must go out first, because the loop below reuses MBit for plane bits. A pixel of
  // colour 5 sets its bit in planes 0 and 2.
  for (int i = 0; i <= 7; ++i) mask |= uint8_t(G.MBit[size_t(i)] << i);
  pc::pokeb(G.Buff, mask);
  G.Buff += 1;
  for (int p = 0; p <= 3; ++p) {
    uint8_t plane = 0;
    for (int i = 0; i <= 7; ++i) {
      G.MBit[size_t(i)] = uint8_t(G.P1[size_t(i)] >> p & 1);
      plane |= uint8_t(G.MBit[size_t(i)] << i);
    }
    pc::pokeb(G.Buff, plane);
    G.Buff += 1;
  }
}

void WriteFl() {
  Globals& G = globals();
  const auto handle = uint16_t(G.handle);
  const pc::DosResult written = pc::dos_write(handle, G.IniBuff, uint16_t(G.Lth));
  // DOS reports a full disk as a successful write of fewer bytes, so the count is checked too.
  if (!written.ok() || written.value < uint32_t(G.Lth)) {
    print("Write failed \n");
    failed(ExitWriteFailed);
  }
  pc::dos_close(handle);
  pc::freemem(G.IniBuff, uint16_t(G.Lth));
}

int main(int argc, char** argv) {
  int Gd = bgi::EGA, Gm = bgi::EGAHI;
  if (argc < 2) {
    print(pc::cp866<"Нет аргументов \n\r">());
    return ExitUsage;
  }
  if (argc < 3) {
    print(pc::cp866<"Нет имени спрайта \n\r">());
    return ExitUsage;
  }
  if (std::strlen(argv[2]) > MaxNameLength) {
    print("Sprite name longer than " + std::to_string(MaxNameLength) + " characters \n");
    return ExitUsage;
  }
  bgi::initgraph(&Gd, &Gm, nullptr);
  if (const int result = bgi::graphresult(); result != bgi::grOk) {
    print("Graphics not started (" + std::string(bgi::kDriverFileName) +
          "): " + std::string(bgi::grapherrormsg(result)) + " \n");
    if (result == bgi::grFileNotFound) bgi::explain_missing_driver_file();
    return ExitNoGraphics;
  }
  Globals& G = globals();
  std::strcpy(G.FileName.data() + 2, argv[2]);
  Show(argv[1]);
  while (Detect() == 0) {
    if (!Init()) break;
    Framecut();
  }
  pc::Regs key;  // getch: one key, not echoed, not used
  key.ax = pc::ax_of(pc::int16::kRead);
  pc::intr(pc::vec::kKeyboard, key);
  bgi::closegraph();
  return G.ExitCode;
}

}  // namespace framecut16
