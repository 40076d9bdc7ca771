#include "host/recorder.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "machine/clock.h"
#include "machine/host_interface.h"

namespace pc {

namespace {

constexpr uint64_t ns_per_cs = 10'000'000;
constexpr int64_t slot_cs = 2;  // one sample each: at most 50 pictures a second
constexpr uint64_t slot_ns = slot_cs * ns_per_cs;
constexpr int64_t max_delay_cs = 65535;  // the GIF delay field is 16 bits
// Browsers play a delay under 2 cs as 10 cs: no split-off part is made that short.
constexpr int64_t min_split_cs = 2;

using Palette = std::array<Rgb8, 256>;

bool same_picture(const ShownScreen& a, const ShownScreen& b) {
  return a.width == b.width && a.height == b.height && a.colours == b.colours &&
         a.pixels == b.pixels &&
         std::equal(a.palette.begin(), a.palette.begin() + a.colours, b.palette.begin());
}

bool blank(const ShownScreen& s) {
  return std::all_of(s.pixels.begin(), s.pixels.end(), [&](uint8_t c) { return c == s.pixels[0]; });
}

// GIF colour tables hold a power of two entries, at least two.
int table_bits(int colours) {
  int bits = 1;
  while ((1 << bits) < colours) ++bits;
  return bits;
}

// On the 4:3 monitor a pixel is (4 / width) wide and (3 / height) high; the GIF
// keeps width / height as (byte + 15) / 64.
GifByteType aspect_byte(int width, int height) {
  const double ratio = 4.0 * height / (3.0 * width);
  return GifByteType(std::clamp<long>(std::lround(ratio * 64 - 15), 1, 255));
}

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};

// The GIF file: its screen, colour tables and frames, and the picture it shows.
class GifWriter {
 public:
  GifWriter(std::string path, GifFileType* gif) : path_(std::move(path)), gif_(gif) {}
  ~GifWriter() {
    if (gif_) close_file();
  }

  // One frame shown for delay_cs. Until a screen that is not blank gives the GIF its
  // size, blank ones wait, kept as their one colour.
  void put(const ShownScreen& screen, int64_t delay_cs) {
    if (!started_ && blank(screen)) {
      waiting_.push_back(
          {{screen.width, screen.height, screen.colours, {screen.pixels[0]}, screen.palette},
           delay_cs});
      return;
    }
    if (!started_) start(screen);
    put_split(screen, delay_cs);
  }

  // Writes what waits and closes the file; throws HostError on failure. A run that
  // showed only blank screens gets the size of the first.
  void close() {
    if (!started_) {
      assert(!waiting_.empty());
      const ShownScreen first = waiting_.front().screen;
      start(first);
    }
    if (!close_file()) throw HostError(path_ + ": cannot write the recording: " + last_error_);
  }

  // Closes the file after a failure, keeping the first error.
  void abandon() {
    if (gif_) close_file();
  }

 private:
  struct Waiting {
    ShownScreen screen;  // blank: its one pixel stands for all of them
    int64_t delay_cs;
  };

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

  ColorMapObject* colour_map(int bits, const Palette& palette) {
    GifColorType colours[256];
    for (int i = 0; i < (1 << bits); ++i) {
      const Rgb8 c = palette[size_t(i)];
      colours[i] = {c.r, c.g, c.b};
    }
    ColorMapObject* map = GifMakeMapObject(1 << bits, colours);
    if (!map) throw HostError(path_ + ": out of memory for the recording");
    return map;
  }

  // The GIF's screen and global colour table are the first picture's, then the
  // frames that waited for them.
  void start(const ShownScreen& first) {
    started_ = true;
    width_ = first.width;
    height_ = first.height;
    global_bits_ = table_bits(first.colours);
    global_ = first.palette;
    gif_->AspectByte = aspect_byte(width_, height_);
    ColorMapObject* map = colour_map(global_bits_, global_);
    const int described = EGifPutScreenDesc(gif_, width_, height_, 8, 0, map);
    GifFreeMapObject(map);
    check(described);
    // The NETSCAPE2.0 application block with a loop count of 0: repeat forever.
    static const GifByteType netscape[] = "NETSCAPE2.0";
    static const GifByteType loop_forever[] = {1, 0, 0};
    check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
    check(EGifPutExtensionBlock(gif_, 11, netscape));
    check(EGifPutExtensionBlock(gif_, 3, loop_forever));
    check(EGifPutExtensionTrailer(gif_));
    for (const Waiting& w : waiting_) put_split(w.screen, w.delay_cs);
    waiting_.clear();
    waiting_.shrink_to_fit();
  }

