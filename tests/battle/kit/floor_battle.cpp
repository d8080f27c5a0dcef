/*
 * Sets up and tears down a battle on an ASCII floor for tests that need real placement. The
 * constructor clears the process-wide tables, makes the harness's system, builds the floor and
 * gives it to that system; the destructor undoes this and puts the global floor size back. Between
 * the two, a test writes its tables first and then places units, because placing looks records up
 * by id.
 */
#include "battle/kit/floor_battle.h"

#include <stdexcept>

#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/saved_state_reset.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/floor_kit.h"

namespace battle_kit {

namespace {

// Runs at both ends of a battle's life, so that it neither starts with tables cached by an earlier
// test nor leaves its own to the next. The floor table and the configuration are dropped by calls
// of their own.
void forget_tables() {
    gamedata_test::ResetSavedState();
    tavrin::info::invalidate_tables();
    tavrin::info::tables().floor.invalidate();
    tavrin::config::reset();
}

}  // namespace

floor_battle_t::floor_battle_t(const std::vector<std::string>& rows)
    : saved_size_(tavrin::stratum::floor_size) {
    forget_tables();
    rig.fill_hooks();
    system_ = &rig.make();
    floor_ = std::make_shared<tavrin::stratum::floor_t>();
    if (!floor_->build({}, nullptr, nullptr, ascii_floor(rows))) {
        throw std::runtime_error("kit: the floor was not built");
    }
    // The harness gets its own copy of the size, read from the finished grid, so this has to
    // follow the build.
    const tavrin::stratum::implement_t& grid = *floor_->implementation();
    rig.floor_size = {static_cast<std::uint32_t>(grid.width()),
                      static_cast<std::uint32_t>(grid.height()),
                      static_cast<std::uint32_t>(grid.cell_count())};
    system_->floor = floor_;
}

// The global size is put back after the battle and the floor are let go, so nothing their release
// does to it can outlast this object.
floor_battle_t::~floor_battle_t() {
    rig.shared().reset();
    floor_.reset();
    tavrin::stratum::floor_size = saved_size_;
    forget_tables();
}

void floor_battle_t::units(const std::vector<unit_row_t>& rows) {
    std::vector<tavrin::info::unitinf_t> records;
    for (const unit_row_t& row : rows) {
        records.push_back(unit_row(row));
    }
    unit_records(records);
}

void floor_battle_t::unit_records(const std::vector<tavrin::info::unitinf_t>& rows) {
    gamedata_test::write_table(tree, "btUnit", rows);
    // The file is written before the cache is dropped; the next lookup then reads the new rows.
    tavrin::info::invalidate_tables();
}

void floor_battle_t::passives(const std::vector<tavrin::info::passiveinf_t>& rows) {
    gamedata_test::write_table(tree, "btPassive", rows);
    tavrin::info::invalidate_tables();
}

void floor_battle_t::floors(const std::vector<tavrin::info::floorinf_t>& rows,
                            std::int32_t current) {
    gamedata_test::write_table(tree, "btFloorOrbelle", rows);
    tavrin::info::tables().floor.invalidate();
    // Looked up last: before the invalidation the answer could come from the rows loaded earlier.
    system_->floor_state->record = tavrin::info::find_floorinf(current);
}

void floor_battle_t::config(const gamedata_test::cells_t& cells) {
    gamedata_test::write_config_cells(tree, cells);
    tavrin::config::reset();
}

std::shared_ptr<tavrin::battle::unit::player_unit_t> floor_battle_t::player(std::int32_t x,
                                                                            std::int32_t y,
                                                                            std::int32_t id) {
    tavrin::battle::unit::init_record_t init;
    tavrin::battle::unit::side_t side;
    side.ally = tavrin::battle::unit::side_t::ally_player;
    // Takes the next serial from the battle's counter and the seed from its seeds, so the order in
    // which a test places units shows in both. The 4 is the facing.
    tavrin::battle::unit::make_init_record(init, system_, *system_->serial_counter,
                                           tavrin::info::find_unitinf(id), {x, y}, 4, side,
                                           system_->state().seeds, nullptr);
    auto made = tavrin::battle::make_player_unit(init);
    system_->add_unit(made);
    // Dropped so that a player cached before this one was added is not used again.
    system_->player_cache.reset();
    return made;
}

std::shared_ptr<tavrin::battle::unit::enemy_unit_t> floor_battle_t::enemy(std::int32_t x,
                                                                          std::int32_t y,
                                                                          std::int32_t id,
                                                                          std::uint8_t foe) {
    tavrin::battle::unit::enemy_init_record_t init;
    tavrin::battle::unit::side_t side;
    // Only the foe byte is set; the ally byte keeps its default.
    side.foe = foe;
    tavrin::battle::unit::make_init_record(init, system_, *system_->serial_counter,
                                           tavrin::info::find_unitinf(id), {x, y}, 4, side,
                                           system_->state().seeds, nullptr);
    auto made = tavrin::battle::make_enemy_unit(init);
    system_->add_unit(made);
    return made;
}

// `from` counts all recorded lines, not just the build lines. With "build a", "x", "build b"
// recorded, from = 1 gives "b". A `from` at or past the end gives an empty list.
std::vector<std::string> floor_battle_t::built(std::size_t from) const {
    std::vector<std::string> out;
    const auto& lines = rig.kit.recorder.lines;
    for (std::size_t i = from; i < lines.size(); ++i) {
        // Matches at position 0 only; the six characters cut off are "build " with its space.
        if (lines[i].rfind("build ", 0) == 0) {
            out.push_back(lines[i].substr(6));
        }
    }
    return out;
}

}  // namespace battle_kit
