#include "host/window.h"

#include <SDL.h>
#include <dlfcn.h>
#ifdef A000_HAVE_X11
#include <SDL_syswm.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "host/keyboard.h"
#include "host/snapshot.h"
#include "host/window_layout.h"
#include "machine/cp866.h"

namespace pc {

namespace {

// SDL is loaded when a window is wanted, not with the program: a headless run maps no
// window library. Each SDL function the window calls is a pointer of the function's own
// name and type in this namespace, which the calls below find before the declaration in
// SDL's header; load_sdl() fills them in.
// clang-format off
#define A000_SDL_FUNCTIONS(X) \
  X(SDL_CreateRenderer) X(SDL_CreateTexture) X(SDL_CreateWindow) X(SDL_Delay) \
  X(SDL_DestroyRenderer) X(SDL_DestroyTexture) X(SDL_DestroyWindow) X(SDL_FillRect) \
  X(SDL_GetCurrentVideoDriver) X(SDL_GetDisplayBounds) X(SDL_GetDisplayUsableBounds) \
  X(SDL_GetError) X(SDL_GetHint) X(SDL_GetNumVideoDisplays) X(SDL_GetRendererInfo) \
  X(SDL_GetRendererOutputSize) X(SDL_GetTicks64) X(SDL_GetWindowDisplayIndex) \
  X(SDL_GetWindowFlags) X(SDL_GetWindowSize) X(SDL_GetWindowSizeInPixels) \
  X(SDL_GetWindowSurface) X(SDL_GetWindowWMInfo) X(SDL_InitSubSystem) X(SDL_LockSurface) \
  X(SDL_LockTexture) \
  X(SDL_MapRGB) X(SDL_PollEvent) X(SDL_QuitSubSystem) X(SDL_RenderClear) X(SDL_RenderCopy) \
  X(SDL_RenderPresent) X(SDL_ResetHint) X(SDL_SetHint) X(SDL_SetRenderDrawColor) \
  X(SDL_SetTextureScaleMode) X(SDL_SetWindowFullscreen) X(SDL_SetWindowMinimumSize) \
  X(SDL_SetWindowSize) X(SDL_ShowCursor) X(SDL_StartTextInput) X(SDL_UnlockSurface) \
  X(SDL_UnlockTexture) X(SDL_UpdateWindowSurface) X(SDL_UpdateWindowSurfaceRects) \
  X(SDL_WaitEventTimeout) X(SDL_WasInit)
// clang-format on

#define A000_SDL_POINTER(name) decltype(&::name) name = nullptr;
A000_SDL_FUNCTIONS(A000_SDL_POINTER)
#undef A000_SDL_POINTER

// The SDL library, loaded once and kept to the end of the process; empty with the
// loader's reason when it or one of its functions cannot be had.
const std::string& load_sdl() {
  static const std::string error = [] {
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return std::string(dlerror());
    std::string missing;
#define A000_SDL_LOOK_UP(name)                                       \
  if (!(name = reinterpret_cast<decltype(name)>(dlsym(lib, #name)))) \
    missing += missing.empty() ? #name : ", " #name;
    A000_SDL_FUNCTIONS(A000_SDL_LOOK_UP)
#undef A000_SDL_LOOK_UP
    return missing.empty() ? missing : "libSDL2-2.0.so.0 has no " + missing;
  }();
  return error;
}

// The SDL_Init hints that keep SDL out of the process's business: the machine
// installs its own SIGINT handler, and closing the window is a key, not an exit.
void set_hints() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Presenting runs at the virtual retrace rate; waiting for the host's would slow it.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
}

// The set 1 scan code of the key at an SDL key position (the physical key, so a
// Russian layout's letters keep the scan codes of their keys), 0 for keys the
// programs never see typed.
uint8_t pc_scan_code(SDL_Scancode key) {
  // SDL_SCANCODE_A .. SDL_SCANCODE_SLASH, as the unshifted US characters on them.
  static constexpr char us_keys[] = "abcdefghijklmnopqrstuvwxyz1234567890\r\x1B\b\t -=[]\\\\;'`,./";
  if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_SLASH)
    return us_scan_code(uint8_t(us_keys[key - SDL_SCANCODE_A]));
  // Keypad /, *, -, +, Enter, 1..9, 0 and . as the PC numbers them.
  static constexpr uint8_t keypad[] = {0x35, 0x37, 0x4A, 0x4E, 0x1C, 0x4F, 0x50, 0x51,
                                       0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53};
  if (key >= SDL_SCANCODE_KP_DIVIDE && key <= SDL_SCANCODE_KP_PERIOD)
    return keypad[key - SDL_SCANCODE_KP_DIVIDE];
  if (key == SDL_SCANCODE_NONUSBACKSLASH) return 0x56;
  return 0;
}

// Keys that type no text: Escape, Enter, Backspace, Tab and the extended keys.
std::optional<KeyStroke> control_key(const SDL_Keysym& k) {
  switch (k.sym) {
    case SDLK_ESCAPE:
      return keys::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return keys::Enter;
    case SDLK_BACKSPACE:
      return keys::Backspace;
    case SDLK_TAB:
      return keys::Tab;
    case SDLK_UP:
      return keys::Up;
    case SDLK_DOWN:
      return keys::Down;
    case SDLK_LEFT:
      return keys::Left;
    case SDLK_RIGHT:
      return keys::Right;
    case SDLK_HOME:
      return keys::Home;
    case SDLK_END:
      return keys::End;
    case SDLK_PAGEUP:
      return keys::PgUp;
    case SDLK_PAGEDOWN:
      return keys::PgDn;
    case SDLK_INSERT:
      return keys::Ins;
    case SDLK_DELETE:
      return keys::Del;
    default:
      break;
  }
  if (k.sym >= SDLK_F1 && k.sym <= SDLK_F12) return keys::function_key(int(k.sym - SDLK_F1) + 1);
  // With Num Lock off the keypad digits are the cursor keys; with it on they type text.
  if (!(k.mod & KMOD_NUM)) {
    switch (k.sym) {
      case SDLK_KP_1:
        return keys::End;
      case SDLK_KP_2:
        return keys::Down;
      case SDLK_KP_3:
        return keys::PgDn;
      case SDLK_KP_4:
        return keys::Left;
      case SDLK_KP_6:
        return keys::Right;
      case SDLK_KP_7:
        return keys::Home;
      case SDLK_KP_8:
        return keys::Up;
      case SDLK_KP_9:
        return keys::PgUp;
      case SDLK_KP_0:
        return keys::Ins;
      case SDLK_KP_PERIOD:
        return keys::Del;
      default:
        break;
    }
  }
  return std::nullopt;
}

// Takes the first code point off a UTF-8 text; a malformed byte is skipped as U+FFFD.
char32_t next_code_point(const char*& text) {
  const auto lead = uint8_t(*text++);
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (lead >= 0x80 && more == 0) return 0xFFFD;
  char32_t u = more == 0 ? lead : lead & (0x3F >> more);
  for (; more > 0; --more) {
    if ((uint8_t(*text) & 0xC0) != 0x80) return 0xFFFD;
    u = (u << 6) | (uint8_t(*text++) & 0x3F);
  }
  return u;
}

InputEvent key_event(KeyStroke key) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = key;
  return e;
}

class SdlWindow final : public Window {
 public:
  SdlWindow(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {}

  ~SdlWindow() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void present(const ShownScreen& screen) override {
    if (std::optional<std::string> fault = screen_fault(screen))
      throw HostError("window: cannot show " + *fault);
    const bool same_size = screen.width == shown_.width && screen.height == shown_.height;
    const bool same =
        same_size && screen.pixels == shown_.pixels && screen.palette == shown_.palette;
    if (same && !redraw_) return;
    if (!renderer_) {
      if (!same) shown_ = screen;
      draw_surface(!same);
      return;
    }
    const bool new_texture = !same_size || !texture_;
    if (new_texture) make_texture(screen.width, screen.height);
    if (!same || new_texture) upload(screen);
    if (!same) shown_ = screen;
    draw();
  }

  void refresh() override {
    if (!redraw_) return;
    if (!renderer_ && shown_.width > 0)
      draw_surface(true);
    else if (texture_)
      draw();
  }

  void poll(std::vector<InputEvent>& out) override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e, out);
  }

  void wait(std::chrono::milliseconds timeout, std::vector<InputEvent>& out) override {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, int(std::max<int64_t>(timeout.count(), 1)))) handle(e, out);
    poll(out);
  }

