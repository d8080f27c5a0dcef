#pragma once

// A made battle on an ASCII floor of the kit, for the rules that place and
// spawn: the harness's system with its hooks filled (every unit perceived,
// no kind-1014 presence), its floor built from the rows (the floor-object
// list reads the floor's size), the unit, passive and floor tables written
// into a program folder, and makers of the player and of enemies on cells.
//
//   battle_kit::floor_battle_t battle(battle_kit::two_room_floor);
//   battle.units({{.id = 10}, {.id = 500}});
//   auto player = battle.player(2, 2);

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/config_cells.h"
#include "gamedata/tables/floor_records.h"
#include "support/file_tree.h"
#include "tlib/floor_cells.h"
#include "tools/battle_kit/state/ascii_floor.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace tavrin::info {
struct passiveinf_t;
}

namespace tavrin::stratum {
class floor_t;
}

namespace tavrin::battle::unit {
class enemy_unit_t;
class player_unit_t;
}  // namespace tavrin::battle::unit

namespace battle_kit {

class floor_battle_t {
public:
    explicit floor_battle_t(const std::vector<std::string>& rows = two_room_floor);
    ~floor_battle_t();
    floor_battle_t(const floor_battle_t&) = delete;
    floor_battle_t& operator=(const floor_battle_t&) = delete;

    tavrin::battle::system_t& system() { return *system_; }
    // The same names as the state-only board's (battle/kit/state).
    tavrin::battle::system_t& state() { return *system_; }
    game_seeder_t& game() { return rig.game; }
    // The "btUnit" table of the rows; loaded on the next lookup.
    void units(const std::vector<unit_row_t>& rows);
    void unit_records(const std::vector<tavrin::info::unitinf_t>& rows);
    void passives(const std::vector<tavrin::info::passiveinf_t>& rows);
    // The floor table; the battle's floor state takes the row of `current`.
    void floors(const std::vector<tavrin::info::floorinf_t>& rows, std::int32_t current);
    // The "btConfig" cells; the rest empty.
    void config(const gamedata_test::cells_t& cells);

    // The player (record `id`, which must be in the unit table) at a cell,
    // entered into the registry.
    std::shared_ptr<tavrin::battle::unit::player_unit_t> player(std::int32_t x, std::int32_t y,
                                                                std::int32_t id = 10);
    // An enemy of record `id` (level 1, foe byte `foe`) at a cell, entered.
    std::shared_ptr<tavrin::battle::unit::enemy_unit_t> enemy(std::int32_t x, std::int32_t y,
                                                              std::int32_t id,
                                                              std::uint8_t foe = 1);

    // The recorder's lines since `from`, those starting with "build ".
    std::vector<std::string> built(std::size_t from = 0) const;

    file_testing::FileTree tree;
    system_harness_t rig;

private:
    tavrin::stratum::floor_size_t saved_size_;
    tavrin::battle::system_t* system_ = nullptr;
    std::shared_ptr<tavrin::stratum::floor_t> floor_;
};

}  // namespace battle_kit
