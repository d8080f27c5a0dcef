// The player's placement and exchange: the unset cell's room centre from
// the next placement value (not consumed), the HP carried over, the voice
// throttle, the companions lining up in two passes, the bogey, and the
// party's settling with variable 22; and the player's cockpit.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/kit/state/fixed_clock.h"
#include "battle/rules/party_service/party_services.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "gamedata/unit_tables/condition_table.h"

namespace party_placement_test {

namespace {

namespace battle = tavrin::battle;
using cell_t = tavrin::horizontal_t<std::int32_t>;

constexpr std::int32_t unset = static_cast<std::int32_t>(0x80000000u);

// One room of 5 x 5 cells at x 3..7, y 4..8: its rectangle is {3, 4, 8, 9}.
// clang-format off
const std::vector<std::string> one_room_floor = {
    "##########",
    "##########",
    "##########",
    "##########",
    "###11111##",
    "###11111##",
    "###11111##",
    "###11111##",
    "###11111##",
    "##########",
};
// clang-format on

class Placement : public testing::Test {
protected:
    explicit Placement(const std::vector<std::string>& rows = battle_kit::two_room_floor)
        : battle_(rows) {}
    void SetUp() override {
        battle_.units({{.id = 10, .flags_70 = 0x20},
                       {.id = 20, .flags_70 = 0x20},
                       {.id = 30},
                       {.id = 41, .kind = 1},
                       {.id = 50, .kind = 1}});
        game().ints.resize(23, 0);
        game().entered_ids = {10, 20, 30};
    }
    battle::system_t& system() { return battle_.system(); }
    battle_kit::game_seeder_t& game() { return battle_.rig.game; }
    battle::party_env_t env() { return {&system(), &game(), &battle_.rig.root.hooks, nullptr}; }
    std::size_t mark() const { return battle_.rig.kit.recorder.lines.size(); }
    std::vector<std::string> built_since(std::size_t from) { return battle_.built(from); }
    static bool has_line(const std::vector<std::string>& lines, const std::string& start) {
        for (const std::string& line : lines) {
            if (line.rfind(start, 0) == 0) {
                return true;
            }
        }
        return false;
    }
    cell_t player_cell() {
        const auto player = system().get_player();
        return {player->x, player->y};
    }