 private:
  // One event from SDL, as input, or as a window to be drawn again.
  void handle(const SDL_Event& e, std::vector<InputEvent>& out) {
    switch (e.type) {
      case SDL_QUIT:
        out.push_back(key_event(keys::Escape));
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) out.push_back(key_event(keys::Escape));
        // Anything that may have spoilt the picture gets it drawn again.
        redraw_ = true;
        break;
      case SDL_KEYDOWN:
        key_down(e.key.keysym, e.key.repeat != 0, out);
        break;
      case SDL_TEXTINPUT:
        text_input(e.text.text, out);
        break;
      case SDL_MOUSEMOTION:
        pointer(e.motion.x, e.motion.y, out);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        button(e.button, out);
        break;
      default:
        break;
    }
  }

  // The screen scaled into the window's own surface, for a window without a renderer:
  // the picture alone when only the screen changed, the black around it as well when
  // the window needs drawing whole.
  void draw_surface(bool changed) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    const PixelRect r = screen_rect(surface->w, surface->h, shown_.width);
    const bool whole = redraw_ || r != drawn_;
    redraw_ = false;
    if (!whole && !changed) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    uint32_t colours[256];
    for (size_t i = 0; i < 256; ++i) {
      const Rgb8 c = shown_.palette[i];
      colours[i] = SDL_MapRGB(surface->format, c.r, c.g, c.b);
    }
    scale_screen(shown_, colours, r, static_cast<uint8_t*>(surface->pixels), surface->pitch,
                 surface->format->BytesPerPixel);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    drawn_ = r;
    const SDL_Rect to{r.x, r.y, r.w, r.h};
    if (whole)
      SDL_UpdateWindowSurface(window_);
    else
      SDL_UpdateWindowSurfaceRects(window_, &to, 1);
  }

  // The texture, scaled to the window.
  void draw() {
    redraw_ = false;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const PixelRect r = picture();
    const SDL_Rect to{r.x, r.y, r.w, r.h};
    SDL_RenderCopy(renderer_, texture_, nullptr, &to);
    SDL_RenderPresent(renderer_);
  }

  void make_texture(int width, int height) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (!texture_) throw HostError(std::string("window: cannot make a texture: ") + SDL_GetError());
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  }

  void upload(const ShownScreen& screen) {
    void* pixels = nullptr;
    int pitch_bytes = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch_bytes) != 0) return;
    screen_to_argb(screen, static_cast<uint32_t*>(pixels), pitch_bytes / 4);
    SDL_UnlockTexture(texture_);
  }

  // The picture's place in renderer pixels.
  PixelRect picture() const {
    int w = 0, h = 0;
    output_size(w, h);
    return screen_rect(w, h, shown_.width);
  }

  // The size of what is drawn into, in pixels.
  void output_size(int& w, int& h) const {
    if (renderer_)
      SDL_GetRendererOutputSize(renderer_, &w, &h);
    else
      SDL_GetWindowSizeInPixels(window_, &w, &h);
  }

  void key_down(const SDL_Keysym& k, bool repeat, std::vector<InputEvent>& out) {
    text_scan_ = pc_scan_code(k.scancode);
    const bool is_enter = k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER;
    if (is_enter && (k.mod & KMOD_ALT)) {
      if (!repeat) toggle_full_screen();
      return;
    }
    // Typematic repeats reach the buffer as they would from a PC keyboard.
    if (std::optional<KeyStroke> key = control_key(k)) {
      out.push_back(key_event(*key));
      text_scan_ = 0;
    }
  }

  void text_input(const char* text, std::vector<InputEvent>& out) {
    while (*text) {
      const char32_t u = next_code_point(text);
      const std::optional<uint8_t> c = unicode_to_cp866(u);
      if (!c) continue;
      // The key that typed it when SDL said which; else the US key for the character.
      const uint8_t scan = text_scan_ ? text_scan_ : us_scan_code(*c);
      text_scan_ = 0;
      out.push_back(key_event({*c, scan}));
    }
  }

  // Full screen is the window manager's to grant, in its own time; without one
  // nothing happens, though SDL takes the window for as large as the desktop from
  // then on. So the window's size is read back from the display: a change not made
  // within half a second counts as refused, and SDL is told the size the window
  // really has, which the picture is then laid out for.
  void toggle_full_screen() {
    redraw_ = true;
    const bool leaving = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_SetWindowFullscreen(window_, leaving ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    int w = 0, h = 0;
    SDL_Rect desktop;
    if (!size_on_display(w, h) ||
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &desktop) != 0)
      return;
    auto filled = [&] { return w == desktop.w && h == desktop.h; };
    for (int waited = 0; filled() == leaving && waited < 500; waited += 10) {
      SDL_Delay(10);
      if (!size_on_display(w, h)) break;
    }
    if (!leaving && !filled()) SDL_SetWindowFullscreen(window_, 0);
    int sdl_w = 0, sdl_h = 0;
    SDL_GetWindowSize(window_, &sdl_w, &sdl_h);
    if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) &&
        (sdl_w != w || sdl_h != h))
      SDL_SetWindowSize(window_, w, h);
  }

  // The window's size as the display has it now (X: the server's own geometry);
  // false where it cannot be asked.
  bool size_on_display(int& w, int& h) const {
#ifdef A000_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // Xlib is in the process by now, loaded with SDL's X driver.
    static const auto get_attributes = reinterpret_cast<decltype(&::XGetWindowAttributes)>(
        dlsym(dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD), "XGetWindowAttributes"));
    XWindowAttributes a;
    if (!get_attributes || !get_attributes(info.info.x11.display, info.info.x11.window, &a))
      return false;
    w = a.width, h = a.height;
    return true;
