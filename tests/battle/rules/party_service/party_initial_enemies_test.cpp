// The initial enemies of a floor: the count, the attempts, the mutant
// quota of modes 1 and 2, the reserved mutant with its one "kill" record
// per call, the transformation on arrival and the reservation itself.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/rules/party_service/populate.h"
#include "battle/rules/unit/unit.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "battle/state/system.h"
#include "gamedata/config_cells.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/small_records.h"
#include "tlib/info_tables.h"

namespace initial_enemies_test {

namespace info = tavrin::info;
namespace battle = tavrin::battle;
using unit_ptr = std::shared_ptr<tavrin::battle::unit::unit_t>;

constexpr std::int32_t plain = 700;
constexpr std::int32_t killed = 710;      // in the "kill" set, with a capture row
constexpr std::int32_t changing = 720;    // kind-84 row naming 730
constexpr std::int32_t changed_to = 730;  // the transformation's target
constexpr std::int32_t lost = 740;        // a race without a unit record
constexpr std::int32_t floor_id = 3001;
constexpr std::int32_t template_id = static_cast<std::int32_t>(0x80000000u);

// Columns 0 to 3 of the template name the races plain, killed, changing,
// lost; `weights` are the current floor's weights of those columns.
struct floor_weights_t {
    float plain = 0.0f;
    float killed = 0.0f;
    float changing = 0.0f;
    float lost = 0.0f;
};

class InitialEnemies : public testing::Test {
protected:
    void SetUp() override {
        battle_.units({{.id = plain},
                       {.id = killed},
                       {.id = changing},
                       {.id = changed_to, .appearance = 0x21000777},
                       {.id = 10}});
        // The transformation: strength 1.0 always wins, the pool names 730.
        battle_.passives({unit_data::passive(changing, 84, changed_to, 1.0f, 0.0f, changed_to),
                          unit_data::passive(0x24000019, 12, 1)});
        info::captureinf_t capture{};
        capture.set_i32_at(0, killed);
        capture.set_i32_at(4, killed + 3);
        gamedata_test::write_table(battle_.tree, "btCapture", std::vector{capture});
        info::conditioninf_t condition{};
        condition.set_i32_at(0, 0x24000019);
        gamedata_test::write_table(battle_.tree, "btCondition", std::vector{condition});
        info::invalidate_tables();
        weights({.plain = 1.0f});
        // g = 1 everywhere: the reserved mutant's chance 1 / 1^(n + 1) is
        // certain and draws nothing.
        sure_reservation();
        // A live G1 (a state of 0 would never move).
        game().dungeon_record.generator(1) = 0x2545F491u;
    }
    void weights(const floor_weights_t& w, std::int8_t least = 0, std::int8_t most = 0) {
        info::floorinf_t races = battle_kit::floor_row({.serial = template_id});
        races.set_weight(0, static_cast<float>(plain));
        races.set_weight(1, static_cast<float>(killed));
        races.set_weight(2, static_cast<float>(changing));
        races.set_weight(3, static_cast<float>(lost));
        info::floorinf_t current = battle_kit::floor_row({.serial = floor_id, .level = 5});
        current.set_weight(0, w.plain);
        current.set_weight(1, w.killed);
        current.set_weight(2, w.changing);
        current.set_weight(3, w.lost);
        current.set_u8_at(0x56, static_cast<std::uint8_t>(least));
        current.set_u8_at(0x57, static_cast<std::uint8_t>(most));
        battle_.floors({races, current}, floor_id);
        system().race_distributer.reset();
    }
    void sure_reservation() { battle_.config({{122, 1}, {123, 55}, {124, 1.0}, {125, 1.0}}); }
    // g = 1e9: the chance draws once on G1 and fails.
    void hopeless_reservation() {
        battle_.config({{122, 1}, {123, 55}, {124, 1.0e9}, {125, 1.0e9}});
    }
    battle::system_t& system() { return battle_.system(); }
    battle_kit::game_seeder_t& game() { return battle_.rig.game; }
    // The units in serial order, which is the order they were made.
    std::vector<unit_ptr> made() {
        std::vector<unit_ptr> out;
        for (const auto& [serial, u] : system().units) {
            out.push_back(u);
        }
        return out;
    }
    // A mutant's enemy-side byte is 0x0C (0x0E stacked).
    static bool is_mutant(const unit_ptr& u) { return (u->side.foe & 0x04) != 0; }

