#pragma once

// The battle log's lines of one battle-text group, each text filled in by
// the caller: the floor objects' stepped lines and the trap flow's.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavrin::bttext {
class message_t;
}

namespace tavrin::battle {

// Every text of battle-text group `group` (keys 0 up to its count), each
// filled by `fill`, appended to `out`; nothing for a missing group, and a
// missing key is skipped.
void add_group_lines(std::int32_t group, std::vector<std::u16string>& out,
                     const std::function<void(bttext::message_t&)>& fill);

}  // namespace tavrin::battle
