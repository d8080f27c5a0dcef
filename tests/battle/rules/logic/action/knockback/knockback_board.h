/*
 * Sets up a knock-back on a small walled floor and lets a test read what it did. The constructor
 * loads unit records, passives and texts, then the test places units on cells. The calls have an
 * order: make builds the act and its action from a user and a row, target adds units with a hit
 * level, and run performs the step after the hits are computed. Results are read from the units,
 * from subject_of and from lines, which picks the log texts out of the act's dump. The act's
 * objects refer to members of the board, so the board must outlive them and is not copied.
 */
#pragma once

// A small battle for the push line and the knock-back: one room of 8 x 3
// cells (x 1..8, y 1..3) inside a wall, enemies and rocks on cells, the
// knock-back's texts and crash ratios, and an act of a user with a
// knock-back row.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/board_units.h"
#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/knockback/knockback.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/state/system.h"
#include "gamedata/unit_tables/condition_table.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/state/order_dump.h"

namespace knockback_board {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;
using cell_t = tavrin::horizontal_t<std::int32_t>;
using rect_t = tavrin::h_rect_t<std::int32_t>;

inline constexpr std::int32_t hero_id = 10;
// A companion with passive kind 131 (a party rule the planner's dry run
// cares about).
inline constexpr std::int32_t aide_id = 20;
// The default enemy. Its 250 max HP at a crash ratio of 0.01 gives 2.5, an exact half, so ordinary
// crashes test the rounding as well.
inline constexpr std::int32_t slime_id = 500;
// A fixed unit (bit 1 of byte 70).
inline constexpr std::int32_t rock_id = 501;
// Bit 5 of byte 70: its pile-up and fall codes are recorded.
inline constexpr std::int32_t loud_id = 502;
// A unit of size 2 that covers 2 x 2 cells; placed at (6, 1) its footprint is [6, 8) x [1, 3).
inline constexpr std::int32_t ogre_id = 503;
// Passive kind 136: never pushed.
inline constexpr std::int32_t stone_id = 504;
// Kind-7 rows 0.5, 1.5, -0.25 and -0.75.
inline constexpr std::int32_t tough_id = 505;

// clang-format off
inline const std::vector<std::string> room_floor = {
    "##########",
    "#11111111#",
    "#11111111#",
    "#11111111#",
    "##########",
};
// clang-format on

// A knock-back row: `aim` (byte 32), `distance` (36), `turn` (40).
inline info::skillinf_t knockback_row(std::int32_t distance, std::int32_t aim = 0,
                                      std::int32_t turn = 0) {
    // The row starts zeroed, so bytes not set here read 0. With aim 0 the push follows the line
    // from user to target, with aim 1 the user's facing; turn 1 also turns the targets round.
    info::skillinf_t row{};
    row.set_i32_at(0, 0x22001B00);
    row.set_i32_at(28, 21);
    row.set_i32_at(32, aim);
    row.set_i32_at(36, distance);
    row.set_i32_at(40, turn);
    return row;
}

class board_t {
public:
    // The records go in before any unit is placed, since enemy, player and companion look their
    // unit up by id. The first base is the max HP that the crash damage is worked out from.
    board_t() {
        battle_.unit_records({
            battle_kit::unit_row({.id = hero_id, .kind = 1, .bases = {50, 5, 5, 5}}),
            battle_kit::unit_row({.id = aide_id, .kind = 1, .bases = {30, 4, 4, 4}}),
            battle_kit::unit_row({.id = slime_id, .kind = 1, .bases = {250, 1, 1, 1}}),
            battle_kit::unit_row(
                {.id = rock_id, .kind = 1, .bases = {100, 1, 1, 1}, .flags_70 = 0x02}),
            battle_kit::unit_row(
                {.id = loud_id, .kind = 1, .bases = {150, 1, 1, 1}, .flags_70 = 0x20}),
            battle_kit::unit_row({.id = ogre_id, .kind = 1, .size = 2, .bases = {400, 1, 1, 1}}),
            battle_kit::unit_row({.id = stone_id, .kind = 1, .bases = {100, 1, 1, 1}}),
            battle_kit::unit_row({.id = tough_id, .kind = 1, .bases = {250, 1, 1, 1}}),
        });
        // Each row is tied to its unit by the carrier id, so a unit placed with that id has the
        // passive without further setup. The four kind-7 rows share one carrier to show which of
        // them count.
        battle_.passives({battle_kit::passive_row({.carrier = aide_id, .kind = 131}),
                          battle_kit::passive_row({.carrier = stone_id, .kind = 136}),
                          battle_kit::passive_row({.carrier = tough_id, .kind = 7, .r1 = 0.5f}),
                          battle_kit::passive_row({.carrier = tough_id, .kind = 7, .r1 = 1.5f}),
                          battle_kit::passive_row({.carrier = tough_id, .kind = 7, .r1 = -0.25f}),
                          battle_kit::passive_row({.carrier = tough_id, .kind = 7, .r1 = -0.75f})});
        // Table 1 holds the unit names and table 2 the log texts by key. Each text is worded
        // differently, so a finished line shows which key made it: key 14 with Slime and 2 becomes
        // "[ff8000]Slime[] takes 2[]".
        texts_.texts({{1,
                       {{hero_id, "Hero"},
                        {aide_id, "Aide"},
                        {slime_id, "Slime"},
                        {rock_id, "Rock"},
                        {loud_id, "Loud"},
                        {ogre_id, "Ogre"},
                        {stone_id, "Stone"},
                        {tough_id, "Tough"}}},
                      {2,
                       {{14, "<unit> takes <num><col>"},
                        {204, "<unit> is knocked back"},
                        {205, "<unit> is blown away"},
                        {206, "<unit> is in the way"},
                        {207, "<col>the wall[]"},
                        {208, "<unit> is struck"}}}});
    }
    // The action goes first because it was built on the act, the user's target and the use
    // context. The battle with its units is declared first among the members and so is destroyed
    // last.
    ~board_t() {
        action_.reset();
        targets_.clear();
        user_target_.reset();
        act_.reset();
        use_.reset();
    }
    // The action is built from references to this board's members; a copy would still be tied to
    // the first board.
    board_t(const board_t&) = delete;
    board_t& operator=(const board_t&) = delete;

