/*
 * Sets up a battle state from a floor drawn as text rows and from game tables written into the
 * board's own file tree. Construction builds the floor, hands it to the state and then derives the
 * seeds and generators from the game's values; the form with recorded hooks runs all of that first
 * and adds to it. Table writers store their rows and drop what was loaded, so a record has to be
 * written before a unit naming it is made. The floor size and the loaded tables are shared by the
 * whole program, so the destructor puts the size back and forgets the tables.
 */
#include "battle/kit/state/state_floor_board.h"

#include <stdexcept>

#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/data/seed_block.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/saved_state_reset.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"

namespace battle_kit {

namespace {

// Runs at both ends of a board's life, because loaded tables and config outlive a single board:
// without it a test could read rows that an earlier board wrote into its own tree.
void forget_tables() {
    gamedata_test::ResetSavedState();
    tavrin::info::invalidate_tables();
    tavrin::info::tables().floor.invalidate();
    tavrin::config::reset();
}

}  // namespace

state_floor_board_t::state_floor_board_t(const std::vector<std::string>& rows)
    : saved_size_(tavrin::stratum::floor_size) {
    // The tree member already exists here, and saved_size_ was taken in the initializer list,
    // before the floor is built.
    forget_tables();
    floor_ = std::make_shared<tavrin::stratum::floor_t>();
    if (!floor_->build({}, nullptr, nullptr, ascii_floor(rows))) {
        throw std::runtime_error("kit: the floor was not built");
    }
    const tavrin::stratum::implement_t& grid = *floor_->implementation();
    // Kept in a member and not in a local, since the list made from it below goes on reading it.
    size_ = {static_cast<std::uint32_t>(grid.width()), static_cast<std::uint32_t>(grid.height()),
             static_cast<std::uint32_t>(grid.cell_count())};
    tavrin::battle::state_t& battle = board_.state;
    // The state and the board both own the floor, so it lives until both pointers are released.
    battle.floor = floor_;
    battle.lowers = std::make_shared<tavrin::battle::lower_list_t>(size_);
    // The seed block and the floor's three generators as a made battle
    // derives them from the game's integer values.
    std::vector<std::int32_t> values(board_.game.int_value_count());
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = board_.game.int_value(i);
    }
    // Every generator is derived from this block, so it has to be filled first. The values were
    // copied just above: an integer value changed through game() after construction reaches
    // neither the seeds nor the generators.
    battle.seeds = tavrin::battle::derive_seed_block(values);
    battle.placement_generator =
        tavrin::battle::derive_generator(battle.seeds, tavrin::battle::placement_recipe);
    battle.trap_generator =
        tavrin::battle::derive_generator(battle.seeds, tavrin::battle::trap_recipe);
    battle.relocation_generator =
        tavrin::battle::derive_generator(battle.seeds, tavrin::battle::relocation_recipe);
}

state_floor_board_t::state_floor_board_t(const std::vector<std::string>& rows, recorded_hooks_t)
    : state_floor_board_t(rows) {
    // The delegated constructor has finished by now, so the floor is in place and battle.seeds is
    // ready for the generators derived below.
    tavrin::battle::state_t& battle = board_.state;
    recorder.fill_hooks();
    // The root brings its own globals, so the act serial is set on the recorder's globals and not
    // on the ones board_ holds.
    board_.state.attach_root(&recorder.root, &recorder.root.globals, &recorder.root.hooks);
    // What a made battle holds besides: the first act's serial, the floor
    // state and the rest of the floor's generators.
    recorder.root.globals.kept.act_serial = 1;
    battle.floor_state = std::make_unique<tavrin::battle::floor_state_t>();
    // A plain pointer to what floor_state owns; code that replaces floor_state must set this view
    // again.
    battle.floor_state_view = battle.floor_state.get();
    battle.terrain_flags = std::make_unique<std::uint32_t>(0u);
    battle.item_generator =
        tavrin::battle::derive_generator(battle.seeds, tavrin::battle::item_recipe);
    for (std::size_t i = 0; i < tavrin::battle::generator_set_t::member_count; ++i) {
        battle.acquisition_generators[i] =
            tavrin::battle::derive_generator(battle.seeds, tavrin::battle::acquisition_recipes[i]);
    }
    battle.bomb_generator =
        tavrin::battle::derive_generator(battle.seeds, tavrin::battle::bomb_recipe);
}

