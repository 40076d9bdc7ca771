// The page's input as the machine takes it: keys with the names and extended keys of
// the window, the mouse in screen pixels, snapshots and the end of a run. Kept apart
// from the browser so that it can be tested alone.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "machine/events.h"

namespace pc {

// A DOM key event as the BIOS keyboard buffer holds it: `key` is what the key types or
// its name, `code` the physical key (so a Russian layout's letters keep the scan codes
// of their keys). nullopt for keys the programs never see typed (Shift, Alt, ...).
std::optional<KeyStroke> dom_key(std::string_view key, std::string_view code);

// One line of the page's input (fields apart by tabs) as events: "key KEY CODE" (a DOM
// key event), "mouse X Y" (screen pixels), "button N 1|0", "snap PATH" and "stop" (end
// the run as Ctrl+C does). A line the host does not know gives nothing.
void page_input(std::string_view line, std::vector<InputEvent>& out);

}  // namespace pc
