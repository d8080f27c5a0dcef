// A battle saved and restored on the kit: new serials with every reference
// remapped, floor objects on and off the floor, the companions' order, the
// markers and the refused second restore.

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/system.h"
#include "gamedata/sections/reserve.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/unit_tables/passive_table.h"
#include "save_fixture.h"
#include "tlib/info_tables.h"

namespace {

using save_testing::document_t;
using save_testing::write_object;
using tavrin::tdl::writer_t;
namespace unit = tavrin::battle::unit;
using tavrin::battle::system_t;

// Battles are filled with units and floor objects, or documents are written by hand, and then
// restored into a second battle from fresh(). Restored units get new serials, so the tests find
// them by position and check that whatever named an old serial now names the new one. The rig
// holds one battle at a time while its game outlives both, which is why the reservations are
// checked in the game and not in the document. The last test reads the rig's recorder to pin the
// order of the presentation calls.
class Restore : public testing::Test {
protected:
    void SetUp() override { battle.units(save_testing::save_rows); }

    std::vector<std::uint8_t> save() {
        return write_object([&](writer_t& w) { battle.system().serialize(w); });
    }
    // A battle made for the restore; its serials start far from the saved
    // ones, so that a kept serial would show.
    system_t& fresh() {
        // The old battle is the way to the floor, so the floor is held here before the reset lets
        // that battle go.
        floor_ = battle.rig.system().floor;
        battle.rig.shared().reset();
        system_t& made = battle.rig.make(false);
        made.floor = floor_;
        *made.serial_counter = 0x100;
        return made;
    }
    // Builds a floor object from its race's unit row through the factory and adds it to the
    // battle's list. The coordinates are passed on unchecked, so a test can place an object off
    // the floor with -1. The object is shared between the list and the caller.
    std::shared_ptr<unit::lower_t> add_lower(std::int32_t race, std::int32_t x, std::int32_t y) {
        system_t& system = battle.system();
        unit::lower_init_record_t record;
        record.system = &system;
        record.serial = system.take_serial();
        record.record = tavrin::info::find_unitinf(race);
        record.x = x;
        record.y = y;
        auto made = tavrin::battle::make_lower(record);
        system.lowers->add(made);
        return made;
    }
    // The unit of `serial`'s saved counterpart in the restored battle.
    static std::shared_ptr<unit::unit_t> unit_at(system_t& system, std::int32_t x, std::int32_t y) {
        // Serials change in the restore but positions do not, so the cell identifies the unit.
        // This works only while the units of a test stand on different cells; the first match is
        // returned, and null if there is none.
        for (const auto& [serial, u] : system.units) {
            if (u->x == x && u->y == y) {
                return u;
            }
        }
        return nullptr;
    }

