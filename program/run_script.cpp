#include "program/run_script.h"

#include <cstdio>
#include <cstdlib>

#include "host/script.h"
#include "program/version.h"

namespace pc {

namespace {

// Settings read from one header line only.
Settings setting_from_header(const ScriptHeader::Setting& line, const std::string& where) {
  struct One {
    const ScriptHeader::Setting* line;
  } one{&line};
  try {
    return parse_settings(
        [](const char* name, void* ctx) -> std::optional<std::string> {
          const auto* s = static_cast<One*>(ctx)->line;
          if (s->name != name) return std::nullopt;
          return s->value;
        },
        &one);
  } catch (const SettingsError& e) {
    throw ScriptError(where + e.what());
  }
}

// The header's value of one setting in `to`.
void take_setting(const std::string& name, const Settings& from, Settings& to) {
  if (name == "A000_SPEED") to.machine.profile = from.machine.profile;
  if (name == "A000_SEED") to.seed = from.seed;
  if (name == "A000_HEAP") to.machine.heap_bytes = from.machine.heap_bytes;
  if (name == "A000_TICKS") to.ticks = from.ticks;
  if (name == "A000_MOUSE") to.machine.mouse = from.machine.mouse;
  if (name == "A000_ADAPTER") to.machine.adapter = from.machine.adapter;
}

}  // namespace

std::optional<std::string> env_variable(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

ScriptPlayer load_run_script(Settings& settings, std::string_view program,
                             std::optional<std::string> (*env)(const char* name)) {
  if (settings.script.empty()) return {};
  const std::string label = "A000_SCRIPT=" + settings.script;
  std::string text;
  try {
    text = read_script_file(settings.script);
  } catch (const ScriptError& e) {
    throw ScriptError(std::string("A000_SCRIPT=") + e.what());
  }
  const ScriptHeader header = parse_script_header(text, label);
  if (header.recorded) {
    if (header.program != program)
      throw ScriptError(label + ':' + std::to_string(header.program_line) + ": recorded with " +
                        header.program + ", not " + std::string(program));
    if (header.version != a000_version())
      throw ScriptError(label + ':' + std::to_string(header.version_line) + ": recorded by a000 " +
                        header.version + ", this is a000 " + std::string(a000_version()) +
                        " (record the run again with this version)");
  }
  for (const ScriptHeader::Setting& line : header.settings) {
    const Settings recorded =
        setting_from_header(line, label + ':' + std::to_string(line.line) + ": ");
    const std::optional<std::string> set = env(line.name.c_str());
    // A000_SPEED=max paces nothing and leaves the profile to the script.
    if (!set || (line.name == "A000_SPEED" && *set == "max")) {
      take_setting(line.name, recorded, settings);
    } else if (*set != line.value) {
      std::fprintf(stderr, "%s: %s=%s is set, the script was recorded with %s=%s\n", label.c_str(),
                   line.name.c_str(), set->c_str(), line.name.c_str(), line.value.c_str());
    }
  }
  return ScriptPlayer(parse_script(text, label), label, {}, settings.script);
}

std::string recorded_header(std::string_view program, const MachineConfig& config) {
  std::string h = std::string(kHeaderFirstLine) + '\n';
  h += "# program: " + std::string(program) + '\n';
  h += "# version: " + std::string(a000_version()) + '\n';
  h += std::string("# A000_SPEED=") + config.profile.name + '\n';
  h += "# A000_SEED=" + std::to_string(config.seed) + '\n';
  h += "# A000_HEAP=" + std::to_string(config.heap_bytes) + '\n';
  h += "# A000_TICKS=" + std::to_string(config.ticks) + '\n';
  h += std::string("# A000_MOUSE=") + mouse_name(config.mouse) + '\n';
  h += std::string("# A000_ADAPTER=") + adapter_name(config.adapter) + '\n';
  return h;
}

std::unique_ptr<InputRecording> open_input_recording(const Settings& settings,
                                                     const MachineConfig& config,
                                                     std::string_view program) {
  if (settings.record_input.empty()) return nullptr;
  return std::make_unique<InputRecording>(settings.record_input,
                                          "A000_RECORD_INPUT=" + settings.record_input,
                                          recorded_header(program, config));
}

}  // namespace pc
