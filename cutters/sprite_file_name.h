// The name of the file a cutter writes for one sprite.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// prefixed is the prefix letter and "_" followed by the sprite name as given. The
// prefix goes in front of the name's last part, so that a name that holds a
// directory (or a drive) puts the file in it: "A_out\klue" gives "out\A_klue".
inline std::string sprite_file_name(std::string_view prefixed) {
  const std::string_view prefix = prefixed.substr(0, 2), name = prefixed.substr(2);
  const size_t last = name.find_last_of("\\/:");
  if (last == std::string_view::npos) return std::string(prefixed);
  return std::string(name.substr(0, last + 1)).append(prefix).append(name.substr(last + 1));
}

}  // namespace tools
