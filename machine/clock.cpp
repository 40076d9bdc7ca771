#include "machine/clock.h"

#include <array>

namespace pc {
namespace {

// Rough figures of real machines of the period: a 12 MHz 286 on an 8-bit card, a
// 25 MHz 386DX on a 16-bit ISA VGA, a 33 MHz 486 on a local-bus card and a 90 MHz
// Pentium on PCI. The software reals are what make the 3-D surface slow.
constexpr std::array<Profile, 4> kProfiles{{
    {"286", 1500, 450, 350, 60, 40000},
    {"386", 1000, 260, 150, 22, 9000},
    {"486", 600, 110, 60, 8, 2500},
    {"pentium", 350, 60, 35, 3, 500},
}};

}  // namespace

const Profile& default_profile() {
  return kProfiles[1];
}

std::optional<Profile> profile_by_name(std::string_view name) {
  for (const Profile& p : kProfiles)
    if (name == p.name) return p;
  return std::nullopt;
}

}  // namespace pc
