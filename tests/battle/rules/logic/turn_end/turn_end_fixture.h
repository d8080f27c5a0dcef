/*
 * Prepares a battle with its own table data, lets a test arrange units, conditions and traps, and
 * reads the results back from the order list. The constructor writes the unit rows and texts, and
 * the destructor drops the loaded tables so the next test starts from its own. A test supplies
 * condition rows through Conditions, places units and traps that take their serials from the one
 * system, and puts conditions straight into a unit's table with Hold. After the rule has run,
 * Remaining reads the table and OrdersOf and Lines filter the orders.
 */
#pragma once

// A battle on the kit's two-room floor for the turn-end rules: the player
// (record 10), a companion record (20), an enemy record (100) and a trap
// record (kind 4); condition records with one passive row each; group-2
// texts "K<key> <unit>" and the detection and removal texts; helpers that
// put conditions into a unit's table and traps on the floor, and order
// filters.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <map>
#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "gamedata/unit_tables/condition_table.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_writer.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/state/test_unit.h"

namespace turn_end_testing {

namespace battle = tavrin::battle;
namespace bu = tavrin::battle::unit;
namespace act = tavrin::battle::act;

// One id ties three things together: the kind-4 unit row, the name "Spikes" in text group 1 and
// the record that Trap looks up.
inline constexpr std::int32_t trap_record = 0x01000040;

// Holds just what differs between the condition rows of the tests. With both flag bytes left at 0
// it describes a plain condition.
struct turn_end_condition_t {
    std::int32_t id = 0;
    std::uint8_t flags_50 = 0;
    std::uint8_t flags_52 = 0;
};

// Fields are set by byte offset in a zeroed row, so whatever is not written here stays 0.
inline tavrin::info::conditioninf_t turn_end_condition_row(const turn_end_condition_t& spec) {
    tavrin::info::conditioninf_t c{};
    c.set_i32_at(0, spec.id);
    // Six pairs of 16-bit values, four bytes apart: k = 0 fills offsets 24 and 26, k = 5 fills 44
    // and 46. The last write ends before byte 48, clear of the flag bytes at 50 and 52.
    for (int k = 0; k < 6; ++k) {
        c.set_i16_at(static_cast<std::size_t>(24 + 4 * k), 3);
        c.set_i16_at(static_cast<std::size_t>(26 + 4 * k), 3);
    }
    c.set_u8_at(50, spec.flags_50);
    c.set_u8_at(52, spec.flags_52);
    return c;
}

// A passive row of `carrier`, `kind`, parameter 1 `target` and value 1.
inline tavrin::info::passiveinf_t turn_end_passive(std::int32_t carrier, std::int32_t kind,
                                                   std::int32_t target = 0, float value = 0.0f) {
    tavrin::info::passiveinf_t p{};
    p.set_i32_at(0, carrier);
    p.set_i32_at(12, kind);
    p.set_i32_at(16, target);
    p.set_f32_at(32, value);
    return p;
}

// Keeps only the low byte of each UTF-16 unit, so the result is faithful for ASCII alone; U+0142
// would come out as "B" (0x42). Texts compared through it should stay plain ASCII.
inline std::string turn_end_narrow(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        out.push_back(static_cast<char>(c));
    }
    return out;
}

class TurnEndFixture : public ::testing::Test {
protected:
    TurnEndFixture() {
        battle_.units({{.id = 10, .appearance = 11, .size = 1, .bases = {100.0f}},
                       {.id = 20, .appearance = 21, .size = 1, .bases = {80.0f}},
                       {.id = 100, .appearance = 101, .size = 1, .bases = {60.0f}},
                       {.id = trap_record, .kind = 4, .size = 1},
                       {.id = 1015, .kind = 3, .size = 1},
                       {.id = 1016, .kind = 3, .size = 1}});
        battle_.config({});
        // The turn end applies its HP changes itself while the follow-up
        // slots are empty; the routines that fill them have their own tests.
        battle_.rig.root.hooks.follow_up_hp_change.Clear();
        battle_.rig.root.hooks.follow_up_defeat.Clear();
        battle_kit::texts_t texts;
        // The K number in the text repeats its key, so an expected log line shows which entry was
        // used. The part in angle brackets is replaced when the line is built: <trap> becomes the
        // coloured trap name.
        texts[2][24] = "K24 <trap> gone";
        texts[2][293] = "K293 <str> ended";
        texts[1][10] = "Hero";
        texts[1][20] = "Ally";
        texts[1][100] = "Slime";
        texts[1][trap_record] = "Spikes";
        texts_.texts(texts);
    }
    // The body runs before the members are destroyed, so the loaded tables are dropped while the
    // battle and its data tree still exist.
    ~TurnEndFixture() override { tavrin::info::invalidate_tables(); }

    // Group-2 entries of several strings (a one-string entry is written as
    // a single text) on top of the fixture's texts.
    void TextLists(const std::map<std::int32_t, std::vector<std::string>>& group2) {
        // The object written here holds the unit names again and, in group 2, just the entries
        // passed in. The constructor's texts 24 and 293 are not repeated, so a test that relies on
        // them should pass them too.
        tavrin::tdl::writer_t w = tavrin::tdl::writer_t::open_object();
        w.put_string("1");
        {
            auto scope = w.begin_object();
            for (const auto& [key, text] : turn_end_names()) {
                w.put_string(std::to_string(key).c_str());
                w.put_string(text.c_str(), static_cast<int>(text.size()));
            }
        }
        w.put_string("2");
        {
            auto scope = w.begin_object();
            for (const auto& [key, strings] : group2) {
                w.put_string(std::to_string(key).c_str());
                // A single string is written as a bare text and any other number as an array, so
                // an empty list becomes an empty array.
                if (strings.size() == 1) {
                    w.put_string(strings[0].c_str(), static_cast<int>(strings[0].size()));
                    continue;
                }
                auto list = w.begin_array();
                for (const std::string& each : strings) {
                    w.put_string(each.c_str(), static_cast<int>(each.size()));
                }
            }
        }
        gamedata_test::write_data(battle_.tree, "btText", w.finish());
        // Comes after the write, so that the next text look-up loads the new data instead of what
        // was read before.
        tavrin::bttext::reset();
    }
    // The same four names the constructor puts into group 1. Change both places together, or a
    // test that calls TextLists will see different names.
    static std::map<std::int32_t, std::string> turn_end_names() {
        return {{10, "Hero"}, {20, "Ally"}, {100, "Slime"}, {trap_record, "Spikes"}};
    }