  // A delay past the 16-bit field goes out as the frame and then one-pixel repeats.
  void put_split(const ShownScreen& screen, int64_t delay_cs) {
    fit(screen);
    const int bits = table_bits(screen.colours);
    do {
      int64_t delay = std::min(delay_cs, max_delay_cs);
      if (delay_cs - delay > 0 && delay_cs - delay < min_split_cs) delay -= min_split_cs;
      delay_cs -= delay;
      put_image(bits, screen.palette, int(delay));
    } while (delay_cs > 0);
  }

  // The screen at the GIF's size, in frame_.
  void fit(const ShownScreen& s) {
    frame_.resize(size_t(width_) * size_t(height_));
    if (s.pixels.size() == 1 || blank(s)) {
      std::fill(frame_.begin(), frame_.end(), s.pixels[0]);
      return;
    }
    if (s.width == width_ && s.height == height_) {
      std::copy(s.pixels.begin(), s.pixels.end(), frame_.begin());
      return;
    }
    std::fill(frame_.begin(), frame_.end(), 0);
    const int w = std::min(width_, s.width);
    for (int y = 0; y < std::min(height_, s.height); ++y)
      std::copy_n(&s.pixels[size_t(y) * size_t(s.width)], w, &frame_[size_t(y) * size_t(width_)]);
  }

  // What a frame must draw: the pixels of frame_ whose number differs from the shown
  // one, or whose colour does. All of them when the table size changed.
  struct Change {
    Rect rect;
    bool all = false;
    bool recoloured[256] = {};
    // A number that no pixel to draw has: the frame draws it nowhere, so the pixels
    // in the rectangle that stay as they are need not be stored. -1 when there is none.
    int transparent = -1;

    bool draws(const uint8_t* frame, const uint8_t* shown, int x) const {
      return all || frame[x] != shown[x] || recoloured[frame[x]];
    }
  };

  Change what_changed(int bits, const Palette& palette) const {
    Change change;
    if (shown_.empty() || bits != shown_bits_) {
      change.rect = {0, 0, width_, height_};
      change.all = true;
      return change;
    }
    bool any_recoloured = false;
    for (int i = 0; i < (1 << bits); ++i) {
      change.recoloured[i] = palette[size_t(i)] != shown_palette_[size_t(i)];
      any_recoloured = any_recoloured || change.recoloured[i];
    }
    bool drawn[256] = {};
    int top = height_, bottom = -1, left = width_, right = -1;
    for (int y = 0; y < height_; ++y) {
      const uint8_t* a = &frame_[size_t(y) * size_t(width_)];
      const uint8_t* b = &shown_[size_t(y) * size_t(width_)];
      if (!any_recoloured && std::memcmp(a, b, size_t(width_)) == 0) continue;
      int x0 = width_, x1 = -1;
      for (int x = 0; x < width_; ++x) {
        if (!change.draws(a, b, x)) continue;
        drawn[a[x]] = true;
        x0 = std::min(x0, x);
        x1 = x;
      }
      if (x1 < 0) continue;
      top = std::min(top, y);
      bottom = y;
      left = std::min(left, x0);
      right = std::max(right, x1);
    }
    if (bottom < 0) {
      // Nothing to draw: one pixel, as it stands, carries the frame.
      change.rect = {0, 0, 1, 1};
      change.all = true;
      return change;
    }
    change.rect = {left, top, right - left + 1, bottom - top + 1};
    const bool* free = std::find(drawn, drawn + (1 << bits), false);
    if (free != drawn + (1 << bits)) change.transparent = int(free - drawn);
    return change;
  }

  void put_image(int bits, const Palette& palette, int delay_cs) {
    const Change change = what_changed(bits, palette);
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delay_cs;
    control.TransparentColor = change.transparent < 0 ? NO_TRANSPARENT_COLOR : change.transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension));

