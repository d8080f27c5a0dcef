/*
 * Sets up a small floor battle in which a test can run a single item-loss action and read back
 * what it did. A test places units, fills the bag, calls start() with a row, builds the action and
 * then runs either its global step or its compute step on chosen targets. The action leaves its
 * results in the act, the bag, the floor list and the dungeon streams, and the reading helpers
 * turn the act and the bag into plain strings. Each start() replaces the act, its targets and its
 * actions, while units, bag and floor objects carry over.
 */
#pragma once

// A floor battle for the item-loss actions: unit and item records (a hero,
// a monster, an untouchable monster, burnable scrolls, a fragile pot, a
// plain herb, a blade and a shield, a kind-5 trap, a plain trap and floor
// objects of kinds 3, 6 and 12), battle texts as visible stand-ins, the
// bag, seeded dungeon streams and one act whose actions are built the way
// the program builds them. The act's suborders and scatter record are read
// back through the kit's order dump.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/board_units.h"
#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/action.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/system.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/order_dump.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace loss_board {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;
namespace data = tavrin::data;
using strings = std::vector<std::string>;

inline constexpr std::int32_t hero_id = 10;
inline constexpr std::int32_t monster_id = 500;
inline constexpr std::int32_t untouchable_id = 501;
inline constexpr std::int32_t safe_trap_id = 600;
inline constexpr std::int32_t plain_trap_id = 601;
inline constexpr std::int32_t stone_id = 602;   // object kind 3
inline constexpr std::int32_t marker_id = 603;  // object kind 12
inline constexpr std::int32_t statue_id = 604;  // object kind 2
inline constexpr std::int32_t scroll_id = 0x02000031;
inline constexpr std::int32_t tome_id = 0x02000032;
inline constexpr std::int32_t pot_id = 0x02000033;
inline constexpr std::int32_t herb_id = 0x02000034;
inline constexpr std::int32_t blade_id = 0x03000035;
inline constexpr std::int32_t shield_id = 0x03000036;
inline constexpr std::uint32_t hero_serial = 0x20000010;

// An effect row of `kind`: ints 32, 36, 40 and floats 52, 56, 60.
inline info::skillinf_t loss_row(std::int32_t kind, std::int32_t at32, std::int32_t at36 = 0,
                                 std::int32_t at40 = 0, float at52 = 0.0f, float at56 = 0.0f,
                                 float at60 = 0.0f) {
    // All other fields stay zero. What an offset means depends on the kind: int 36 is the highest
    // count for kind 32 but the placement for kind 68, and float 52 is the chance for kinds 18, 68
    // and 70.
    info::skillinf_t row{};
    // A placeholder id for the row. A test of an item use overwrites it with the id of the item.
    row.set_i32_at(0, 0x22001D00);
    // The kind decides which class build() returns: 18 gives cremation_t, 19 remove_t, 32
    // drop_items_t and 34 sacrifice_t.
    row.set_i32_at(28, kind);
    row.set_i32_at(32, at32);
    row.set_i32_at(36, at36);
    row.set_i32_at(40, at40);
    row.set_f32_at(52, at52);
    row.set_f32_at(56, at56);
    row.set_f32_at(60, at60);
    row.set_u32_at(72, 0xFF);
    return row;
}

inline unit::side_t sides(std::uint8_t ally, std::uint8_t foe) {
    unit::side_t side;
    side.ally = ally;
    side.foe = foe;
    return side;
}