    battle_kit::floor_battle_t battle;

private:
    std::shared_ptr<tavrin::stratum::floor_t> floor_;
};

TEST_F(Restore, EveryReferenceFollowsTheNewSerials) {
    auto player = battle.player(2, 2);
    auto enemy = battle.enemy(3, 2, 500);
    auto other = battle.enemy(10, 2, 500);
    unit::begin_hug(player, enemy);
    // The serials are copied as plain numbers because the units themselves are let go before the
    // restore.
    const auto old_player = static_cast<std::int32_t>(player->serial);
    const auto old_enemy = static_cast<std::int32_t>(enemy->serial);
    const auto old_other = static_cast<std::int32_t>(other->serial);
    system_t& saved = battle.system();
    // The middle serial belongs to no unit. The queue keeps its length and order: {enemy, unknown,
    // player} comes back as {new enemy, 0, new player}.
    saved.pending_serials = std::make_unique<std::deque<std::int32_t>>(
        std::deque<std::int32_t>{old_enemy, 0x20000999, old_player});
    // The marks are set in the interface's state, yet after the restore they are expected in the
    // battle's own set. Here the unknown serial is dropped rather than turned into 0, so one of
    // the two entries is left.
    saved.interface_view->state()->marked_units.get_for_change() = {old_other, 0x20000998};
    // The reservations sit in the game's dungeon record, which is not replaced by fresh(). The
    // restore rewrites them in place, so this reference can be read again afterwards.
    auto& reservations = battle.rig.game.dungeon2_record.reservations;
    auto kept = std::make_unique<tavrin::data::reserve_t<1>>();
    kept->a = old_other;
    auto dropped = std::make_unique<tavrin::data::reserve_t<1>>();
    dropped->a = 0x20000997;
    // Both entries have the key 1 and both are kept. Equal keys stay in the order of insertion,
    // which is why the result below is the new serial first and 0 second.
    reservations.emplace(1, std::move(kept));
    reservations.emplace(1, std::move(dropped));
    const document_t doc(save());
    // These pointers would otherwise keep units of the old battle alive after fresh() has dropped
    // it.
    player.reset();
    enemy.reset();
    other.reset();

    system_t& restored = fresh();
    ASSERT_TRUE(restored.restore(doc.root, 0.0));
    ASSERT_EQ(restored.units.size(), 3u);
    const auto new_player = unit_at(restored, 2, 2);
    const auto new_enemy = unit_at(restored, 3, 2);
    const auto new_other = unit_at(restored, 10, 2);
    ASSERT_TRUE(new_player && new_enemy && new_other);
    // The mask keeps the low 24 bits, the counted part of a serial: 0x20000100 gives 0x100, the
    // value the new battle's counter starts from. The saved serials lie below that.
    for (const auto& [serial, u] : restored.units) {
        EXPECT_GE(serial & 0xFFFFFF, 0x100) << "saved serials are not reused";
    }
    EXPECT_EQ(restored.get_player(), new_player);
    ASSERT_NE(restored.pending_serials, nullptr);
    EXPECT_EQ(*restored.pending_serials,
              (std::deque<std::int32_t>{static_cast<std::int32_t>(new_enemy->serial), 0,
                                        static_cast<std::int32_t>(new_player->serial)}))
        << "a unit that did not come back leaves 0 in the queue";
    ASSERT_NE(restored.marked_units, nullptr);
    EXPECT_EQ(*restored.marked_units,
              (std::set<std::int32_t>{static_cast<std::int32_t>(new_other->serial)}));
    EXPECT_TRUE(restored.interface_view->state()->marked_units.get().empty())
        << "the facade's set is handed over, not kept";
    std::vector<std::int32_t> reserved;
    for (const auto& [kind, record] : reservations) {
        reserved.push_back(record->a);
    }
    EXPECT_EQ(reserved,
              (std::vector<std::int32_t>{static_cast<std::int32_t>(new_other->serial), 0}));
    // The hug stores serials too, one for each side, and both have to be rewritten. The last check
    // goes the other way, from the held enemy to the unit that holds it.
    ASSERT_NE(new_player->hug, nullptr);
    EXPECT_EQ(new_player->hug->held_serial, new_enemy->serial);
    EXPECT_EQ(new_player->hug->holder_serial, new_player->serial);
    EXPECT_EQ(new_enemy->hugger(), new_player);
}

TEST_F(Restore, ASecondRestoreIsRefused) {
    battle.player(2, 2);
    const document_t doc(save());
    system_t& restored = fresh();
    ASSERT_TRUE(restored.restore(doc.root, 0.0));
    // The same document is refused the second time, and the units of the first restore stay as
    // they are: the count is still 1, so the list is neither cleared nor doubled.
    EXPECT_FALSE(restored.restore(doc.root, 0.0));
    EXPECT_EQ(restored.units.size(), 1u);
}

TEST_F(Restore, FloorObjectsOffTheFloorKeyMinusOne) {
    // One object on the floor and two with a single negative coordinate, so that each axis is
    // tested alone.
    add_lower(600, 3, 1);
    add_lower(800, -1, 2);
    add_lower(800, 2, -1);
    const document_t doc(save());
    system_t& restored = fresh();
    ASSERT_TRUE(restored.restore(doc.root, 0.0));
    const auto& entries = restored.lowers->entries();
    ASSERT_EQ(entries.size(), 3u);
    // On a floor 14 cells wide the key is y * 14 + x, here 17. For the other two the plain formula
    // would give 2 * 14 - 1 = 27, which looks like a real cell, and -14 + 2 = -12, so a negative
    // coordinate has to be caught before the sum is used.
    EXPECT_EQ(entries[0].cell, 1 * 14 + 3);
    // The restore has to build the object's own class again from its race, not just a general
    // floor object.
    EXPECT_NE(dynamic_cast<unit::ltrap_t*>(entries[0].object.get()), nullptr);
    EXPECT_EQ(entries[1].cell, -1);
    EXPECT_EQ(entries[2].cell, -1);
}

TEST_F(Restore, CompanionsWithEqualKeysComeBackInRisingOrder) {
    const document_t doc(write_object([](writer_t& w) {
        w.put_string("units");
        auto list = w.begin_array();
        // Both records carry the same order, 3, and the higher race comes first. One of them has
        // to move up to 4, or the two would share a key.
        for (const std::int32_t race : {101, 100}) {
            auto record = w.begin_object();
            w.put_string("unit");
            w.put_int(0x20000000 + race);
            w.put_string("race");
            w.put_int(race);
            w.put_string("type");
            w.put_uint(2);
            w.put_string("valet");
            // The array and the record around it close at the end of each pass, the array first,
            // so the next record starts directly in the list.
            auto tail = w.begin_array();
            w.put_uint(3);
            w.put_bool(false);
            w.put_int(0);
        }
    }));
    system_t& restored = fresh();
    ASSERT_TRUE(restored.restore(doc.root, 0.0));
    std::vector<std::uint32_t> orders;
    // Only the orders are collected, so the test pins that they are 3 and 4, not which companion
    // gets which.
    for (const auto& [key, member] : restored.chain_map) {
        orders.push_back(key.order);
    }
    EXPECT_EQ(orders, (std::vector<std::uint32_t>{3, 4}));
}

TEST_F(Restore, APlayerWithTheBogeyPassiveBringsTheOtherPlayer) {
    // The row is static because the game's passive table keeps its address, and the fixture with
    // that table outlives the test body.
    static tavrin::info::passiveinf_t bogey_row{};
    // The passive's number has to match the kind used as the table key below. It does not depend
    // on the player, so it is set once.
    bogey_row.set_i32_at(12, 156);
    struct case_t {
        std::int32_t player;
        std::int32_t bogey;
    };
    // Players 10 and 20 bring each other, and player 30 brings nobody, which the case marks with
    // 0.
    for (const case_t c : {case_t{10, 20}, case_t{20, 10}, case_t{30, 0}}) {
        // Without the clearing, the entry of the pass before would still grant the passive. The id
        // in the shared row is changed while the table is empty and then matches the new entry.
        battle.rig.game.player_table->clear();
        bogey_row.set_i32_at(0, c.player);
        battle.rig.game.player_table->insert(
            {tavrin::info::passive_kind(156), {{c.player, 0, &bogey_row}, 1u}});
        const document_t doc(write_object([&](writer_t& w) {
            w.put_string("units");
            auto list = w.begin_array();
            auto record = w.begin_object();
            w.put_string("race");
            w.put_int(c.player);
            w.put_string("type");
            w.put_uint(1);
            w.put_string("x");
            w.put_int(2);
            w.put_string("z");
            w.put_int(2);
        }));
        // Each pass replaces the battle of the pass before, since a battle that has been restored
        // refuses another restore. The floor is handed on every time.
        system_t& restored = fresh();
        ASSERT_TRUE(restored.restore(doc.root, 0.0));
        // The passive is checked on the player in all three cases, so the null bogey of player 30
        // cannot be explained by a passive that was not found.
        ASSERT_NE(restored.get_player(), nullptr);
        EXPECT_TRUE(restored.get_player()->has_passive(156));
        if (c.bogey == 0) {
            EXPECT_EQ(restored.bogey, nullptr) << "player " << c.player;
        } else {
            ASSERT_NE(restored.bogey, nullptr) << "player " << c.player;
            EXPECT_EQ(restored.bogey->origin_record->id(), c.bogey);
        }
    }
}

TEST_F(Restore, ARecordWithoutAUnitRowIsDropped) {
    const document_t doc(write_object([](writer_t& w) {
        w.put_string("units");
        auto list = w.begin_array();
        {
            // The scope closes this record before the next one opens. The record that is dropped
            // comes first, so the one unit counted at the end shows that reading goes on behind
            // it.
            auto record = w.begin_object();
            w.put_string("race");
            w.put_int(4242);
        }
        auto record = w.begin_object();
        w.put_string("race");
        w.put_int(500);
        w.put_string("type");
        w.put_uint(0x100);
    }));
    system_t& restored = fresh();
    ASSERT_TRUE(restored.restore(doc.root, 0.0));
    EXPECT_EQ(restored.units.size(), 1u);
}

}  // namespace

