#pragma once

// Where the device input's commands enter the player-use flow: a movement
// command and a direct skill. Moves one cell and bumps into a unit go
// through the screen's walk command; the other kinds wait for the flow's
// own entries and leave one trace line.

#include <cstdint>

namespace tavrin::battle {
class main_t;
}
namespace tavrin::battle::unit {
class player_unit_t;
}

namespace tavrin::battle::input {

struct movement_command_t;

// True when a step opened; false for the kinds that wait for the flow.
bool run_movement_call(main_t& screen, unit::player_unit_t& player,
                       const movement_command_t& command);
void use_direct_skill_call(main_t& screen, unit::player_unit_t& player, std::int32_t skill);

}  // namespace tavrin::battle::input
