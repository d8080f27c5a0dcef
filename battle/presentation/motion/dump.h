#pragma once

// The motion table as text, one line per motion and one per part:
//   motion <id> variant <v> name="<name>" options=<n> own=<anchor hex>/<offset>
//       list_flags=<hex> prepare=<0|1> damage=<0|1> flash=<0|1>
//   "  <list> <anchor hex> <offset> <part description>"
// Lists in the order always, graded, supported, nothing, moved, stayed;
// numbers as the shortest text that reads back to the same value.

#include <string>
#include <vector>

#include "battle/presentation/motion/motion.h"

namespace tavrin::battle::act {

std::vector<std::string> dump_motion(std::int32_t id, std::int32_t variant, const motion_t& motion);
std::vector<std::string> dump_motion_table(const motion_table_t& table);

}  // namespace tavrin::battle::act