    battle::system_t& system() { return battle_.system(); }
    battle_kit::game_seeder_t& game() { return battle_.rig.game; }

    // The condition records (each with one kind-200 passive row of its own,
    // variant 0) and further passive rows.
    void Conditions(const std::vector<turn_end_condition_t>& specs,
                    std::vector<tavrin::info::passiveinf_t> extra_rows = {}) {
        std::vector<tavrin::info::conditioninf_t> rows;
        for (const turn_end_condition_t& spec : specs) {
            rows.push_back(turn_end_condition_row(spec));
            // The carrier is the condition's own id, so each held condition brings kind 200 with
            // it. That is why the tests expect 200 among the kinds before an expiry.
            extra_rows.push_back(turn_end_passive(spec.id, 200));
        }
        gamedata_test::write_table(battle_.tree, "btCondition", rows);
        // Orders the rows by carrier id, mixing the extra rows with the generated ones. The sort
        // is not stable, so a test must not depend on the order of two rows with the same carrier.
        std::sort(extra_rows.begin(), extra_rows.end(),
                  [](const auto& a, const auto& b) { return a.i32_at(0) < b.i32_at(0); });
        battle_.passives(extra_rows);
    }

    // A computer-controlled test unit with the side bytes.
    std::shared_ptr<battle_kit::test_unit_t> Unit(std::uint8_t ally, std::uint8_t foe,
                                                  std::int32_t record_id = 100, std::int32_t x = 2,
                                                  std::int32_t y = 2) {
        bu::init_record_t init;
        init.system = &system();
        init.serial = system().take_serial();
        // The id must be one of the unit rows written by the constructor, since the record is
        // looked up in that table.
        init.record = tavrin::info::find_unitinf(record_id);
        init.side.ally = ally;
        init.side.foe = foe;
        init.x = x;
        init.y = y;
        auto made = std::make_shared<battle_kit::test_unit_t>(init);
        made->raw_hp_value = 50.0;
        // Joining the system is what lets rules that walk the other units find this one, such as
        // the removal of a shared condition from companions.
        system().add_unit(made);
        return made;
    }

    // Writes the entry straight into the unit's table, past the rules for granting a condition, so
    // the set-up itself adds no orders.
    static void Hold(bu::unit_t& unit, std::int32_t id, double turns) {
        unit.passive_groups()->insert(tavrin::data::make_condition_entry(id, 0, turns));
    }
    // Answers with the first entry of that id, or -99.0 when there is none. Held turns should
    // therefore never be -99.0 themselves.
    static double Remaining(bu::unit_t& unit, std::int32_t id) {
        for (const auto& entry : *unit.passive_groups()) {
            if (entry.id == id) {
                return entry.value;
            }
        }
        return -99.0;
    }

    // A floor object of unit record `id` on (x, y).
    std::shared_ptr<bu::lower_t> FloorObject(std::int32_t id, std::int32_t x, std::int32_t y) {
        bu::lower_init_record_t init;
        init.system = &system();
        init.serial = system().take_serial();
        init.record = tavrin::info::find_unitinf(id);
        init.x = x;
        init.y = y;
        auto made = std::make_shared<bu::lower_t>(init);
        system().lowers->add(made);
        return made;
    }

    std::shared_ptr<bu::ltrap_t> Trap(std::int32_t rem, std::int32_t x = 3, std::int32_t y = 3) {
        bu::trap_init_record_t init;
        init.system = &system();
        init.serial = system().take_serial();
        init.record = tavrin::info::find_unitinf(trap_record);
        init.x = x;
        init.y = y;
        auto made = std::make_shared<bu::ltrap_t>(init);
        // Set before the trap joins the floor list. The value is the number of turn ends left, or
        // logic::permanent_trap_turns for a trap that does not count down.
        made->rem = rem;
        system().lowers->add(made);
        return made;
    }

    // Keeps the order of the list and shares ownership of the orders found. The cast also accepts
    // types derived from T, and a null entry is passed over.
    template <class T>
    static std::vector<std::shared_ptr<T>> OrdersOf(const act::order_list_t& orders) {
        std::vector<std::shared_ptr<T>> found;
        for (const auto& order : orders) {
            if (auto cast = std::dynamic_pointer_cast<T>(order)) {
                found.push_back(cast);
            }
        }
        return found;
    }
    // Looks at log orders only, so a test can compare the whole list of texts while other kinds of
    // order stand between them.
    static std::vector<std::string> Lines(const act::order_list_t& orders) {
        std::vector<std::string> lines;
        for (const auto& line : OrdersOf<act::log_t>(orders)) {
            lines.push_back(turn_end_narrow(line->log_text.view()));
        }
        return lines;
    }

    battle_kit::floor_battle_t battle_;
    // Built from the battle's data tree, so it has to stay declared after battle_: members are
    // initialised in the order of declaration.
    battle_kit::floor_data_t texts_{battle_.tree};
};

}  // namespace turn_end_testing