    battle_kit::floor_battle_t battle_;
};

class OneRoomPlacement : public Placement {
protected:
    OneRoomPlacement() : Placement(one_room_floor) {}
};

TEST_F(OneRoomPlacement, AnUnsetCellTakesTheRoomsCentre) {
    ASSERT_EQ(system().floor->implementation()->room_rect(0),
              (tavrin::h_rect_t<std::int32_t>{3, 4, 8, 9}));
    // x = 3 + (8 - 3) / 2 = 5, y = 4 + (9 - 4) / 2 = 6.
    ASSERT_TRUE(system().set_player(10, {unset, unset}, -1, true).ok);
    EXPECT_EQ(player_cell(), (cell_t{5, 6}));
    EXPECT_EQ(system().get_player()->dir, 4);
    EXPECT_EQ(system().player_cell, 6 * 10 + 5);
    // A given coordinate stays.
    ASSERT_TRUE(system().set_player(10, {4, unset}, 2, true).ok);
    EXPECT_EQ(player_cell(), (cell_t{4, 6}));
    EXPECT_EQ(system().get_player()->dir, 2);
}

TEST_F(Placement, TwoUnsetPlacementsChooseTheSameRoom) {
    // The room is v mod 2 for v the low 32 bits of one step on a copy of
    // the placement generator: room 0 {1, 1, 5, 4} has the centre (3, 2),
    // room 1 {9, 1, 13, 4} the centre (11, 2).
    auto copy = system().state().placement_generator;
    const auto v = static_cast<std::uint32_t>(copy.step());
    const cell_t expected = v % 2 == 0 ? cell_t{3, 2} : cell_t{11, 2};
    const auto before = system().state().placement_generator;
    auto row = env();
    // The script row adds 2 to given coordinates and keeps unset ones.
    game().ints[0] = 10;
    ASSERT_TRUE(battle::set_player_row(row, unset, unset, -1));
    EXPECT_EQ(player_cell(), expected);
    ASSERT_TRUE(battle::set_player_row(row, unset, unset, -1));
    EXPECT_EQ(player_cell(), expected);
    EXPECT_EQ(system().state().placement_generator, before);
    ASSERT_TRUE(battle::set_player_row(row, 0, -1, 3));
    EXPECT_EQ(player_cell(), (cell_t{2, 1}));
    // One player stands on the floor: each placement replaced the last.
    std::size_t players = 0;
    for (const auto& [serial, u] : system().units) {
        players += (u->side.ally & 0x01) != 0 ? 1 : 0;
    }
    EXPECT_EQ(players, 1u);
}

TEST_F(Placement, AFloorWithoutRoomsRefusesAnUnsetCell) {
    system().floor.reset();
    EXPECT_FALSE(system().set_player(10, {unset, 2}, 4, true).ok);
    EXPECT_EQ(system().get_player(), nullptr);
}

TEST_F(Placement, TheScriptRowTakesAnEnteredPlayer) {
    auto row = env();
    // 25 is not entered: the smallest entered id is stored and placed.
    game().ints[0] = 25;
    EXPECT_TRUE(battle::set_player_row(row, 1, 0, 4));
    EXPECT_EQ(game().ints[0], 10);
    EXPECT_EQ(system().get_player()->record_id(), 10);
    // Without entered players variable 0 becomes 0 and nothing is placed.
    game().entered_ids.clear();
    EXPECT_FALSE(battle::set_player_row(row, 1, 0, 4));
    EXPECT_EQ(game().ints[0], 0);
    // Without a battle: false.
    game().entered_ids = {20};
    battle::party_env_t outside{nullptr, &game(), &battle_.rig.root.hooks, nullptr};
    EXPECT_FALSE(battle::set_player_row(outside, 1, 0, 4));
    EXPECT_EQ(game().ints[0], 20);
}

TEST_F(Placement, TheNewPlayerCarriesTheOldHpAtLeastOne) {
    struct case_t {
        double old_hp;
        double carried;
    };
    for (const case_t& c : {case_t{7.0, 7.0}, case_t{0.4, 1.0}, case_t{1.0, 1.0}}) {
        system().set_player(10, {2, 2}, 4, true);
        game().status_record.hp = c.old_hp;
        const double old_hp = system().get_player()->hp();
        ASSERT_TRUE(system().replace_player(20, {2, 2}, 4, 5).unit != nullptr);
        EXPECT_DOUBLE_EQ(game().status_record.hp, std::max(1.0, std::min(old_hp, c.carried)))
            << c.old_hp;
        EXPECT_EQ(game().ints[0], 20);
    }
}

TEST_F(Placement, AHigherHpOfTheNewPlayerFallsToTheOld) {
    // Player 10 has 20 HP at most, player 20 has 80: with 50 in the status
    // record the old player shows 20, the new one would show 50, and the
    // exchange keeps min(20, 50) = 20.
    battle_.units({{.id = 10, .bases = {20.0f}, .flags_70 = 0x20},
                   {.id = 20, .bases = {80.0f}, .flags_70 = 0x20}});
    game().status_record.hp = 50.0;
    system().set_player(10, {2, 2}, 4, true);
    ASSERT_DOUBLE_EQ(system().get_player()->max_hp(), 20.0);
    ASSERT_DOUBLE_EQ(system().get_player()->hp(), 20.0);
    const auto made = system().replace_player(20, {2, 2}, 4, 5);
    ASSERT_NE(made.unit, nullptr);
    ASSERT_DOUBLE_EQ(made.unit->max_hp(), 80.0);
    EXPECT_DOUBLE_EQ(game().status_record.hp, 20.0);
    EXPECT_EQ(game().status_changes > 0, true);
}

TEST_F(Placement, TheVoiceIsThrottledPerCharacter) {
    system().set_player(10, {2, 2}, 4, true);
    struct step_t {
        double now;
        std::int32_t id;
        std::int32_t mode;
        bool voiced;
    };
    // 10 at t = 10 (10 > 0 + 3); 10 again at 14 (same: 14 <= 10 + 5);
    // 20 at 14.5 (other: 14.5 > 10 + 3); 20 at 18 (same, 18 <= 14.5 + 5);
    // mode 5 never voices, mode 1 neither; 10 by mode 2 at 20 (> 14.5 + 3).
    const step_t steps[] = {{10.0, 10, 0, true},  {14.0, 10, 0, false}, {14.5, 20, 2, true},
                            {18.0, 20, 0, false}, {30.0, 30, 5, false}, {30.0, 10, 1, false},
                            {20.0, 10, 2, true}};
    for (const step_t& s : steps) {
        battle_kit::fixed_clock_t clock(s.now);
        const std::size_t from = mark();
        ASSERT_NE(system().replace_player(s.id, {2, 2}, 4, s.mode).unit, nullptr);
        EXPECT_EQ(has_line(built_since(from), "show_result(" + std::to_string(s.id)), s.voiced)
            << s.now << " " << s.id;
    }
}

TEST_F(Placement, CompanionsLineUpInTwoPasses) {
    // 41 is in the valet map and active, 50 only active: 41 comes in the
    // first pass, 50 in the second, behind 41.
    game().valet_records[41].unit_id = 41;
    game().active_valets = {41, 50};
    game().status_record.valets[41].value = 77;
    const battle::system_t::set_player_result_t r = system().set_player(10, {2, 2}, 4, true);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.placed.size(), 2u);
    std::vector<std::int32_t> ids;
    for (const auto& [serial, u] : system().units) {
        if ((u->side.ally & 0x02) != 0) {
            ids.push_back(u->record_id());
        }
    }
    EXPECT_EQ(ids, (std::vector<std::int32_t>{41, 50}));
}

TEST_F(Placement, Variable22AtZeroReappliesNothing) {
    battle_.rig.hook_calls.clear();
    auto row = env();
    game().ints[0] = 10;
    game().ints[22] = 0;
    ASSERT_TRUE(battle::set_player_row(row, 0, 0, 4));
    EXPECT_EQ(game().ints[22], 0);
    for (const std::string& call : battle_.rig.hook_calls) {
        EXPECT_NE(call.rfind("apply_condition", 0), 0u) << call;
    }
    // Above 0 it is asked once and set to -1.
    game().ints[22] = 1;
    ASSERT_TRUE(battle::set_player_row(row, 0, 0, 4));
    EXPECT_EQ(game().ints[22], -1);
}

TEST_F(Placement, TheSetUpIsPresentedOnceForTheFirstPlacement) {
    system().player_setup_pending = true;
    std::size_t from = mark();
    system().set_player(10, {2, 2}, 4, true);
    EXPECT_TRUE(has_line(built_since(from), "setup_cockpit("));
    EXPECT_FALSE(system().player_setup_pending);
    from = mark();
    system().set_player(10, {2, 2}, 4, true);
    EXPECT_FALSE(has_line(built_since(from), "setup_cockpit("));
}

TEST_F(Placement, TheCockpitShowsThePlayersFigures) {
    system().set_player(10, {2, 2}, 4, true);
    const auto player = system().get_player();
    game().status_record.dp = 12.9f;
    game().status_record.mp = 5;
    game().ints[14] = 9;
    struct case_t {
        bool raised;
        bool waits;
    };
    for (const case_t c : {case_t{false, false}, case_t{true, true}}) {
        system().mp_raised = c.raised;
        const std::size_t from = mark();
        system().present_player(player.get());
        const auto lines = built_since(from);
        EXPECT_FALSE(system().mp_raised);
        // (The 0.25 s wait before them is the facade's own node.)
        EXPECT_EQ(has_line(lines, "se(\"sc299\", 1)"), c.waits);
        EXPECT_EQ(has_line(lines, "set_mp(5, 9"), c.waits);
        EXPECT_EQ(has_line(lines, "refresh_cockpit("), c.waits);
        // 12.9 is shown as 12.
        EXPECT_TRUE(has_line(lines, "set_dp(12, true)"));
        EXPECT_TRUE(has_line(lines, "refresh_gauges("));
        for (const std::string& line : lines) {
            if (line.rfind("setup_cockpit(", 0) == 0) {
                // The MP figure is one less after a raise.
                EXPECT_NE(line.find(c.raised ? ", 4, 9," : ", 5, 9,"), std::string::npos) << line;
            }
        }
    }
}

TEST_F(Placement, WithoutAPlayerOnlyTheDpStepRuns) {
    std::size_t from = mark();
    system().present_player(nullptr);
    EXPECT_TRUE(built_since(from).empty());
    // With valets the gauges are refreshed even without a player.
    game().valet_records[41].unit_id = 41;
    from = mark();
    system().present_player(nullptr);
    EXPECT_EQ(built_since(from), std::vector<std::string>{"refresh_gauges()"});
    // The switch leaves the DP step alone.
    system().set_player(10, {2, 2}, 4, true);
    system().globals->kept.dp_gauge_off = true;
    from = mark();
    system().present_dp_gauge(nullptr);
    EXPECT_TRUE(built_since(from).empty());
}

TEST_F(Placement, TheBogeyOfTenOrTwentyChangesHandsWithTheExchange) {
    struct case_t {
        std::int32_t mode;
        bool swaps;
    };
    for (const case_t c : {case_t{0, true}, case_t{1, true}, case_t{2, false}, case_t{5, false}}) {
        system().units.clear();
        system().bogey.reset();
        system().player_cache.reset();
        system().set_player(10, {2, 2}, 4, true);
        const auto old_player = system().get_player();
        ASSERT_NE(system().spawn_bogey(20, {0, 0}, nullptr, 2).bogey, nullptr);
        const auto old_bogey = system().bogey;
        const std::size_t from = mark();
        const auto made = system().replace_player(20, {2, 2}, 4, c.mode);
        ASSERT_NE(made.unit, nullptr);
        // 20 -> 10: a new bogey of record 10; the old one's actor goes.
        ASSERT_NE(system().bogey, nullptr) << c.mode;
        EXPECT_EQ(system().bogey->record_id(), 10) << c.mode;
        const auto lines = built_since(from);
        EXPECT_TRUE(has_line(lines, "erase_actor(" + std::to_string(old_bogey->serial) + ")"))
            << c.mode;
        // The old player left the units, its actor erased.
        EXPECT_EQ(system().units.count(old_player->serial), 0u) << c.mode;
        EXPECT_TRUE(has_line(lines, "erase_actor(" + std::to_string(old_player->serial) + ")"))
            << c.mode;
        EXPECT_EQ(has_line(lines, "swap(" + std::to_string(made.unit->serial) + ", " +
                                      std::to_string(system().bogey->serial)),
                  c.swaps)
            << c.mode;
        // The new player is hidden while the hold token lives (modes 0, 1).
        EXPECT_EQ(has_line(lines, "hide_actor(" + std::to_string(made.unit->serial)), c.swaps)
            << c.mode;
        EXPECT_EQ(system().get_player(), made.unit);
    }
}

TEST_F(Placement, AnotherBogeyLeavesWithoutASuccessor) {
    system().set_player(10, {2, 2}, 4, true);
    const auto old_player = system().get_player();
    ASSERT_NE(system().spawn_bogey(30, {0, 0}, nullptr, 2).bogey, nullptr);
    const auto old_bogey = system().bogey;
    const std::size_t from = mark();
    const auto made = system().replace_player(20, {2, 2}, 4, 0);
    ASSERT_NE(made.unit, nullptr);
    EXPECT_EQ(system().bogey, nullptr);
    const auto lines = built_since(from);
    EXPECT_TRUE(has_line(lines, "erase_actor(" + std::to_string(old_bogey->serial) + ")"));
    // The arrival of the new player and the departure of the old one.
    EXPECT_TRUE(has_line(lines, "swap_one(" + std::to_string(made.unit->serial) + ", true"));
    EXPECT_TRUE(has_line(lines, "swap_one(" + std::to_string(old_player->serial) + ", false"));
    EXPECT_EQ(system().units.count(old_player->serial), 0u);
}

TEST_F(Placement, TheExchangeEndsWithTheGaugesAndTheOrderEmission) {
    system().set_player(10, {2, 2}, 4, true);
    battle_.rig.hook_calls.clear();
    const std::size_t from = mark();
    const auto made = system().replace_player(20, {2, 2}, 4, 5);
    ASSERT_NE(made.unit, nullptr);
    const auto lines = built_since(from);
    EXPECT_TRUE(has_line(lines, "set_player_actor(" + std::to_string(made.unit->serial) + ")"));
    EXPECT_TRUE(has_line(lines, "set_player_drawer(20)"));
    EXPECT_TRUE(has_line(lines, "set_pc_hp("));
    EXPECT_TRUE(has_line(lines, "set_tp("));
    // The order emission is the chain's last step (run with the chain).
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("call(", 0), 0u) << lines.back();
}

