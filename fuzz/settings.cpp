// The settings: the input's lines are the values of the A000_* variables in turn (a
// line "-" leaves one unset). A bad value is refused with a SettingsError that names
// its variable; nothing else may come out of them.
#include "program/settings.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/target.h"

namespace {

constexpr std::array<const char*, 10> kNames{
    "A000_DISPLAY", "A000_SPEED", "A000_SCRIPT", "A000_RECORD",  "A000_SEED",
    "A000_HEAP",    "A000_TICKS", "A000_MOUSE",  "A000_ADAPTER", "A000_CONSOLE"};

struct Values {
  std::array<std::optional<std::string>, kNames.size()> of;
};

std::optional<std::string> lookup(const char* name, void* ctx) {
  const Values& v = *static_cast<const Values*>(ctx);
  for (size_t i = 0; i < kNames.size(); ++i)
    if (std::string_view(kNames[i]) == name) return v.of[i];
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Values values;
  for (size_t i = 0; i < kNames.size() && !text.empty(); ++i) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    if (line != "-") values.of[i] = std::string(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  try {
    const pc::Settings s = pc::parse_settings(lookup, &values);
    if (s.machine.heap_bytes > pc::kMaxHeapBytes) fuzz::finding("a heap larger than memory");
  } catch (const pc::SettingsError& e) {
    const std::string_view said = e.what();
    bool named = false;
    for (const char* n : kNames) named = named || said.find(n) != std::string_view::npos;
    if (!named) fuzz::finding(std::string("a refusal that names no variable: ") + e.what());
  }
  return 0;
}
