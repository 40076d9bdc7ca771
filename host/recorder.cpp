#include "host/recorder.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/snapshot.h"

namespace pc {

namespace {

// Small enough that a whole demonstration stays a file one can send, and still 4:3.
constexpr int gif_width = 320;
constexpr int gif_height = 240;
constexpr int64_t ns_per_cs = 10'000'000;
constexpr int64_t min_delay_cs = 4;  // at most 25 frames a second
constexpr int max_delay_cs = 65535;  // the GIF delay field is 16 bits

bool same_picture(const ShownScreen& a, const ShownScreen& b) {
  return a.width == b.width && a.height == b.height && a.colours == b.colours &&
         a.pixels == b.pixels &&
         std::equal(a.palette.begin(), a.palette.begin() + a.colours, b.palette.begin());
}

// GIF colour tables hold a power of two entries.
int table_bits(int colours) {
  int bits = 1;
  while ((1 << bits) < colours) ++bits;
  return bits;
}

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};

class GifRecorder final : public Recorder {
 public:
  GifRecorder(std::string path, GifFileType* gif) : path_(std::move(path)), gif_(gif) {}

  // A run that ends without finish() still leaves a playable file, if it can.
  ~GifRecorder() override {
    try {
      finish(last_ns_);
    } catch (...) {
    }
    if (gif_) close_file();
  }

  void start() {
    check(EGifPutScreenDesc(gif_, gif_width, gif_height, 8, 0, nullptr));
    // The NETSCAPE2.0 application block with a loop count of 0: repeat forever.
    static const GifByteType netscape[] = "NETSCAPE2.0";
    static const GifByteType loop_forever[] = {1, 0, 0};
    check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
    check(EGifPutExtensionBlock(gif_, 11, netscape));
    check(EGifPutExtensionBlock(gif_, 3, loop_forever));
    check(EGifPutExtensionTrailer(gif_));
  }

  void add_frame(const ShownScreen& screen, uint64_t now_ns) override {
    if (finished_) return;
    if (std::optional<std::string> fault = screen_fault(screen))
      throw HostError(path_ + ": cannot record " + *fault);
    now_ns = std::max(now_ns, last_ns_);
    last_ns_ = now_ns;
    if (!started_) {
      started_ = true;
      start_ns_ = now_ns;
      pending_ = screen;
      return;
    }
    if (same_picture(pending_, screen)) return;
    const int64_t now_cs = centiseconds(now_ns);
    if (now_cs - pending_start_cs_ >= min_delay_cs) {
      write_frame(now_cs - pending_start_cs_);
      pending_start_cs_ = now_cs;
    }
    pending_ = screen;
  }

  void finish(uint64_t now_ns) override {
    if (finished_) return;
    finished_ = true;
    now_ns = std::max(now_ns, last_ns_);
    if (!started_) {
      // Nothing was shown: one black frame keeps the file a valid picture.
      start_ns_ = now_ns;
      pending_.width = gif_width;
      pending_.height = gif_height;
      pending_.pixels.assign(size_t(gif_width) * gif_height, 0);
    }
    try {
      write_frame(centiseconds(now_ns) - pending_start_cs_);
    } catch (const HostError&) {
      close_file();
      throw;
    }
    if (!close_file()) throw HostError(path_ + ": cannot write the recording: " + last_error_);
  }

 private:
  int64_t centiseconds(uint64_t now_ns) const {
    return int64_t((now_ns - start_ns_ + ns_per_cs / 2) / ns_per_cs);
  }

  void check(int status) {
    if (status != GIF_ERROR) return;
    std::string what = GifErrorString(gif_->Error);
    if (gif_->Error == E_GIF_ERR_WRITE_FAILED && errno != 0)
      what += std::string(": ") + std::strerror(errno);
    throw HostError(path_ + ": cannot write the recording: " + what);
  }

  // Closes the file; false (with last_error_) when the last bytes would not go out.
  bool close_file() {
    int error = 0;
    errno = 0;
    const bool closed = EGifCloseFile(gif_, &error) == GIF_OK;
    gif_ = nullptr;
    if (!closed) {
      last_error_ = GifErrorString(error);
      if (errno != 0) last_error_ += std::string(": ") + std::strerror(errno);
    }
    return closed;
  }