#else
    (void)w, (void)h;
    return false;
#endif
  }

  // The screen pixel under a window point; false before anything was presented.
  bool pixel_at(int x, int y, ScreenPoint& at) const {
    if (shown_.width <= 0) return false;
    // Window points and renderer pixels differ on a high-density display.
    int window_w = 0, window_h = 0, out_w = 0, out_h = 0;
    SDL_GetWindowSize(window_, &window_w, &window_h);
    output_size(out_w, out_h);
    if (window_w <= 0 || window_h <= 0) return false;
    at = pointer_to_pixel(picture(), int(int64_t(x) * out_w / window_w),
                          int(int64_t(y) * out_h / window_h), shown_.width, shown_.height);
    return true;
  }

  void pointer(int x, int y, std::vector<InputEvent>& out) {
    ScreenPoint at;
    if (!pixel_at(x, y, at) || (has_pointer_ && at == pointer_)) return;
    has_pointer_ = true;
    pointer_ = at;
    InputEvent e;
    e.kind = InputEvent::Kind::MouseMove;
    e.x = at.x;
    e.y = at.y;
    out.push_back(e);
  }

  void button(const SDL_MouseButtonEvent& b, std::vector<InputEvent>& out) {
    int n;
    switch (b.button) {
      case SDL_BUTTON_LEFT:
        n = 0;
        break;
      case SDL_BUTTON_RIGHT:
        n = 1;
        break;
      case SDL_BUTTON_MIDDLE:
        n = 2;
        break;
      default:
        return;
    }
    // The press happens where the pointer is, even if no motion said so yet.
    pointer(b.x, b.y, out);
    InputEvent e;
    e.kind = InputEvent::Kind::Button;
    e.button = n;
    e.down = b.state == SDL_PRESSED;
    out.push_back(e);
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;  // nullptr: the window's own surface is drawn into
  SDL_Texture* texture_ = nullptr;
  PixelRect drawn_;     // where the surface holds the picture
  ShownScreen shown_;   // as last presented; width 0 before the first
  bool redraw_ = true;  // the window needs drawing even if the screen is unchanged
  uint8_t text_scan_ = 0;
  bool has_pointer_ = false;
  ScreenPoint pointer_;
};