    tavrin::battle::system_t& system() { return battle_.system(); }

    // A negative hp means full HP. 0.0 is a value of its own and places a unit that is already
    // felled, so the test is for at least zero and not for more than zero.
    std::shared_ptr<unit::unit_t> enemy(cell_t cell, std::int32_t id = slime_id, double hp = -1.0) {
        auto made = battle_.enemy(cell.x, cell.y, id);
        made->set_hp(hp >= 0.0 ? hp : made->max_hp(), false);
        return made;
    }
    std::shared_ptr<unit::player_unit_t> player(cell_t cell) {
        auto made = battle_.player(cell.x, cell.y, hero_id);
        made->set_hp(50.0, false);
        return made;
    }

    // An ally on the valet side with the aide's passive 131. It is also registered in the party
    // chain, a step the other two helpers leave out.
    std::shared_ptr<unit::unit_t> companion(cell_t cell) {
        auto made = battle_kit::enter(
            system(),
            tavrin::battle::make_valet_unit(battle_kit::counted_record<unit::valet_init_record_t>(
                system(), aide_id, cell.x, cell.y, battle_kit::side_of(unit::side_t::ally_valet, 0),
                2)));
        system().register_in_party_chain(made);
        made->set_hp(30.0, false);
        return made;
    }

    // The unit holds passive group `group` (one row of kind 1).
    void hold_group(unit::unit_t& unit, std::int32_t group) {
        // The entry keeps a pointer to the row, so the row has to live in passives_ and not in a
        // local variable.
        const info::passiveinf_t& row = passives_.make({.carrier = group, .kind = 1});
        tavrin::data::condition_entry_t entry;
        entry.id = group;
        entry.passive = &row;
        entry.key = 1;
        unit.granted_passives()->insert(entry);
        // The entry is put straight into the unit's set, so values cached from the earlier set
        // must be dropped by hand.
        unit.clear_caches();
    }

    // Must come before target, run and subject_of, which all go through action_. The row is copied
    // to row_ first and the objects are built from that copy, so a test may pass a temporary such
    // as knockback_row(2).
    logic::knockback_t& make(const std::shared_ptr<unit::unit_t>& user,
                             const info::skillinf_t& row) {
        row_ = row;
        act_ = std::make_unique<act::action_t>(*user, row_, act::action_t::creation_t{});
        user_target_ = std::make_unique<logic::target_t>(user);
        use_ =
            std::make_unique<logic::use_context_t>(row_, 0, std::weak_ptr<unit::object_t>{}, false);
        action_ = std::make_unique<logic::knockback_t>(*act_, *user_target_, identified_, *use_,
                                                       row_, nullptr);
        return *action_;
    }
    // A target of the act with its subject at hit level `hit`.
    void target(const std::shared_ptr<unit::unit_t>& unit, std::int32_t hit = 2) {
        targets_.push_back(std::make_unique<logic::target_t>(unit));
        // The subject's hit level is written by hand in place of a computed hit: 2 counts as hit
        // and 1 as missed.
        action_->subject_for(*unit).hit() = hit;
    }
    // Runs only this one step of the action, so no ordinary hit damage is dealt and a change in HP
    // comes from the crashes.
    void run() { action_->global_after_compute(targets_, 2); }

    act::subject_t& subject_of(const unit::unit_t& unit) {
        return action_->subject_for(const_cast<unit::unit_t&>(unit));
    }

    // The texts of the act's show_log_t<6> lines, in order.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const std::string& line : battle_kit::dump_act(*act_).lines) {
            const std::size_t at = line.find(" text=\"");
            if (line.find("show_log_t<6>") == std::string::npos || at == std::string::npos) {
                continue;
            }
            // 7 is the length of the marker with its leading space and opening quote. The text
            // then runs to the next quote, so texts used with this helper must not contain one.
            const std::size_t from = at + 7;
            out.push_back(line.substr(from, line.find('"', from) - from));
        }
        return out;
    }

    // Declared first because texts_ is built from battle_.tree, and members are set up in the
    // order of declaration.
    battle_kit::floor_battle_t battle_{room_floor};
    battle_kit::floor_data_t texts_{battle_.tree};
    battle_kit::passive_rows_t passives_;
    // The action's own copy of the row, declared before the objects built from it so that it is
    // destroyed after them.
    info::skillinf_t row_{};
    std::unique_ptr<act::action_t> act_;
    std::unique_ptr<logic::target_t> user_target_;
    std::unique_ptr<logic::use_context_t> use_;
    logic::identified_set_t identified_;
    logic::target_list_t targets_;
    std::unique_ptr<logic::knockback_t> action_;
};

}  // namespace knockback_board
