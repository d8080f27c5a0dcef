#pragma once

// A battle state on an ASCII floor, for the rules that place and spawn on
// the state alone: the state board, the floor holder built from the rows,
// the floor-object list over the floor's size, the seeds and the floor's
// generators as a made battle derives them, the unit table written into the
// program folder, and makers of the player and of enemies on cells. No
// battle system, facade or script host. With recorded_hooks, the state also
// holds what the rules of an act read of a made battle: the kit's root with
// the program's action builders and its hooks filled by the recorder
// (tools/battle_kit/state/hook_recorder.h), the act serial 1, the floor
// state and the item, acquisition and bomb generators.
//
//   battle_kit::state_floor_board_t board(battle_kit::two_room_floor);
//   board.units({{.id = 10}, {.id = 500}});
//   auto player = board.player(2, 2);

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/state/state_board.h"
#include "gamedata/config_cells.h"
#include "support/file_tree.h"
#include "tlib/floor_cells.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/state/ascii_floor.h"
#include "tools/battle_kit/state/hook_recorder.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace tavrin::info {
struct floorinf_t;
struct passiveinf_t;
}  // namespace tavrin::info

namespace tavrin::stratum {
class floor_t;
}

namespace tavrin::battle::unit {
class enemy_unit_t;
class player_unit_t;
}  // namespace tavrin::battle::unit

namespace battle_kit {

class state_floor_board_t {
public:
    struct recorded_hooks_t {};
    static constexpr recorded_hooks_t recorded_hooks{};

    explicit state_floor_board_t(const std::vector<std::string>& rows = two_room_floor);
    state_floor_board_t(const std::vector<std::string>& rows, recorded_hooks_t);
    ~state_floor_board_t();
    state_floor_board_t(const state_floor_board_t&) = delete;
    state_floor_board_t& operator=(const state_floor_board_t&) = delete;

    tavrin::battle::state_t& state() { return board_.state; }
    game_seeder_t& game() { return board_.game; }

    // The "btUnit" table of the rows; loaded on the next lookup.
    void units(const std::vector<unit_row_t>& rows);
    void unit_records(const std::vector<tavrin::info::unitinf_t>& rows);
    void passives(const std::vector<tavrin::info::passiveinf_t>& rows);
    // The floor table; the state's floor state takes the row of `current`
    // (with recorded hooks).
    void floors(const std::vector<tavrin::info::floorinf_t>& rows, std::int32_t current);
    // The "btConfig" cells; the rest empty.
    void config(const gamedata_test::cells_t& cells);

    // The player (record `id`, which must be in the unit table) at a cell,
    // entered into the state's units.
    std::shared_ptr<tavrin::battle::unit::player_unit_t> player(std::int32_t x, std::int32_t y,
                                                                std::int32_t id = 10);
    // An enemy of record `id` (level 1, foe byte `foe`) at a cell, entered.
    std::shared_ptr<tavrin::battle::unit::enemy_unit_t> enemy(std::int32_t x, std::int32_t y,
                                                              std::int32_t id,
                                                              std::uint8_t foe = 1);

    file_testing::FileTree tree;
    // The root with the recorded hooks (attached with recorded_hooks only).
    hook_recorder_t recorder;

private:
    tavrin::stratum::floor_size_t saved_size_;
    // The grid size the floor-object list reads.
    tavrin::stratum::floor_size_t size_;
    std::shared_ptr<tavrin::stratum::floor_t> floor_;
    // Last: the units it holds go before the floor and the sizes.
    state_board_t board_;
};

// The two-room board with the kit's recorded hooks, made by default.
class recorded_floor_board_t : public state_floor_board_t {
public:
    recorded_floor_board_t() : state_floor_board_t(two_room_floor, recorded_hooks) {}
};

}  // namespace battle_kit
