#pragma once

// Which floor the battle is on and how it is called: the set-up of the game
// mode from a floor, the entry floor of a stage, a floor's terrain value,
// its display names and the direction in which the player lies as seen
// from a cell. The floor table is "btFloorOrbelle" (gamedata/tables/floors.h); the
// names come from the battle texts (group 1 by stage id, group 0 the
// formats).

#include <cstdint>
#include <string>

namespace tavrin::battle {

class game_link_t;
class state_t;

// Sets the game data's mode values from `floor` (a serial or a stage id)
// and commits the floor's record to the integer variables. The mode is 0
// unless `mode_switch` is set, then 1 for the stages 0x25100008 and
// 0x25100009, 3 for 0x2510000A. The mode values are set before the look-up
// (difficulty 1 with a mode, else 0) and again after it with the stage's
// difficulty (1, 2, 3 for those three stages). Returns the record's stage
// id; 0 with a log line for an unknown floor.
std::int32_t init_floor(game_link_t& game, std::int32_t floor, std::int32_t mode_switch,
                        std::int32_t parameter, bool flag);

// The serial of the first record of the stage of `value` (a stage id or a
// serial); 0 when there is none.
std::int32_t find_entry_floor_serial(std::int32_t value);

// The script's terrain query: 0 for an unknown serial; the stage id when
// its bits 20-23 are all 0, else the terrain value of the floor's field.
std::uint32_t terrain_value(std::int32_t serial);

// The display name of floor `serial`: the stage's name (group 1), put into
// the format of group 0, key 128 when the floor is marked (flag 0x0100
// without 0x4000). Empty when the floor or its name is unknown.
std::u16string floor_name(std::int32_t serial);
// The extended name: the stage's name and the floor number (integer
// variable 6's low 16 bits) in the format of group 0, key 124 + variable
// 6's byte 2; the plain name without that format.
std::u16string floor_name_ex(const game_link_t& game, std::int32_t serial);

// The direction (0-7) in which the player's footprint centre lies as seen
// from the script cell {x, z} (offset by 2, and by half the footprint of
// unit record `unit_id` less one); -1 when the two points coincide; 4
// without a battle or a player.
std::int32_t get_opposite_dir(state_t* battle, std::int32_t x, std::int32_t z,
                              std::int32_t unit_id);

}  // namespace tavrin::battle