TEST_F(Placement, SettlingDropsTheSavedEntriesOfAbsentCompanions) {
    // 41 stands on the floor, 50 does not: 50's saved condition entries
    // are emptied, 41's kept (its condition is kept on a floor: bit 1 of
    // byte 50).
    tavrin::info::conditioninf_t kept{};
    kept.set_i32_at(0, 0x24000001);
    kept.set_u8_at(50, 0x02);
    gamedata_test::write_table(battle_.tree, "btCondition", std::vector{kept});
    tavrin::info::invalidate_tables();
    game().valet_records[41].unit_id = 41;
    game().active_valets = {41};
    tavrin::data::condition_entry_t entry;
    entry.id = 0x24000001;
    entry.condition = tavrin::info::find_conditioninf(0x24000001);
    game().status_record.valets[41].conditions.insert(entry);
    game().status_record.valets[50].conditions.insert(entry);
    // Both states are loaded (a state not loaded yet starts empty).
    game().status_record.valets[41].parts.loaded = 1;
    game().status_record.valets[50].parts.loaded = 1;
    auto row = env();
    game().ints[0] = 10;
    ASSERT_TRUE(battle::set_player_row(row, 0, 0, 4));
    EXPECT_EQ(game().status_record.valets[41].conditions.size(), 1u);
    EXPECT_EQ(game().status_record.valets[50].conditions.size(), 0u);
}