namespace {

// The restore's presentation, step by step: the actors of the units in
// serial order (the player, then the enemy it holds), the hug shown once
// both stand, the TP gauge, the player's sight, the player's set-up (a
// battle made for the restore has it pending: cockpit, floor flags, DP,
// gauges), the loss, and the darkness at the larger of its two values, not
// truncated.
TEST_F(Restore, ThePresentationFollowsTheRestoreSteps) {
    auto player = battle.player(2, 2);
    auto enemy = battle.enemy(3, 2, 500);
    unit::begin_hug(player, enemy);
    // The larger value is the second one here, so a restore that simply took the first would show
    // 0.2. The call recorded below has 0.6 as a float printed in full, where truncation would give
    // 0.
    battle.system().floor_settings.darkness = std::make_unique<tavrin::battle::darkness_state_t>(
        tavrin::battle::darkness_state_t{0.2f, 0.6f});
    battle.system().floor_settings.loss = std::make_unique<tavrin::battle::loss_state_t>();
    const document_t doc(save());
    player.reset();
    enemy.reset();
    system_t& restored = fresh();
    // The mark is taken after fresh(), so that calls recorded while the two battles were made stay
    // out of the comparison.
    const std::size_t from = battle.rig.kit.recorder.lines.size();
    ASSERT_TRUE(restored.restore(doc.root, 0.0));
    std::vector<std::string> built;
    for (std::size_t i = from; i < battle.rig.kit.recorder.lines.size(); ++i) {
        const std::string& line = battle.rig.kit.recorder.lines[i];
        // Only lines that start with "build " count, and the prefix of six characters is cut off.
        // Other recorded lines may stand between them without breaking the test.
        if (line.rfind("build ", 0) == 0) {
            built.push_back(line.substr(6));
        }
    }
    // The counter starts at 0x100: the player is 0x20000100, the enemy
    // 0x20000101.
    const std::vector<std::string> expected = {
        // 22: the player's actor, footer and the three models of its record.
        "create_actor(536871168)",
        "set_footer_gauge(536871168, \"\", 0, 100, 100)",
        "attach_model(536871168, 0, 0)",
        "attach_model(536871168, 1, 0)",
        "attach_model(536871168, 2, 0)",
        // 22: a unit of the player's side: the camera looks at it.
        "follow(536871168)",
        // 22: the enemy's actor and footer (no look: not the player's side).
        "create_actor(536871169)",
        "set_footer_gauge(536871169, \"\", 0, 30, 30)",
        // 23: the hug, behind both actors.
        "begin_hug(536871168, 536871169, false)",
        // 27: the TP gauge (no passive pairs).
        "set_tp(1, 1, 536871168, false)",
        // The sight mode derived from the player's sight (limited), shown
        // at once.
        "marker_blind(false)",
        // 28: the player's set-up, the loss, the darkness.
        "setup_cockpit(536871168, 10, 1, 100, 100, 0, 0, 1, 1, 0)",
        "show_floor_flags(0)",
        "show_dungeon_flag(true)",
        "set_dp(0, true)",
        "refresh_gauges()",
        "show_loss(true, true)",
        "dark(0.6000000238418579, 1)",
    };
    // The whole list is compared, so an extra or repeated call fails just as a wrong order does.
    // The serials appear in decimal: 0x20000100 is 536871168 and 0x20000101 is 536871169.
    EXPECT_EQ(built, expected);
    // The set-up calls above used up the pending flag; left set, it would still announce a set-up
    // that has already been shown.
    EXPECT_FALSE(restored.player_setup_pending);
}

}  // namespace
