// The input-script parser: a script is refused with a ScriptError naming its line,
// or gives events in order of time, each on a line of the script.
#include "host/script.h"

#include <string_view>

#include "fuzz/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<pc::ScriptEvent> events;
  try {
    events = pc::parse_script(text, "fuzz.script");
  } catch (const pc::ScriptError& e) {
    if (std::string_view(e.what()).substr(0, 12) != "fuzz.script:")
      fuzz::finding(std::string("a refusal that names no line: ") + e.what());
    return 0;
  }
  int lines = 1;
  for (char c : text) lines += c == '\n';
  for (size_t i = 0; i < events.size(); ++i) {
    if (i && events[i].time_ns < events[i - 1].time_ns) fuzz::finding("events go back in time");
    if (events[i].line < 1 || events[i].line > lines) fuzz::finding("an event on no line");
  }
  return 0;
}