TEST_F(Placement, SettlingDropsThePlayersGroupsThatDoNotOutliveAFloor) {
    // 0x24000001 is kept on a floor (bit 1 of byte 50), 0x24000002 is not.
    tavrin::info::conditioninf_t kept{};
    kept.set_i32_at(0, 0x24000001);
    kept.set_u8_at(50, 0x02);
    tavrin::info::conditioninf_t lost{};
    lost.set_i32_at(0, 0x24000002);
    gamedata_test::write_table(battle_.tree, "btCondition", std::vector{kept, lost});
    tavrin::info::invalidate_tables();
    game().status_record.parts.loaded = 1;
    for (const std::int32_t id : {0x24000001, 0x24000002}) {
        tavrin::data::condition_entry_t entry;
        entry.id = id;
        entry.condition = tavrin::info::find_conditioninf(id);
        game().status_record.conditions.insert(entry);
    }
    const auto r = system().set_player(10, {2, 2}, 4, true);
    ASSERT_TRUE(r.ok);
    const std::size_t from = mark();
    system().settle_party(r.chain, r.placed);
    ASSERT_EQ(game().status_record.conditions.size(), 1u);
    EXPECT_EQ(game().status_record.conditions.begin()->id, 0x24000001);
    EXPECT_TRUE(has_line(built_since(from),
                         "set_conditions(" + std::to_string(system().get_player()->serial)));
    // Nothing left to drop: nothing is shown again.
    const std::size_t again = mark();
    system().settle_party(r.chain, r.placed);
    EXPECT_FALSE(has_line(built_since(again), "set_conditions("));
}

}  // namespace

}  // namespace party_placement_test
