#include "program/settings.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace pc {
namespace {

template <class T>
std::optional<T> parse_number(std::string_view s) {
  T v{};
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

[[noreturn]] void bad(const char* name, const std::string& value, const char* takes) {
  throw SettingsError(std::string(name) + "=" + value + ": not a valid value; it takes " + takes);
}

bool ends_with_ignoring_case(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i])
      return false;
  return true;
}

}  // namespace

Settings parse_settings(std::optional<std::string> (*lookup)(const char*, void*), void* ctx) {
  // Shells and CI set a variable empty to mean "not set", and so it is taken.
  auto get = [lookup](const char* name, void* c) -> std::optional<std::string> {
    std::optional<std::string> v = lookup(name, c);
    if (v && v->empty()) return std::nullopt;
    return v;
  };
  Settings s;
  if (auto v = get("A000_DISPLAY", ctx)) {
    if (*v == "window")
      s.display = DisplayKind::Window;
    else if (*v == "none")
      s.display = DisplayKind::None;
    else
      bad("A000_DISPLAY", *v, "window or none");
  }
  if (auto v = get("A000_SPEED", ctx)) {
    if (*v == "max") {
      s.max_speed = true;
    } else if (auto p = profile_by_name(*v)) {
      s.machine.profile = *p;
    } else {
      bad("A000_SPEED", *v, "286, 386, 486, pentium or max");
    }
  }
  if (auto v = get("A000_SCRIPT", ctx)) s.script = *v;
  if (auto v = get("A000_RECORD", ctx)) {
    if (!ends_with_ignoring_case(*v, ".gif"))
      bad("A000_RECORD", *v, "the path of a GIF file to write, NAME.gif");
    s.record = *v;
  }
  if (auto v = get("A000_RECORD_INPUT", ctx)) {
    if (v->empty()) bad("A000_RECORD_INPUT", *v, "the path of an input script to write");
    s.record_input = *v;
  }
  if (auto v = get("A000_SEED", ctx)) {
    auto n = parse_number<uint64_t>(*v);
    if (!n) bad("A000_SEED", *v, "a whole number");
    s.seed = *n;
  }
  if (auto v = get("A000_HEAP", ctx)) {
    auto n = parse_number<uint32_t>(*v);
    if (!n || *n > kMaxHeapBytes)
      bad("A000_HEAP", *v, ("a size in bytes from 0 to " + std::to_string(kMaxHeapBytes)).c_str());
    s.machine.heap_bytes = *n;
  }
  if (auto v = get("A000_TICKS", ctx)) {
    auto n = parse_number<uint32_t>(*v);
    if (!n || *n >= kTicksPerDay)
      bad("A000_TICKS", *v, "a tick count from 0 to 1573039 (0x1800AF)");
    s.ticks = *n;
  }
  if (auto v = get("A000_MOUSE", ctx)) {
    if (*v == "driver")
      s.machine.mouse = MouseKind::Driver;
    else if (*v == "none")
      s.machine.mouse = MouseKind::None;
    else if (*v == "iret")
      s.machine.mouse = MouseKind::Iret;
    else if (*v == "dead")
      s.machine.mouse = MouseKind::Dead;
    else
      bad("A000_MOUSE", *v, "driver, none, iret or dead");
  }
  if (auto v = get("A000_ADAPTER", ctx)) {
    if (*v == "vga")
      s.machine.adapter = AdapterKind::Vga;
    else if (*v == "ega")
      s.machine.adapter = AdapterKind::Ega;
    else
      bad("A000_ADAPTER", *v, "vga or ega");
  }
  if (auto v = get("A000_CONSOLE", ctx)) {
    if (*v == "utf8")
      s.machine.console = ConsoleKind::Utf8;
    else if (*v == "cp866")
      s.machine.console = ConsoleKind::Cp866;
    else
      bad("A000_CONSOLE", *v, "utf8 or cp866");
  }
  return s;
}

const char* mouse_name(MouseKind kind) {
  switch (kind) {
    case MouseKind::Driver:
      return "driver";
    case MouseKind::None:
      return "none";
    case MouseKind::Iret:
      return "iret";
    case MouseKind::Dead:
      return "dead";
  }
  return "driver";
}

const char* adapter_name(AdapterKind kind) {
  return kind == AdapterKind::Ega ? "ega" : "vga";
}

uint32_t ticks_of_day() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  const uint64_t seconds = uint64_t(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec;
  return uint32_t(seconds * 1193182 / 65536 % kTicksPerDay);
}

MachineConfig machine_config(const Settings& s, bool in_window) {
  MachineConfig config = s.machine;
  // RandSeed is 32 bits: a larger seed is taken modulo 2^32.
  config.seed = uint32_t(s.seed ? *s.seed : uint64_t(std::time(nullptr)));
  if (s.ticks)
    config.ticks = *s.ticks;
  else if (in_window)
    config.ticks = ticks_of_day();
  return config;
}

Settings settings_from_env() {
  return parse_settings(
      [](const char* name, void*) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        if (!v) return std::nullopt;
        return std::string(v);
      },
      nullptr);
}

}  // namespace pc