    battle_kit::floor_battle_t battle_;
};

TEST_F(InitialEnemies, ACountBelowOneReturnsFalseWithoutADraw) {
    const auto trap = system().state().trap_generator;
    for (const std::int32_t count : {0, -1, -2147483647}) {
        EXPECT_FALSE(battle::add_initial_enemy(system(), 0, count)) << count;
    }
    EXPECT_EQ(system().state().trap_generator, trap);
    EXPECT_EQ(system().race_distributer, nullptr);
    EXPECT_TRUE(system().units.empty());
    EXPECT_EQ(game().dungeon_changes, 0);
}

TEST_F(InitialEnemies, TheFloorsOwnNumberComesFromItsBytesOrTheRooms) {
    // Bytes 0x56 = 0x57 = 2: two enemies, the trap generator untouched.
    weights({.plain = 1.0f}, 2, 2);
    const auto trap = system().state().trap_generator;
    EXPECT_TRUE(battle::add_initial_enemy(system(), 0, battle::floor_enemy_count));
    EXPECT_EQ(made().size(), 2u);
    EXPECT_EQ(system().state().trap_generator, trap);

    // Bytes 1 and 3: one draw lo + uniform_below(3) on the trap generator.
    weights({.plain = 1.0f}, 1, 3);
    auto expected = system().state().trap_generator;
    const std::int32_t count = 1 + static_cast<std::int32_t>(expected.uniform_below(3));
    EXPECT_TRUE(battle::add_initial_enemy(system(), 0, battle::floor_enemy_count));
    EXPECT_EQ(system().state().trap_generator, expected);
    EXPECT_EQ(made().size(), 2u + static_cast<std::size_t>(count));
}

TEST_F(InitialEnemies, WithoutAFloorRecordTheRoomsLessOneAreAsked) {
    system().floor_state->record = nullptr;
    // No record: the race distributer stays empty and every attempt fails,
    // but the two rooms ask for 2 - 1 = 1 enemy: 5 + trunc(1.5) = 6 attempts,
    // each one uniform real (two outputs) of the distributer.
    auto& races = system().ensure_race_distributer();
    auto expected = races.generator;
    for (int i = 0; i < 6 * 2; ++i) {
        expected.next();
    }
    EXPECT_FALSE(battle::add_initial_enemy(system(), 0, battle::floor_enemy_count));
    EXPECT_EQ(races.generator, expected);
}

TEST_F(InitialEnemies, AttemptsAreFivePlusOneAndAHalfTimesTheCount) {
    // The only race has no record: every attempt draws one race and fails.
    struct case_t {
        std::int32_t count;
        std::int32_t attempts;
    };
    const case_t cases[] = {{1, 6}, {2, 8}, {3, 9}, {7, 15}};
    for (const case_t& c : cases) {
        weights({.lost = 1.0f});
        auto& races = system().ensure_race_distributer();
        auto expected = races.generator;
        for (int i = 0; i < c.attempts * 2; ++i) {
            expected.next();
        }
        EXPECT_FALSE(battle::add_initial_enemy(system(), 0, c.count)) << c.count;
        EXPECT_EQ(races.generator, expected) << c.count;
    }
}

TEST_F(InitialEnemies, ModeOneMakesTheFirstAMutantAndIgnoresTheReservation) {
    weights({.killed = 1.0f});
    battle::reserve_mutant(system());
    game().kill_set = {killed};
    EXPECT_TRUE(battle::add_initial_enemy(system(), 1, 3));
    const auto units = made();
    ASSERT_EQ(units.size(), 3u);
    EXPECT_TRUE(is_mutant(units[0]));
    EXPECT_FALSE(is_mutant(units[1]));
    EXPECT_FALSE(is_mutant(units[2]));
    EXPECT_EQ(game().dungeon_record.value_a, 0u);
    EXPECT_EQ(game().dungeon_changes, 0);
    EXPECT_EQ(system().general_d, 1);
}

TEST_F(InitialEnemies, AReservedMutantComesOnTopOfTheCount) {
    weights({.killed = 1.0f});
    battle::reserve_mutant(system());
    game().kill_set = {killed};
    EXPECT_TRUE(battle::add_initial_enemy(system(), 0, 3));
    const auto units = made();
    // 3 asked, the reserved mutant raises the count to 4 within 9 attempts.
    ASSERT_EQ(units.size(), 4u);
    EXPECT_TRUE(is_mutant(units[0]));
    for (std::size_t i = 1; i < units.size(); ++i) {
        EXPECT_FALSE(is_mutant(units[i])) << i;
    }
    EXPECT_EQ(game().dungeon_record.value_a, 1u);
    // The reservation is read, never cleared.
    EXPECT_EQ(system().general_d, 1);
}

TEST_F(InitialEnemies, OnlyTheFirstKillRecordTriesTheReservation) {
    weights({.killed = 1.0f});
    hopeless_reservation();
    battle::reserve_mutant(system());
    game().kill_set = {killed};
    auto g1 = tavrin::Xorshift::xorshift_t<32>(game().dungeon_record.generator(1));
    // One chance of 1 / 1e9: one uniform real of two outputs on G1.
    g1.next();
    g1.next();
    EXPECT_TRUE(battle::add_initial_enemy(system(), 0, 3));
    for (const unit_ptr& u : made()) {
        EXPECT_FALSE(is_mutant(u));
    }
    EXPECT_EQ(made().size(), 3u);
    EXPECT_EQ(game().dungeon_record.generator(1), g1.state());
    EXPECT_EQ(game().dungeon_record.value_a, 0u);
}

TEST_F(InitialEnemies, EveryCallAfterOneReservationCarriesIt) {
    weights({.killed = 1.0f});
    EXPECT_TRUE(battle::reserve_mutant(system()));
    EXPECT_TRUE(battle::reserve_mutant(system()));
    EXPECT_EQ(system().general_d, 1);
    game().kill_set = {killed};
    EXPECT_TRUE(battle::add_initial_enemy(system(), 0, 1));
    EXPECT_TRUE(battle::add_initial_enemy(system(), 0, 1));
    const auto units = made();
    // Each call: 1 asked + 1 reserved.
    ASSERT_EQ(units.size(), 4u);
    EXPECT_TRUE(is_mutant(units[0]));
    EXPECT_FALSE(is_mutant(units[1]));
    EXPECT_TRUE(is_mutant(units[2]));
    EXPECT_FALSE(is_mutant(units[3]));
    EXPECT_EQ(game().dungeon_record.value_a, 2u);
}

TEST_F(InitialEnemies, ARecordOutsideTheKillSetLeavesTheReservationPending) {
    weights({.plain = 1.0f});
    battle::reserve_mutant(system());
    game().kill_set = {killed};
    EXPECT_TRUE(battle::add_initial_enemy(system(), 0, 2));
    EXPECT_EQ(made().size(), 2u);
    EXPECT_EQ(game().dungeon_changes, 0);
}

TEST_F(InitialEnemies, ModeTwoWithCertainChanceMakesEveryEnemyAMutant) {
    battle_.config({{86, 1.0}});
    EXPECT_TRUE(battle::add_initial_enemy(system(), 2, 3));
    const auto units = made();
    ASSERT_EQ(units.size(), 3u);
    for (const unit_ptr& u : units) {
        EXPECT_TRUE(is_mutant(u));
    }
    EXPECT_EQ(game().dungeon_changes, 1);
}

TEST_F(InitialEnemies, ModeTwoWithoutTheChanceMakesNone) {
    battle_.config({{86, 0.0}});
    EXPECT_TRUE(battle::add_initial_enemy(system(), 2, 2));
    for (const unit_ptr& u : made()) {
        EXPECT_FALSE(is_mutant(u));
    }
}

TEST_F(InitialEnemies, AStrongKind84RowTransformsTheEnemyOnArrival) {
    weights({.changing = 1.0f});
    const std::size_t from = battle_.rig.kit.recorder.lines.size();
    EXPECT_TRUE(battle::add_initial_enemy(system(), 0, 1));
    const auto units = made();
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0]->origin_record->id(), changing);
    EXPECT_EQ(units[0]->record->id(), changed_to);
    EXPECT_TRUE(units[0]->has_group(0x24000019));
    bool modified = false;
    for (std::size_t i = from; i < battle_.rig.kit.recorder.lines.size(); ++i) {
        const std::string& line = battle_.rig.kit.recorder.lines[i];
        if (line.find("modify") != std::string::npos &&
            line.find(std::to_string(0x21000777)) != std::string::npos) {
            modified = true;
        }
    }
    EXPECT_TRUE(modified);
}

TEST_F(InitialEnemies, AMutantDoesNotTransform) {
    weights({.changing = 1.0f});
    EXPECT_TRUE(battle::add_initial_enemy(system(), 1, 1));
    const auto units = made();
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0]->origin_record->id(), units[0]->record->id());
    EXPECT_FALSE(units[0]->has_group(0x24000019));
}

}  // namespace initial_enemies_test
