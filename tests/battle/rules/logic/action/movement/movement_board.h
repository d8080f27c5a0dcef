/*
 * Sets up a battle in which one moving action can be built and run directly against chosen units.
 * The constructor writes the unit records and texts, the unit methods place hero, enemies and
 * companion, make() builds the action, and run() computes it for one target. The results are then
 * read from the units, from the act or from the act's dump. The order matters: the acting unit
 * must exist before make(), and run() and the dump readers dereference pointers that are null
 * until make() has filled them.
 */
#pragma once

// The board of the moving actions' tests: one open room on the kit's ASCII
// floor, the hero, a companion record, two enemy records (one of size 2),
// the battle texts the actions log, and the act of one action.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/board_units.h"
#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/state/system.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/state/order_dump.h"

namespace movement_board {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;
using cell_t = tavrin::horizontal_t<std::int32_t>;

// These are record ids, not unit serials. The same number keys the unit row and, for all but the
// rock, the name in text group 1, so a new id needs an entry in both places if the log is to name
// the unit.
inline constexpr std::int32_t hero_id = 10;
inline constexpr std::int32_t aide_id = 20;
inline constexpr std::int32_t slime_id = 500;
inline constexpr std::int32_t ogre_id = 510;
inline constexpr std::int32_t rock_id = 520;
inline constexpr std::int32_t king_id = 530;

// One room of 10 x 6 cells (x 1..10, y 1..6) inside a wall; one pillar at
// (8, 5).
// clang-format off
inline const std::vector<std::string> room_floor = {
    "############",
    "#1111111111#",
    "#1111111111#",
    "#1111111111#",
    "#1111111111#",
    "#1111111#11#",
    "#1111111111#",
    "############",
};
// clang-format on

// An effect row of `kind` with the words at 32, 36 and 40.
inline info::skillinf_t effect_row(std::int32_t kind, std::int32_t w32, std::int32_t w36 = 0,
                                   std::int32_t w40 = 0) {
    info::skillinf_t row{};
    // The number is also the key of "Rush" in the board's texts; change both together.
    row.set_i32_at(0, 0x22001C00);
    row.set_i32_at(28, kind);
    row.set_i32_at(32, w32);
    row.set_i32_at(36, w36);
    row.set_i32_at(40, w40);
    return row;
}

class board_t {
public:
    explicit board_t(const std::vector<std::string>& rows = room_floor) : battle(rows) {
        // The first base is the HP that player() and companion() set by hand, 50 and 30. The
        // ogre's size 2 gives it a 2x2 footprint, and the rock's flags_70 bit 0x02 marks the
        // record that the swap tests expect to be refused as a partner.
        battle.unit_records({
            battle_kit::unit_row({.id = hero_id, .kind = 1, .bases = {50, 5, 5, 5}}),
            battle_kit::unit_row({.id = aide_id, .kind = 1, .bases = {30, 4, 4, 4}}),
            battle_kit::unit_row({.id = slime_id, .kind = 1, .bases = {20, 1, 1, 1}}),
            battle_kit::unit_row({.id = ogre_id, .kind = 1, .size = 2, .bases = {60, 1, 1, 1}}),
            battle_kit::unit_row(
                {.id = rock_id, .kind = 1, .bases = {10, 1, 1, 1}, .flags_70 = 0x02}),
            battle_kit::unit_row({.id = king_id, .kind = 1, .bases = {90, 1, 1, 1}}),
        });
        texts.texts({{1,
                      {{hero_id, "Hero"},
                       {aide_id, "Aide"},
                       {slime_id, "Slime"},
                       {ogre_id, "Ogre"},
                       {king_id, "King"},
                       {0x22001C00, "Rush"}}},
                     {2,
                      {{143, "<unit> joins <str>"},
                       {144, "<unit> appears"},
                       {172, "They gather"},
                       {228, "<unit> cannot use <skill>"}}}});
    }
    // The action goes first, because make() built it from references to the act, the user target
    // and the use context. The battle is a member and outlives this body, so the units' system
    // still stands while the targets let go of their units.
    ~board_t() {
        action.reset();
        targets.clear();
        user_target.reset();
        act.reset();
        use.reset();
    }
    // A copied board would need an action bound to its own row and identified set, while the
    // existing one was built on the members of this board.
    board_t(const board_t&) = delete;
    board_t& operator=(const board_t&) = delete;

    tavrin::battle::system_t& system() { return battle.system(); }