// 1280x960 where the desktop has room for it (EGA at twice its size, mode 13h at
// four times), else 960x720, else 640x480.
void initial_size(int& w, int& h) {
  SDL_Rect usable{0, 0, 0, 0};
  const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0;
  for (int width : {1280, 960}) {
    // Room for the title bar and frame that the window manager adds.
    if (known && width + 16 <= usable.w && width * 3 / 4 + 64 <= usable.h) {
      w = width, h = width * 3 / 4;
      return;
    }
  }
  w = 640, h = 480;
}

// Where SDL's video is to show its windows, as the environment names it: SDL_VIDEODRIVER
// when it names a driver, else the desktop's own variable (DISPLAY for X,
// WAYLAND_DISPLAY for Wayland). Empty when nothing names a display: left to itself
// SDL would fall back to its off-screen driver and report a display where there is
// none. Reads the environment alone, so that a run without a display loads no SDL.
std::string choose_display() {
  for (const char* name : {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return std::string(name) + "=" + v;
  return {};
}

// The driver SDL is to take for that display. On an X display X is named outright, so
// that SDL does not probe for Wayland (which complains on stderr).
void hint_driver(const std::string& where) {
  if (where.starts_with("WAYLAND_DISPLAY="))
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  else if (where.starts_with("DISPLAY="))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
}

struct VideoStart {
  enum class Outcome { no_display, failed, started } outcome;
  std::string where;  // the variable that named the display, as NAME=value
  std::string error;  // SDL's reason when it failed
};

// Starts SDL's video on a display someone can see. An X server with no clients left
// resets itself and refuses connections for a moment: a program started just after
// another one closed its window (or a probe that connected and left) would find no
// display there. So an X connection is tried again for a while before it counts as
// refused.
VideoStart start_video() {
  const std::string where = choose_display();
  if (where.empty()) return {VideoStart::Outcome::no_display, {}, {}};
  if (const std::string& error = load_sdl(); !error.empty())
    return {VideoStart::Outcome::failed, where, "SDL cannot be loaded: " + error};
  hint_driver(where);
  set_hints();
  const char* hinted = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const bool x11 = hinted && std::string_view(hinted) == "x11";
  const Uint64 give_up = SDL_GetTicks64() + 2000;
  while (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (!x11 || SDL_GetTicks64() >= give_up)
      return {VideoStart::Outcome::failed, where, SDL_GetError()};
    SDL_Delay(20);
  }
  const char* current = SDL_GetCurrentVideoDriver();
  const std::string_view driver = current ? current : "";
  const bool asked = where.starts_with("SDL_VIDEODRIVER=");
  if (!asked && (driver == "offscreen" || driver == "dummy")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return {VideoStart::Outcome::no_display, {}, {}};
  }
  if (SDL_GetNumVideoDisplays() < 1) {
    const std::string error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return {VideoStart::Outcome::failed, where, error.empty() ? "it has no screen" : error};
  }
  return {VideoStart::Outcome::started, where, {}};
}

// The start of SDL's video that display_available() made, kept for the window that
// open_window() makes next: probing and opening connect to the display once, so that
// no reset of the display's server falls between them.
bool g_probe_started = false;

// The renderer for the window, or nullptr where the picture is better drawn straight
// into the window's own surface. On X the renderer is GL, and where the server has no
// GL of its own (a virtual server, a remote display) that is a software rasteriser
// spending milliseconds and a crowd of threads on every frame; a scaled copy into the
// window's shared image costs a fraction of that, and not much more than a texture
// upload where there is a GPU. SDL's own software renderer is no cheaper than the
// copy either.
SDL_Renderer* renderer_for(SDL_Window* window) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::string_view(driver) == "x11") {
    // Left to itself SDL would back the window's surface with a GL texture after all.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  SDL_RendererInfo info;
  if (renderer && SDL_GetRendererInfo(renderer, &info) == 0 &&
      (info.flags & SDL_RENDERER_SOFTWARE)) {
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  return renderer;
}

}  // namespace

bool display_available() {
  if (g_probe_started || (SDL_WasInit && SDL_WasInit(SDL_INIT_VIDEO))) return true;
  const VideoStart start = start_video();
  g_probe_started = start.outcome == VideoStart::Outcome::started;
  // A display was named but refused: say why the program shows no window.
  if (start.outcome == VideoStart::Outcome::failed)
    std::fprintf(stderr, "window: the display of %s cannot be opened: %s; running without one\n",
                 start.where.c_str(), start.error.c_str());
  return g_probe_started;
}

std::unique_ptr<Window> open_window(const std::string& title) {
  if (!std::exchange(g_probe_started, false)) {
    const VideoStart start = start_video();
    if (start.outcome == VideoStart::Outcome::no_display) return nullptr;
    if (start.outcome == VideoStart::Outcome::failed)
      throw HostError("window: the display of " + start.where +
                      " cannot be opened: " + start.error);
  }
  int w, h;
  initial_size(w, h);
  SDL_Window* window =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = window ? renderer_for(window) : nullptr;
  if (!renderer && !(window && SDL_GetWindowSurface(window))) {
    const std::string error = SDL_GetError();
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw HostError("window: cannot open a window: " + error);
  }
  SDL_SetWindowMinimumSize(window, 320, 240);
  // The programs draw their own pointer.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  return std::make_unique<SdlWindow>(window, renderer);
}

}  // namespace pc