    const Rect r = change.rect;
    const bool global = bits == global_bits_ &&
                        std::equal(global_.begin(), global_.begin() + (1 << bits), palette.begin());
    ColorMapObject* map = global ? nullptr : colour_map(bits, palette);
    // giflib keeps a copy of the last local table and forgets it, unfreed, when a frame
    // has none.
    if (global && gif_->Image.ColorMap) {
      GifFreeMapObject(gif_->Image.ColorMap);
      gif_->Image.ColorMap = nullptr;
    }
    const int described = EGifPutImageDesc(gif_, r.left, r.top, r.width, r.height, false, map);
    GifFreeMapObject(map);
    check(described);
    shown_.resize(frame_.size());
    line_.resize(size_t(r.width));
    for (int y = r.top; y < r.top + r.height; ++y) {
      const uint8_t* from = &frame_[size_t(y) * size_t(width_) + size_t(r.left)];
      uint8_t* shown = &shown_[size_t(y) * size_t(width_) + size_t(r.left)];
      for (int x = 0; x < r.width; ++x)
        line_[size_t(x)] = change.draws(from, shown, x) ? from[x] : uint8_t(change.transparent);
      std::copy_n(from, r.width, shown);
      check(EGifPutLine(gif_, line_.data(), r.width));
    }
    shown_bits_ = bits;
    shown_palette_ = palette;
  }

  std::string path_;
  GifFileType* gif_;
  std::string last_error_;
  bool started_ = false;
  std::vector<Waiting> waiting_;
  int width_ = 0, height_ = 0;
  int global_bits_ = 0;
  Palette global_{};
  std::vector<uint8_t> frame_;  // the frame being written, at the GIF's size
  std::vector<uint8_t> shown_;  // the colour numbers the file shows
  std::vector<uint8_t> line_;   // a row of the frame as stored
  int shown_bits_ = 0;
  Palette shown_palette_{};  // the table of the last frame: the colours of shown_
};

// The screens as they come, sampled every 2 cs into frames for the writer.
class GifRecorder final : public Recorder {
 public:
  GifRecorder(std::string path, GifFileType* gif) : path_(path), writer_(std::move(path), gif) {}

  // A run that ends without finish() still leaves a playable file, if it can.
  ~GifRecorder() override {
    try {
      finish(last_ns_);
    } catch (...) {
    }
  }

  void add_frame(const ShownScreen& screen, uint64_t now_ns) override {
    if (finished_) return;
    if (std::optional<std::string> fault = screen_fault(screen))
      throw HostError(path_ + ": cannot record " + *fault);
    // A program that reaches no interrupt point at a retrace has its screen presented
    // late: it is the screen of the retrace all the same.
    now_ns = std::max(now_ns - now_ns % kFramePeriodNs, last_ns_);
    last_ns_ = now_ns;
    if (!started_) {
      started_ = true;
      start_ns_ = now_ns - now_ns % ns_per_cs;
    } else {
      sample_before(now_ns);
    }
    current_ = screen;
  }

  void finish(uint64_t now_ns) override {
    if (finished_) return;
    finished_ = true;
    now_ns = std::max(now_ns, last_ns_);
    if (!started_) {
      // Nothing was shown: one black frame keeps the file a valid picture.
      start_ns_ = now_ns - now_ns % ns_per_cs;
      current_ = {320, 200, 16, std::vector<uint8_t>(320 * 200, 0), {}};
    }
    try {
      sample_before(now_ns);
      const int64_t total_cs = int64_t((now_ns - start_ns_ + ns_per_cs / 2) / ns_per_cs);
      // The sample's frame ends with its 2 cs or the run, the last screen after it.
      // A sample lies over half a centisecond before the end, so it keeps at least 1 cs.
      if (!sampled_any_) {
        writer_.put(current_, total_cs);
      } else if (same_picture(sampled_, current_)) {
        writer_.put(sampled_, total_cs - slot_cs * int64_t(sampled_slot_));
      } else {
        const int64_t end_cs = std::min(slot_cs * int64_t(samples_), total_cs);
        writer_.put(sampled_, end_cs - slot_cs * int64_t(sampled_slot_));
        writer_.put(current_, total_cs - end_cs);
      }
      writer_.close();
    } catch (const HostError&) {
      writer_.abandon();
      throw;
    }
  }

 private:
  // Takes the samples due before now_ns, at (2k + 1) cs from the start: they all see
  // current_. A sampled picture goes to the writer when a sample sees another one.
  void sample_before(uint64_t now_ns) {
    const uint64_t since_ns = now_ns - start_ns_;
    const uint64_t due = since_ns > ns_per_cs ? (since_ns - ns_per_cs + slot_ns - 1) / slot_ns : 0;
    if (due <= samples_) return;
    if (!sampled_any_ || !same_picture(sampled_, current_)) {
      if (sampled_any_) writer_.put(sampled_, slot_cs * int64_t(samples_ - sampled_slot_));
      sampled_any_ = true;
      sampled_ = current_;
      sampled_slot_ = samples_;
    }
    samples_ = due;
  }

  std::string path_;
  GifWriter writer_;
  bool started_ = false, finished_ = false;
  uint64_t start_ns_ = 0, last_ns_ = 0;
  ShownScreen current_;  // the screen on the monitor now
  bool sampled_any_ = false;
  ShownScreen sampled_;        // the picture of the samples from sampled_slot_ on
  uint64_t sampled_slot_ = 0;  // its first sample
  uint64_t samples_ = 0;       // the samples taken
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
  return std::make_unique<GifRecorder>(path, gif);
}

}  // namespace pc