  // Scales the pending screen to the GIF's size, nearest-neighbour.
  void scale_pending() {
    scaled_.resize(size_t(gif_width) * gif_height);
    column_.resize(gif_width);
    for (int x = 0; x < gif_width; ++x) column_[size_t(x)] = x * pending_.width / gif_width;
    for (int y = 0; y < gif_height; ++y) {
      const uint8_t* from =
          &pending_.pixels[size_t(y * pending_.height / gif_height) * size_t(pending_.width)];
      uint8_t* to = &scaled_[size_t(y) * gif_width];
      if (y > 0 && (y - 1) * pending_.height / gif_height == y * pending_.height / gif_height) {
        std::memcpy(to, to - gif_width, gif_width);
        continue;
      }
      for (int x = 0; x < gif_width; ++x) to[x] = from[column_[size_t(x)]];
    }
  }

  // The part of scaled_ that differs from what the file shows already; the whole
  // picture when the colours changed, one pixel when nothing did.
  Rect changed_rect() const {
    const Rect whole{0, 0, gif_width, gif_height};
    if (shown_.empty() || shown_bits_ != table_bits(pending_.colours)) return whole;
    const size_t entries = size_t(1) << shown_bits_;
    for (size_t i = 0; i < entries; ++i) {
      const Rgb8 c = pending_.palette[i];
      if (c.r != shown_palette_[i].Red || c.g != shown_palette_[i].Green ||
          c.b != shown_palette_[i].Blue)
        return whole;
    }
    int top = gif_height, bottom = -1, left = gif_width, right = -1;
    for (int y = 0; y < gif_height; ++y) {
      const uint8_t* a = &scaled_[size_t(y) * gif_width];
      const uint8_t* b = &shown_[size_t(y) * gif_width];
      if (std::memcmp(a, b, gif_width) == 0) continue;
      top = std::min(top, y);
      bottom = y;
      int x0 = 0, x1 = gif_width - 1;
      while (a[x0] == b[x0]) ++x0;
      while (a[x1] == b[x1]) --x1;
      left = std::min(left, x0);
      right = std::max(right, x1);
    }
    if (bottom < 0) return {0, 0, 1, 1};
    return {left, top, right - left + 1, bottom - top + 1};
  }

  void write_frame(int64_t delay_cs) {
    scale_pending();
    const int bits = table_bits(pending_.colours);
    GifColorType colours[256];
    for (int i = 0; i < (1 << bits); ++i) {
      const Rgb8 c = pending_.palette[size_t(i)];
      colours[i] = {c.r, c.g, c.b};
    }
    // A delay past the 16-bit field goes out as the frame and then one-pixel
    // repeats of it.
    do {
      const int delay = int(std::min<int64_t>(delay_cs, max_delay_cs));
      delay_cs -= delay;
      put_image(bits, colours, delay);
    } while (delay_cs > 0);
  }

  void put_image(int bits, GifColorType* colours, int delay_cs) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delay_cs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension));

    const Rect r = changed_rect();
    ColorMapObject* map = GifMakeMapObject(1 << bits, colours);
    if (!map) throw HostError(path_ + ": out of memory for the recording");
    const int described = EGifPutImageDesc(gif_, r.left, r.top, r.width, r.height, false, map);
    GifFreeMapObject(map);
    check(described);
    // EGifPutLine masks the pixels to the table size in place; screen_fault has made
    // sure that changes none of them.
    for (int y = r.top; y < r.top + r.height; ++y)
      check(EGifPutLine(gif_, &scaled_[size_t(y) * gif_width + size_t(r.left)], r.width));

    shown_ = scaled_;
    shown_bits_ = bits;
    std::copy(colours, colours + (1 << bits), shown_palette_);
  }

  std::string path_;
  GifFileType* gif_;
  std::string last_error_;
  bool started_ = false, finished_ = false;
  uint64_t start_ns_ = 0, last_ns_ = 0;
  ShownScreen pending_;           // the picture on screen since pending_start_cs_
  int64_t pending_start_cs_ = 0;  // from the first frame
  std::vector<uint8_t> scaled_, shown_;
  std::vector<int> column_;
  int shown_bits_ = 0;
  GifColorType shown_palette_[256]{};
};

}  // namespace

std::unique_ptr<Recorder> open_gif_recorder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw HostError(path + ": cannot create: " + std::strerror(errno));
  int error = 0;
  GifFileType* gif = EGifOpenFileHandle(fd, &error);
  if (!gif) {
    ::close(fd);
    throw HostError(path + ": cannot start the recording: " + GifErrorString(error));
  }
  EGifSetGifVersion(gif, true);
  auto recorder = std::make_unique<GifRecorder>(path, gif);
  recorder->start();
  return recorder;
}

}  // namespace pc