    // Directions count clockwise from north, 0 to 7, with y growing downwards: the default 2 looks
    // east, and the enemies' default 4 looks south.
    std::shared_ptr<unit::player_unit_t> player(cell_t cell, std::int32_t dir = 2) {
        auto made = battle.player(cell.x, cell.y, hero_id);
        made->set_hp(50.0, false);
        made->dir = dir;
        // The player heads the party chain.
        system().register_in_party_chain(made);
        return made;
    }
    std::shared_ptr<unit::enemy_unit_t> enemy(cell_t cell, std::int32_t id = slime_id,
                                              std::int32_t dir = 4) {
        auto made = battle.enemy(cell.x, cell.y, id);
        // Full HP comes from the unit's own record, so the same method serves the slime, the ogre
        // and the rock without a number per id.
        made->set_hp(made->max_hp(), false);
        made->dir = dir;
        return made;
    }
    // The companion's facing goes in through its init record, unlike the other two, whose dir is
    // set after they are placed. It joins the party chain as the player does; enemies do not.
    std::shared_ptr<unit::unit_t> companion(cell_t cell, std::int32_t dir = 4) {
        auto made = battle_kit::enter(
            system(),
            tavrin::battle::make_valet_unit(battle_kit::counted_record<unit::valet_init_record_t>(
                system(), aide_id, cell.x, cell.y, battle_kit::side_of(unit::side_t::ally_valet, 0),
                dir)));
        system().register_in_party_chain(made);
        made->set_hp(30.0, false);
        return made;
    }

    // The act of `user` with an action of class T over `row`.
    template <class T>
    T& make(const std::shared_ptr<unit::unit_t>& user, const info::skillinf_t& made_row) {
        // Callers pass a temporary from effect_row(), so the row is copied into the board first,
        // and the act, the use context and the action are all built on that copy.
        row = made_row;
        act = std::make_unique<act::action_t>(*user, row, act::action_t::creation_t{});
        user_target = std::make_unique<logic::target_t>(user);
        use =
            std::make_unique<logic::use_context_t>(row, 0, std::weak_ptr<unit::object_t>{}, false);
        auto made = std::make_unique<T>(*act, *user_target, identified, *use, row, nullptr);
        // The reference is taken while the concrete type is still known. Moving the unique_ptr
        // into the base pointer leaves the object where it is, so the reference stays valid for as
        // long as the board keeps this action.
        T& out = *made;
        action = std::move(made);
        return out;
    }
    logic::target_t& target_of(const std::shared_ptr<unit::unit_t>& who) {
        // The list holds pointers, so a target handed out earlier stays in place when the list
        // grows.
        targets.push_back(std::make_unique<logic::target_t>(who));
        return *targets.back();
    }
    // compute of the action for `who`, its subject hit at `hit`.
    bool run(const std::shared_ptr<unit::unit_t>& who, std::int32_t hit = 2) {
        logic::target_t& target = target_of(who);
        // Tests ask for the subject of the same unit again after run() to read what compute wrote
        // into it.
        act::subject_t& subject = action->subject_for(*who);
        subject.hit() = hit;
        return action->compute(subject, target);
    }
    // The act's suborder dump lines that contain `name`.
    std::vector<std::string> dumped(const std::string& name) const {
        std::vector<std::string> out;
        // The act is dumped anew on each call, so the answer shows its state now, not at the time
        // of run().
        for (const std::string& line : battle_kit::dump_act(*act).lines) {
            if (line.find(name) != std::string::npos) {
                out.push_back(line);
            }
        }
        return out;
    }
    // The texts of the act's log lines of form show_log_t<N>.
    std::vector<std::string> lines(const std::string& form) const {
        std::vector<std::string> out;
        for (const std::string& line : battle_kit::dump_act(*act).lines) {
            const std::size_t at = line.find(" text=\"");
            if (line.find(form) == std::string::npos || at == std::string::npos) {
                continue;
            }
            // The 7 is the length of the marker: a space, "text", the equals sign and the opening
            // quote. The text runs to the next quote; if there were none, substr would simply take
            // the rest of the line.
            const std::size_t from = at + 7;
            out.push_back(line.substr(from, line.find('"', from) - from));
        }
        return out;
    }

    // Declaration order matters here: texts is initialised from battle.tree, and members are
    // destroyed in reverse, so the battle goes last.
    battle_kit::floor_battle_t battle;
    battle_kit::floor_data_t texts{battle.tree};
    info::skillinf_t row{};
    std::unique_ptr<act::action_t> act;
    std::unique_ptr<logic::target_t> user_target;
    std::unique_ptr<logic::use_context_t> use;
    logic::identified_set_t identified;
    logic::target_list_t targets;
    // Held by the base type, so run() works for whichever action make() was asked for.
    std::unique_ptr<logic::action_t> action;
};

// For a unit of size 2 this is the top-left cell: an ogre at (4, 3) covers x 4..5 and y 3..4.
inline cell_t origin_of(const unit::unit_t& who) {
    return {who.x, who.y};
}

}  // namespace movement_board
