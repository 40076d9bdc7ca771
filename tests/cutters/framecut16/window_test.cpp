// framecut16 in a window: the picture with its marks in colour 14 is what the
// display shows while the program waits for its key. Needs a display (CTest runs
// it under Xvfb when xvfb-run is installed) and the screen grabbers xwd and convert.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "sheet.h"
#include "tests/support/temp_dir.h"

namespace framecut16::test {
namespace {

namespace fs = std::filesystem;

struct Rgb {
  uint8_t r, g, b;
};

// The whole X display as RGB pixels, or nothing if it cannot be grabbed.
std::vector<Rgb> grab_display(const std::string& dir, int& width, int& height) {
  const std::string ppm = dir + "/display.ppm";
  const std::string command =
      "xwd -root -silent | /usr/bin/convert xwd:- ppm:'" + ppm + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  std::vector<uint8_t> bytes;
  try {
    bytes = read_file(ppm);
  } catch (const std::exception&) {
    return {};
  }
  // P6, width, height, maximum value (comments between), one white-space byte, the pixels.
  size_t at = 0;
  auto number = [&] {
    while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#')) {
      if (bytes[at] == '#')  // a comment runs to the end of its line
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      else
        ++at;
    }
    int v = 0;
    while (at < bytes.size() && std::isdigit(bytes[at])) v = v * 10 + (bytes[at++] - '0');
    return v;
  };
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return {};
  at = 2;
  width = number();
  height = number();
  if (number() != 255) return {};
  ++at;
  if (bytes.size() - at < size_t(width) * size_t(height) * 3) return {};
  std::vector<Rgb> out(size_t(width) * size_t(height));
  for (size_t i = 0; i < out.size(); ++i, at += 3)
    out[i] = {bytes[at], bytes[at + 1], bytes[at + 2]};
  return out;
}

TEST(Framecut16Window, ShowsThePictureWithItsMarks) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
  if (std::system("command -v xwd >/dev/null && test -x /usr/bin/convert") != 0)
    GTEST_SKIP() << "xwd or ImageMagick's convert missing";
  pc::test::TempDir dir;
  fs::copy_file(fs::path(A000_RUN_DIR) / "EGAVGA.BGI", dir.file("EGAVGA.BGI"));
  Picture pic;
  pic.frame(0, 201, 161);  // one large sprite, drawn everywhere: 200 x 79 marks per half
  for (int y = 1; y < 80; ++y)
    for (int x = 1; x < 201; ++x) pic.at(x, y) = 9, pic.at(x, 80 + y) = 0;
  write_file(dir.file("sheet.pcx"), encode_pcx16(pic));

  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.file("").c_str()) != 0) _exit(126);
    setenv("A000_DISPLAY", "window", 1);
    const std::string program = std::string(A000_BIN_DIR) + "/framecut16";
    execl(program.c_str(), program.c_str(), "sheet.pcx", "W.SPR", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  // The cut is over once its file is whole; the program then waits for its key.
  const size_t record = 5 * 25 * 79 + 4;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::error_code ignored;
  while (std::chrono::steady_clock::now() < deadline &&
         fs::file_size(dir.file("A_W.SPR"), ignored) != record)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a few frames presented since
  int w = 0, h = 0;
  const std::vector<Rgb> shot = grab_display(dir.file(""), w, h);
  kill(pid, SIGINT);  // ends the key wait as Ctrl+C does
  int status = 0;
  waitpid(pid, &status, 0);

  // Under the picture's palette colour 14 is yellow, the frame white and the
  // sprite's colour 9 light blue, which the marks have covered everywhere.
  ASSERT_FALSE(shot.empty()) << "the display could not be grabbed";
  int yellow = 0, white = 0, blue = 0;
  for (const Rgb& p : shot) {
    yellow += p.r == 255 && p.g == 255 && p.b == 85;
    white += p.r == 255 && p.g == 255 && p.b == 255;
    blue += p.r == 85 && p.g == 85 && p.b == 255;
  }
  EXPECT_GE(yellow, 2 * 200 * 79);  // the window is at least as large as the screen
  EXPECT_GE(white, 2 * (202 + 162));
  EXPECT_EQ(blue, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(fs::file_size(dir.file("A_W.SPR"), ignored), record);
}

}  // namespace
}  // namespace framecut16::test
