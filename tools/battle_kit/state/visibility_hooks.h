#pragma once

// Recorders for the battle's visibility hooks: each hide or show order (or
// suborder) adds "hide <serial>" or "show <serial>" (hexadecimal serial) to
// a list of lines, so a test sees what the order emission would record.

#include <string>
#include <vector>

namespace tavrin::battle {
struct battle_hooks_t;
}

namespace battle_kit {

// Fills the four visibility hooks; a null `lines` records nothing.
void fill_visibility_hooks(tavrin::battle::battle_hooks_t& hooks, std::vector<std::string>* lines);

}  // namespace battle_kit
