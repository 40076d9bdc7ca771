// The a000 version a program was built from: `git describe` of the source tree when
// it was built ("unknown" outside a git checkout). A recorded script names it.
#pragma once

#include <string_view>

namespace pc {

std::string_view a000_version();

}  // namespace pc