// Base fixture of the item-loss tests. It owns everything an action refers to, so the references
// given out by build(), target_of() and subject_of() last only until the next start() or the end
// of the test.
class Board : public testing::Test {
protected:
    void SetUp() override {
        info::unitinf_t safe = battle_kit::unit_row({.id = safe_trap_id, .kind = 4});
        // Both traps have record kind 4. Int 20 holds the trap's own kind, and the 5 here is what
        // separates the protecting trap from the plain one.
        safe.set_i32_at(20, 5);
        info::unitinf_t plain = battle_kit::unit_row({.id = plain_trap_id, .kind = 4});
        plain.set_i32_at(20, 3);
        // Has to run before any unit, item or floor object is made, since the helpers below look
        // their records up by id.
        battle_.unit_records({
            battle_kit::unit_row({.id = hero_id, .bases = {50, 5, 5, 5}}),
            battle_kit::unit_row({.id = monster_id, .bases = {20, 1, 1, 1}}),
            battle_kit::unit_row({.id = untouchable_id, .bases = {20, 1, 1, 1}, .flags_70 = 0x02}),
            safe,
            plain,
            battle_kit::unit_row({.id = stone_id, .kind = 3}),
            battle_kit::unit_row({.id = marker_id, .kind = 12}),
            battle_kit::unit_row({.id = statue_id, .kind = 2}),
            battle_kit::unit_row({.id = scroll_id, .appearance = 0x21000062, .kind = 6}),
            battle_kit::unit_row({.id = tome_id, .appearance = 0x21000062, .kind = 6}),
            battle_kit::unit_row({.id = pot_id, .appearance = 0x21000061, .kind = 10}),
            battle_kit::unit_row({.id = herb_id, .kind = 6}),
            battle_kit::unit_row({.id = blade_id, .kind = 7}),
            battle_kit::unit_row({.id = shield_id, .kind = 8}),
        });
        // Table 1 holds names by record id, table 2 the message patterns by text number. The
        // patterns are short and plain, so an expected line can be read off directly: 91 with
        // Hero, Scroll and 3 gives "Hero burnt Scroll x3" plus the colour marks.
        data_.texts({{1,
                      {{hero_id, "Hero"},
                       {monster_id, "Slime"},
                       {scroll_id, "Scroll"},
                       {tome_id, "Tome"},
                       {pot_id, "Pot"},
                       {herb_id, "Herb"},
                       {blade_id, "Blade"},
                       {shield_id, "Shield"}}},
                     {2,
                      {{17, "<unit> HP <str>"},
                       {91, "<unit> burnt <item> x<num>"},
                       {101, "<unit> gave all"},
                       {109, "items scattered"},
                       {226, "<item> fell"},
                       {233, "<item> off"},
                       {250, "<item> broke"},
                       {251, "<item> broke x<num>"},
                       {300, "cleared"}}}});
        // Gives each of the 30 generators its own fixed, non-zero state, so draws repeat from run
        // to run and a change in one stream cannot be mistaken for another.
        for (std::size_t i = 0; i < 30; ++i) {
            dungeon().g[i] = 0x2468ACEu + 1931u * static_cast<std::uint32_t>(i);
        }
    }
    void TearDown() override {
        // Actions go first because they were built on the act, the user's target and the use
        // context, which are released after them.
        actions_.clear();
        targets_.clear();
        user_target_.reset();
        act_.reset();
        use_.reset();
    }

    tavrin::battle::system_t& battle() { return battle_.system(); }
    data::dungeon_state_t& dungeon() { return battle_.rig.game.dungeon_record; }
    data::item_list_t& bag() { return battle_.rig.game.bag_list; }

    std::shared_ptr<unit::player_unit_t> hero(std::int32_t x = 2, std::int32_t y = 2) {
        auto made = battle_.player(x, y, hero_id);
        // Sets HP explicitly, so the hero counts as standing. Tests that need a weak or fallen
        // player set it again afterwards.
        unit::set_player_hp(*made, 40.0);
        return made;
    }
    std::shared_ptr<unit::enemy_unit_t> monster(std::int32_t x, std::int32_t y,
                                                std::int32_t id = monster_id) {
        return battle_.enemy(x, y, id);
    }

    static data::item_t stack_of(std::int32_t id, std::int32_t count) {
        data::item_t made(info::find_unitinf(id), 2);
        made.stack = count;
        return made;
    }
    // A non-zero owner is what marks an entry as worn, and by whom. Pass an id other than the
    // hero's for a piece that belongs to somebody else.
    static data::item_t worn(std::int32_t id, std::int32_t owner = hero_id) {
        data::item_t made(info::find_unitinf(id), 2);
        made.owner = owner;
        return made;
    }

    // A floor object of record `id` at a cell (a trap for kind 4).
    std::shared_ptr<unit::lower_t> object_at(std::int32_t id, std::int32_t x, std::int32_t y) {
        // The id must be one of the records registered in SetUp(), as the result is used without a
        // test for null.
        const info::unitinf_t* record = info::find_unitinf(id);
        // Traps need their own class and init record. Laid as a plain object, a kind-4 record
        // would have no trap for the kind-5 rule to find.
        if (record->kind() == 4) {
            return battle_kit::lay<unit::ltrap_t, unit::trap_init_record_t>(
                battle(), next_object_++, record, x, y);
        }
        return battle_kit::lay<unit::lower_t>(battle(), next_object_++, record, x, y);
    }