// Units go first, then the floor-object list and both owners of the floor, while size_ is still
// alive for the list. The shared floor size is put back once the board has let go of its floor.
// The tables are forgotten while the tree still exists, because members are destroyed only after
// this body.
state_floor_board_t::~state_floor_board_t() {
    board_.state.units.clear();
    board_.state.lowers.reset();
    board_.state.floor.reset();
    floor_.reset();
    tavrin::stratum::floor_size = saved_size_;
    forget_tables();
}

void state_floor_board_t::units(const std::vector<unit_row_t>& rows) {
    std::vector<tavrin::info::unitinf_t> records;
    records.reserve(rows.size());
    for (const unit_row_t& row : rows) {
        records.push_back(unit_row(row));
    }
    unit_records(records);
}

void state_floor_board_t::unit_records(const std::vector<tavrin::info::unitinf_t>& rows) {
    gamedata_test::write_table(tree, "btUnit", rows);
    tavrin::info::invalidate_tables();
}

void state_floor_board_t::passives(const std::vector<tavrin::info::passiveinf_t>& rows) {
    gamedata_test::write_table(tree, "btPassive", rows);
    tavrin::info::invalidate_tables();
}

void state_floor_board_t::floors(const std::vector<tavrin::info::floorinf_t>& rows,
                                 std::int32_t current) {
    gamedata_test::write_table(tree, "btFloorOrbelle", rows);
    tavrin::info::tables().floor.invalidate();
    // A board made without recorded hooks has no floor state, and then current is ignored. The
    // lookup follows the invalidate, so it reads the rows just written and not a table loaded
    // earlier.
    if (board_.state.floor_state != nullptr) {
        board_.state.floor_state->record = tavrin::info::find_floorinf(current);
    }
}

void state_floor_board_t::config(const gamedata_test::cells_t& cells) {
    gamedata_test::write_config_cells(tree, cells);
    tavrin::config::reset();
}

std::shared_ptr<tavrin::battle::unit::player_unit_t> state_floor_board_t::player(std::int32_t x,
                                                                                 std::int32_t y,
                                                                                 std::int32_t id) {
    tavrin::battle::state_t& battle = board_.state;
    tavrin::battle::unit::init_record_t init;
    tavrin::battle::unit::side_t side;
    side.ally = tavrin::battle::unit::side_t::ally_player;
    tavrin::battle::unit::make_init_record(init, &battle, *battle.serial_counter,
                                           tavrin::info::find_unitinf(id), {x, y}, 4, side,
                                           battle.seeds, nullptr);
    auto made = tavrin::battle::make_player_unit(init);
    battle.add_unit(made);
    // A player cached before this unit was entered would be out of date, so the cache is cleared
    // after add_unit.
    battle.player_cache.reset();
    return made;
}

std::shared_ptr<tavrin::battle::unit::enemy_unit_t> state_floor_board_t::enemy(std::int32_t x,
                                                                               std::int32_t y,
                                                                               std::int32_t id,
                                                                               std::uint8_t foe) {
    tavrin::battle::state_t& battle = board_.state;
    tavrin::battle::unit::enemy_init_record_t init;
    tavrin::battle::unit::side_t side;
    // Only the foe byte is set; the ally field, which player() fills, keeps its default.
    side.foe = foe;
    tavrin::battle::unit::make_init_record(init, &battle, *battle.serial_counter,
                                           tavrin::info::find_unitinf(id), {x, y}, 4, side,
                                           battle.seeds, nullptr);
    auto made = tavrin::battle::make_enemy_unit(init);
    battle.add_unit(made);
    return made;
}

}  // namespace battle_kit
