// The page's keystrokes as the BIOS keyboard buffer holds them, with the names and
// extended keys of the window: a DOM key event's `key` (what the key types or its
// name) and `code` (the physical key, so a Russian layout's letters keep the scan
// codes of their keys).
#pragma once

#include <optional>
#include <string_view>

#include "platform/types.h"

namespace pc {

// nullopt for keys the programs never see typed (Shift, Alt, Caps Lock, ...).
std::optional<KeyStroke> dom_key(std::string_view key, std::string_view code);

}  // namespace pc