    // A new act of `user` with `row`.
    void start(const std::shared_ptr<unit::unit_t>& user, const info::skillinf_t& row) {
        // Old actions are dropped before the act, target and context they were built on are
        // replaced below.
        actions_.clear();
        targets_.clear();
        // Keeps a copy in the fixture, so the act, context and action refer to a row that outlives
        // the caller's temporary.
        row_ = row;
        act_ = std::make_unique<act::action_t>(*user, row_, act::action_t::creation_t{});
        act_->flag |= 0x01u;
        user_target_ = std::make_unique<logic::target_t>(user);
        use_ =
            std::make_unique<logic::use_context_t>(row_, 0, std::weak_ptr<unit::object_t>{}, false);
    }
    // The row's action as the program builds it.
    logic::action_t& build() {
        // Actions are kept by pointer, so building a second one for the same act does not move the
        // first, and both references stay good.
        actions_.push_back(
            logic::make_action(*act_, *user_target_, identified_, *use_, row_, nullptr));
        return *actions_.back();
    }
    template <class T>
    T& build_as() {
        // T must be the class that belongs to the row's kind. The cast checks this and reports a
        // mismatch as a test failure.
        auto* made = dynamic_cast<T*>(&build());
        EXPECT_NE(made, nullptr);
        return *made;
    }
    logic::target_t& target_of(const std::shared_ptr<unit::unit_t>& unit) {
        // One target per unit: a second call finds the first object again, along with what an
        // action has remembered for it. New ones go to the end, so the order of first calls is the
        // order in which the global step sees the victims.
        for (const auto& t : targets_) {
            if (t->unit == unit.get()) {
                return *t;
            }
        }
        targets_.push_back(std::make_unique<logic::target_t>(unit));
        return *targets_.back();
    }
    // The global step over the targets made so far.
    bool run_global(logic::action_t& action) {
        // The global step is a separate interface that only some actions have, hence the cast. It
        // works on the whole target list at once, unlike compute(), which takes one subject and
        // target.
        auto* global = dynamic_cast<logic::has_global_before_compute_t*>(&action);
        EXPECT_NE(global, nullptr);
        return global != nullptr && global->global_before_compute(targets_);
    }
    act::subject_t& subject_of(logic::action_t& action, const std::shared_ptr<unit::unit_t>& unit,
                               std::int32_t grade = 2) {
        act::subject_t& subject = action.subject_for(*unit);
        // Sets the hit grade that normally comes from an earlier hit test. The default of 2 is a
        // full hit, and the tests pass 1 for a miss.
        subject.hit() = grade;
        return subject;
    }
    bool run_compute(logic::action_t& action, const std::shared_ptr<unit::unit_t>& unit,
                     std::int32_t grade = 2) {
        return action.compute(subject_of(action, unit, grade), target_of(unit));
    }

    // The act's suborders as the order dump writes them (without the act's
    // own line and the indent).
    strings suborders() const {
        const battle_kit::order_dump_t dump = battle_kit::dump_act(*act_);
        // Fails the test if the dump met something it cannot write, so an unknown suborder cannot
        // go unnoticed.
        EXPECT_TRUE(dump.missing.empty());
        strings out;
        for (std::size_t i = 1; i < dump.lines.size(); ++i) {
            out.push_back(dump.lines[i].substr(dump.lines[i].find_first_not_of(' ')));
        }
        return out;
    }
    // The texts of the act's log lines of channel `n` ("" for every
    // channel), in order.
    strings lines(const std::string& channel = "") const {
        strings out;
        for (const std::string& line : suborders()) {
            // A prefix test. Callers pass the channel with its closing bracket, as in "6>", so
            // that channel 6 does not also match 60. The empty string matches every channel.
            if (line.rfind("show_log_t<" + channel, 0) != 0) {
                continue;
            }
            // The 7 is the length of the searched piece, from its leading space to the opening
            // quote. The text then runs to the next quote, so a text must not contain one itself.
            const std::size_t from = line.find(" text=\"") + 7;
            const std::size_t to = line.find('"', from);
            out.push_back(line.substr(from, to - from));
        }
        return out;
    }
    // The dump lines of the suborders of class `name` from their fields on.
    strings fields_of(const std::string& name) const {
        strings out;
        for (const std::string& line : suborders()) {
            // The space after the name makes the match exact, so "burn_item_t<3>" finds only that
            // instance.
            if (line.rfind(name + " ", 0) == 0) {
                std::size_t at = line.find(" moment=");
                // Skips the moment where there is one: from "name moment=3 unit=7" it keeps
                // "unit=7". Without a moment the fields start right after the name. If the moment
                // is the last field, find() returns npos, adding 1 wraps to 0, and the next line
                // turns that into an empty string.
                at = at == std::string::npos ? name.size() + 1 : line.find(' ', at + 1) + 1;
                out.push_back(at == 0 ? std::string() : line.substr(at));
            }
        }
        return out;
    }
    // The ids of the bag's entries with their counts, "id:count".
    strings bag_text() {
        // Keeps bag order, so a comparison checks the places of the entries as well as their
        // counts.
        strings out;
        for (const data::item_t& entry : bag().entries) {
            out.push_back(std::to_string(entry.id) + ":" + std::to_string(entry.count()));
        }
        return out;
    }

    // Declared before data_, whose initializer reads battle_.tree. Members are built in the order
    // of declaration, so the two must not change places.
    battle_kit::floor_battle_t battle_;
    battle_kit::floor_data_t data_{battle_.tree};
    info::skillinf_t row_{};
    std::unique_ptr<act::action_t> act_;
    std::unique_ptr<logic::target_t> user_target_;
    std::unique_ptr<logic::use_context_t> use_;
    logic::identified_set_t identified_;
    logic::target_list_t targets_;
    std::vector<std::unique_ptr<logic::action_t>> actions_;
    // Serial of the next floor object. start() does not reset it, so objects laid during different
    // acts of one test never share a serial.
    std::uint32_t next_object_ = 0x30000001u;
};

}  // namespace loss_board
