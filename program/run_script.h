// The input script of a run (A000_SCRIPT) and the recording of its input
// (A000_RECORD_INPUT), joined with the settings.
//
// A recorded script's header names its program, the a000 version and the settings it
// was recorded with. A script of another program or version is refused (ScriptError,
// exit code 2). Its settings stand for those the environment leaves unset; one the
// environment sets otherwise is used, and standard error says so.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/input_recording.h"
#include "host/script_player.h"
#include "program/settings.h"

namespace pc {

// Reads the script the settings name (none: an empty player) and takes its header's
// settings into `settings`. `env` looks a variable up as the settings were read;
// `program` is the running program's name. Throws ScriptError or SettingsError.
ScriptPlayer load_run_script(Settings& settings, std::string_view program,
                             std::optional<std::string> (*env)(const char* name));

// The recording the settings ask for, with its header (none when they ask for none).
// Throws HostError when the file cannot be written.
std::unique_ptr<InputRecording> open_input_recording(const Settings& settings,
                                                     const MachineConfig& config,
                                                     std::string_view program);
// The header of a script recorded by this build of `program` with this configuration.
std::string recorded_header(std::string_view program, const MachineConfig& config);

// The environment as settings_from_env reads it.
std::optional<std::string> env_variable(const char* name);

}  // namespace pc
