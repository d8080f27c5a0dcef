// The active-player services and the party's figures: the switch in and
// out of a battle with the camp's listeners, the cycle through the entered
// players, the live stacked unit, the party's deviltry index, the scaled
// amounts, the MP gauge and the player's cockpit.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/mode/summon_announcements.h"
#include "battle/rules/party_service/party_services.h"
#include "battle/rules/party_service/populate.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/system.h"
#include "gamedata/config_cells.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"

namespace party_services_test {

namespace {

namespace battle = tavrin::battle;

// Exercises the party services on a small battle whose game state is seeded by hand. Most tests
// follow one pattern: set variables or records, call a service, then compare the game state or the
// lines recorded since a mark. The same services are called with and without a battle, which the
// environment expresses by a system pointer that may be null. The later port tests reach them
// through a function that returns a shared environment, so they set it before the call and clear
// it at the end.
constexpr std::int32_t enemy_id = 500;

class PartyServices : public testing::Test {
protected:
    // Units 41 and 43 carry the same flag 0x08 and 50 does not, which the family count relies on.
    // The variables are sized to 23 so that indexes 0 to 22 exist before the tests write to them
    // directly.
    void SetUp() override {
        battle_.units({{.id = 10},
                       {.id = 20},
                       {.id = 30},
                       {.id = 41, .flags_74 = 0x08},
                       {.id = 43, .flags_74 = 0x08},
                       {.id = 50},
                       {.id = enemy_id}});
        game().ints.resize(23, 0);
    }
    battle::system_t& system() { return battle_.system(); }
    battle_kit::game_seeder_t& game() { return battle_.rig.game; }
    // A null system stands for "outside a battle"; the other pointers refer to the fixture's
    // members, so the result must not outlive the test.
    battle::party_env_t env(bool in_battle) {
        return {in_battle ? &system() : nullptr, &game(), &battle_.rig.root.hooks, nullptr};
    }
    std::vector<std::string> built_since(std::size_t from) { return battle_.built(from); }
    // Take the mark before the call under test and hand it to built_since, which leaves out the
    // lines recorded earlier.
    std::size_t mark() const { return battle_.rig.kit.recorder.lines.size(); }

    battle_kit::floor_battle_t battle_;
};

TEST_F(PartyServices, TheNextPlayerCyclesThroughTheEnteredOnes) {
    game().entered_ids = {10, 20, 30};
    auto out = env(false);
    // The cycle from 10: 20, 30, then back to 10.
    std::string transcript;
    game().ints[0] = 10;
    // Four steps over three players, so the transcript covers the wrap from 30 to 10 and the step
    // after it.
    for (int i = 0; i < 4; ++i) {
        const battle::player_switch_t s = battle::next_active_player(out, 1);
        transcript += std::to_string(game().ints[0]) + (s.done ? "+" : "-") + " ";
    }
    EXPECT_EQ(transcript, "20+ 30+ 10+ 20+ ");
    // From an id that is not entered the smallest comes.
    game().ints[0] = 25;
    // 25 lies between 20 and 30, yet 10 comes: an unknown id restarts the cycle rather than moving
    // on to the next larger id.
    EXPECT_TRUE(battle::next_active_player(out, 1).done);
    EXPECT_EQ(game().ints[0], 10);
    // Alone, the player has nobody to switch to.
    game().entered_ids = {20};
    game().ints[0] = 20;
    // A refusal leaves variable 0 as it was, here at 20.
    EXPECT_FALSE(battle::next_active_player(out, 1).done);
    EXPECT_EQ(game().ints[0], 20);
    game().entered_ids.clear();
    EXPECT_FALSE(battle::next_active_player(out, 1).done);
}

TEST_F(PartyServices, OutsideABattleTheSwitchSetsVariable0AndTellsTheCamp) {
    std::vector<std::int32_t> told;
    auto live = std::make_shared<battle::active_player_listener_t>(
        [&told](std::int32_t id) { told.push_back(id); });
    // Reports the negated id, so a call to this listener would show up as -20 in told.
    auto gone = std::make_shared<battle::active_player_listener_t>(
        [&told](std::int32_t id) { told.push_back(-id); });
    // The list holds weak pointers, so the reset below really ends the first listener. It stands
    // before the live one, which checks that removing it does not lose its successor.
    battle_.rig.camp_listeners = {gone, live};
    gone.reset();
    battle_.rig.camp_running = true;
    auto out = env(false);
    const battle::player_switch_t s = battle::set_active_player(out, 20, 1, false);
    EXPECT_TRUE(s.done);
    EXPECT_EQ(s.unit, nullptr);
    EXPECT_EQ(game().ints[0], 20);
    EXPECT_EQ(told, std::vector<std::int32_t>{20});
    // The expired listener was removed, the live one kept.
    ASSERT_EQ(battle_.rig.camp_listeners.size(), 1u);
    EXPECT_EQ(battle_.rig.camp_listeners[0].lock(), live);
    // Without the camp nobody is told.
    battle_.rig.camp_running = false;
    // The switch still succeeds and stores 30; only the notice is left out, so told stays at its
    // single entry.
    EXPECT_TRUE(battle::set_active_player(out, 30, 1, false).done);
    EXPECT_EQ(told, std::vector<std::int32_t>{20});
    EXPECT_EQ(game().ints[0], 30);
}

TEST_F(PartyServices, ABusyScreenRefusesTheSwitchUnlessForcedOrInCamp) {
    game().entered_ids = {10, 20};
    battle_.player(2, 2, 10);
    auto in = env(true);
    // The kit makes no screen: the screen is not idle.
    EXPECT_FALSE(system().is_screen_idle());
    // Neither forced nor in camp, the call is refused and player 10 stays. The same call passes
    // below once the camp runs, and the last switch passes without the camp through its final
    // argument, true.
    EXPECT_FALSE(battle::set_active_player(in, 20, 1, false).done);
    EXPECT_EQ(system().get_player()->record_id(), 10);
    battle_.rig.camp_running = true;
    const battle::player_switch_t s = battle::set_active_player(in, 20, 1, false);
    EXPECT_TRUE(s.done);
    ASSERT_NE(s.unit, nullptr);
    EXPECT_EQ(s.unit->record_id(), 20);
    EXPECT_EQ(system().get_player(), s.unit);
    EXPECT_EQ(game().ints[0], 20);
    battle_.rig.camp_running = false;
    EXPECT_TRUE(battle::switch_player(in, 10, 5, true).done);
    EXPECT_EQ(system().get_player()->record_id(), 10);
    EXPECT_EQ(battle::current_player_record_id(&system()), 10);
    // Without a system the answer is 0 rather than a failure.
    EXPECT_EQ(battle::current_player_record_id(nullptr), 0);
}

TEST_F(PartyServices, TheStackPopsDeadAndExpiredTopsAndKeepsALiveOne) {
    const auto low = battle_.enemy(2, 2, enemy_id);
    const auto top = battle_.enemy(3, 2, enemy_id);
    auto expired = battle_.enemy(10, 2, enemy_id);
    // The back of the vector is the top of the stack, so the expired entry is met first, then top,
    // then low.
    system().unit_stack = {low, top, expired};
    // The units and the local pointer both own the enemy; both must let go before the weak entry
    // in the stack expires.
    system().units.erase(expired->serial);
    expired.reset();
    // 0.5 is above zero but already counts as dead, so this entry is popped too.
    top->set_hp(0.5, false);
    // The question changes the stack: dead and expired tops are removed until a live unit or the
    // bottom is reached.
    EXPECT_TRUE(system().has_live_stacked_unit());
    ASSERT_EQ(system().unit_stack.size(), 1u);
    EXPECT_EQ(system().unit_stack[0].lock(), low);
    low->set_hp(0.0, false);
    EXPECT_FALSE(system().has_live_stacked_unit());
    EXPECT_TRUE(system().unit_stack.empty());
}

TEST_F(PartyServices, OneFamilyCountsOnceAndTheIndexFollowsThePartyRevision) {
    game().valet_records[41].unit_id = 41;
    game().valet_records[43].unit_id = 43;
    const auto* first = system().deviltry_for_party();
    ASSERT_NE(first, nullptr);
    // 41 and 43 share the family flag, so two valets give level 1, not 2.
    EXPECT_EQ(first->level(), 1);
    // A new companion without a party change leaves the index alone.
    game().valet_records[50].unit_id = 50;
    EXPECT_EQ(system().deviltry_for_party(), first);
    EXPECT_EQ(system().deviltry_for_party()->level(), 1);
    // The index is rebuilt only when this counter has moved. Now 50 is seen as well, and the
    // family of 41 and 43 plus 50 makes level 2.
    ++system().globals->kept.party_change_counter;
    EXPECT_EQ(system().deviltry_for_party()->level(), 2);
    // A valet whose record has flag byte 20 set does not count.
    game().valet_records[50].command = 1;
    ++system().globals->kept.party_change_counter;
    EXPECT_EQ(system().deviltry_for_party()->level(), 1);
    // The program keeps the last index built: the same count shares it.
    EXPECT_EQ(system().globals->kept.deviltry_count, 1);
}

// A new summon raises the party's deviltry level from 1 to 2: the skill
// whose record asks for level 2 joins the index and is announced once, in
// the skill colour; the skill both indexes hold is not.
TEST_F(PartyServices, AddedSummonsAnnounceTheSkillsTheNewIndexGained) {
    constexpr std::int32_t old_skill = 0x23000001;
    constexpr std::int32_t new_skill = 0x23000002;
    std::vector<tavrin::info::deviltryinf_t> deviltry(2);
    std::vector<tavrin::info::skillinf_t> skills(2);
    // Offset 0 holds the id, offset 6 the level asked for and offset 16 the skill. The old skill
    // asks for level 1 and the new one for level 2, so only the second is gained when the level
    // rises.
    for (std::size_t i = 0; i < 2; ++i) {
        const std::int32_t id = i == 0 ? old_skill : new_skill;
        deviltry[i].set_i32_at(0, id);
        deviltry[i].set_u16_at(6, static_cast<std::uint16_t>(i == 0 ? 1 : 2));
        deviltry[i].set_i32_at(16, id);
        skills[i].set_i32_at(0, id);
    }
    gamedata_test::write_table(battle_.tree, "btDeviltry", deviltry);
    gamedata_test::write_table(battle_.tree, "btSkill", skills);
    battle_kit::floor_data_t(battle_.tree)
        .texts({{1, {{old_skill, "Spark"}, {new_skill, "Bolt"}}}, {2, {{240, "Learned <skill>"}}}});
    tavrin::info::invalidate_tables();
    // The skill table is invalidated on its own, besides the general call, so that the skills
    // written above are read.
    tavrin::info::skill_table.invalidate();
    game().valet_records[41].unit_id = 41;
    // Besides checking the level, this call builds the index for one summon, the state before the
    // new summon that the announcement is measured against.
    ASSERT_EQ(system().deviltry_for_party()->level(), 1);
    // The counter is not raised here, because added_summons must do that itself; the check after
    // the call expects exactly one more.
    game().valet_records[50].unit_id = 50;
    const std::int32_t revision = system().globals->kept.party_change_counter;
    const std::size_t from = mark();
    battle::added_summons(system());
    EXPECT_EQ(system().globals->kept.party_change_counter, revision + 1);
    EXPECT_EQ(system().deviltry_for_party()->level(), 2);
    std::vector<std::string> logs;
    for (const std::string& line : built_since(from)) {
        if (line.find("Learned") != std::string::npos) {
            logs.push_back(line);
        }
    }
    ASSERT_EQ(logs.size(), 1u) << testing::PrintToString(built_since(from));
    // The placeholder in text 240 is replaced by the skill's name between a colour tag and its
    // closing "[]".
    EXPECT_NE(logs[0].find("Learned [ff80ff]Bolt[]"), std::string::npos) << logs[0];
    // Nothing new: nothing logged.
    const std::size_t again = mark();
    battle::added_summons(system());
    for (const std::string& line : built_since(again)) {
        EXPECT_EQ(line.find("Learned"), std::string::npos) << line;
    }
}

TEST_F(PartyServices, ScaledAmountsFollowTheDifficultyTheStackAndTheRank) {
    tavrin::info::difficultyinf_t difficulty{};
    system().difficulty = &difficulty;
    // Cell 52 is the factor for a stacked unit, 56 and 59 are those for ranks 0 and 1, and 49 and
    // 60 are plain amounts used at the end of the test.
    battle_.config({{52, 2.0}, {56, 1.5}, {59, 4.0}, {49, 7}, {60, 3}});
    struct case_t {
        float factor;
        std::int32_t amount;
        bool stacked;
        std::int32_t rank;
        std::int32_t result;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The product is taken first, then 0.5 is added and the fraction cut off. With factor 1.0,
    // amount 1, stacked and rank 1: 1 x 2.0 x 4.0 + 0.5 = 8.5, giving 8. Rank -1 applies no rank
    // cell. The lowest int is written as a subtraction because 2147483648 does not fit a 32-bit
    // int literal.
    const case_t cases[] = {
        {3.0f, 2, false, -1, 6},              // 3.0 x 2 + 0.5 = 6.5 -> 6
        {3.0f, 2, false, 0, 9},               // x cell 56 (1.5): 9.5 -> 9
        {0.2f, 1, false, -1, 0},              // 0.2 + 0.5 = 0.7 -> 0
        {1.0f, 3, true, -1, 6},               // x cell 52 (2.0): 6.5 -> 6
        {1.0f, 1, true, 1, 8},                // x 2.0 x cell 59 (4.0): 8.5 -> 8
        {1.0f, 5, false, 2, 5},               // cell 62 is empty: 1.0
        {nan, 5, false, -1, 0},               // NaN: 0
        {1.0e10f, 5, false, -1, 2147483647},  // saturated
        {-1.0e10f, 5, false, -1, -2147483647 - 1},
    };
    for (const case_t& c : cases) {
        difficulty.set_f32_at(24, c.factor);
        // Factor and rank are set anew for each case, so no case depends on the one before it.
        system().stage_rank = c.rank;
        EXPECT_EQ(system().scaled_amount(c.amount, c.stacked), c.result)
            << c.factor << " " << c.amount << " " << c.stacked << " " << c.rank;
    }
    // Cell 49 is never stacked; cell 60 is when a live stacked unit stands.
    difficulty.set_f32_at(24, 1.0f);
    system().stage_rank = -1;
    const auto stacked = battle_.enemy(2, 2, enemy_id);
    // From here a live unit is on the stack, so the amounts below that depend on it are doubled by
    // cell 52.
    system().unit_stack = {stacked};
    EXPECT_EQ(system().scaled_config_amount(49), 7);    // 7.5 -> 7
    EXPECT_EQ(system().scaled_config_amount(60), 6);    // 3 x 2.0
    EXPECT_EQ(system().scaled_config_amount(5000), 2);  // beyond: 1 x 2.0
    // The base amount is 1, so the stacked factor alone gives 2.
    EXPECT_EQ(system().scaled_unit_amount(), 2);
}

TEST_F(PartyServices, TheMpGaugeKeepsTheMpWithinItsMaximum) {
    battle_.player(2, 2, 10);
    // Variable 14 is the maximum: 12 is cut to 10, -1 is raised to 0, and 7 passes unchanged.
    game().ints[14] = 10;
    struct case_t {
        std::int32_t mp;
        std::string line;
    };
    for (const case_t& c : {case_t{12, "set_mp(10, 10, false)"}, case_t{-1, "set_mp(0, 10, false)"},
                            case_t{7, "set_mp(7, 10, false)"}}) {
        game().status_record.mp = c.mp;
        const std::size_t from = mark();
        battle::on_change_mp(system());
        EXPECT_EQ(built_since(from), std::vector<std::string>{c.line}) << c.mp;
    }
    // Without a player nothing is queued.
    system().units.clear();
    // The cached player must go as well as the units, so that no player can be found by either
    // way.
    system().player_cache.reset();
    const std::size_t from = mark();
    battle::on_change_mp(system());
    EXPECT_TRUE(built_since(from).empty());
}

// The game data's port reaches the battle through the program's
// surroundings; here a test's.
battle::party_env_t port_env_value;
// The port takes a plain function, which cannot capture the fixture, so the environment travels
// through the variable above.
battle::party_env_t port_env() {
    return port_env_value;
}

TEST_F(PartyServices, TheGameDataPortSwitchesThroughTheServices) {
    port_env_value = env(false);
    battle::party_battle_port_t port(&port_env, tavrin::data::battle_port_t::Plain().link());
    EXPECT_FALSE(port.battle_running());
    // Id 0 is refused and variable 0 stays 0, while 30 is accepted and stored.
    EXPECT_FALSE(port.set_active_player(0));
    EXPECT_EQ(game().ints[0], 0);
    EXPECT_TRUE(port.set_active_player(30));
    EXPECT_EQ(game().ints[0], 30);
    port_env_value = env(true);
    // The port was made while the environment had no battle, yet it now sees one: it asks the
    // function again at each call instead of keeping the first answer.
    EXPECT_TRUE(port.battle_running());
    // The value points into this fixture, so it is cleared before the fixture goes.
    port_env_value = {};
}

TEST_F(PartyServices, TheBossTestTakesTheFirstLivingMarkedUnitInSerialOrder) {
    port_env_value = env(false);
    battle::party_battle_port_t port(&port_env, tavrin::data::battle_port_t::Plain().link());
    battle_.player(2, 2, 10);
    // Bit 0x02 of the last argument is the boss mark; 0x01 alone is an ordinary enemy, and 0x03
    // has both bits.
    const auto boss = battle_.enemy(6, 6, enemy_id, 0x02);
    // Healthy enough to count as alive, so the refusal below comes from the absent battle and not
    // from the HP.
    boss->set_hp(1.0, false);
    // No battle: no boss.
    EXPECT_FALSE(port.boss_alive());
    port_env_value = env(true);
    struct case_t {
        double boss_hp;
        bool alive;
    };
    // 1.0 is the lowest HP tried that counts as alive. Going from dead to alive and back shows
    // that the answer follows the current HP.
    for (const case_t c : {case_t{0.5, false}, case_t{1.0, true}, case_t{0.0, false}}) {
        boss->set_hp(c.boss_hp, false);
        EXPECT_EQ(port.boss_alive(), c.alive) << c.boss_hp;
    }
    // An ordinary enemy is no boss, however healthy; a later marked one is.
    battle_.enemy(8, 8, enemy_id, 0x01)->set_hp(5.0, false);
    EXPECT_FALSE(port.boss_alive());
    // The first boss is at 0 HP by now, so the search has to pass over it and the ordinary enemy
    // to find this one.
    battle_.enemy(10, 8, enemy_id, 0x03)->set_hp(2.0, false);
    EXPECT_TRUE(port.boss_alive());
    port_env_value = {};
}

TEST_F(PartyServices, TheMpNoticeAndTheFloorReportReachOnlyARunningBattle) {
    battle_.player(2, 2, 10);
    game().ints[14] = 10;
    game().status_record.mp = 12;
    game().dungeon_record.floor_start_flags = 0x40;
    tavrin::info::difficultyinf_t difficulty{};
    difficulty.set_u32_at(192, 0x0000010Bu);
    // The replacement is a local and the system holds only a pointer, so the old record is noted
    // here and put back at the end.
    const tavrin::info::difficultyinf_t* kept = system().difficulty;
    system().difficulty = &difficulty;
    port_env_value = env(false);
    battle::party_battle_port_t port(&port_env, tavrin::data::battle_port_t::Plain().link());

    std::size_t from = mark();
    port.on_change_mp();
    port.floor_initialized();
    // Neither call may leave a trace outside a battle: no line, the old flags 0x40 and no change
    // counted.
    EXPECT_TRUE(built_since(from).empty());
    EXPECT_EQ(game().dungeon_record.floor_start_flags, 0x40u);
    EXPECT_EQ(game().dungeon_changes, 0);

    port_env_value = env(true);
    from = mark();
    port.on_change_mp();
    EXPECT_EQ(built_since(from), std::vector<std::string>{"set_mp(10, 10, false)"});
    // The whole last word of the difficulty record, copied over the old
    // flags.
    port.floor_initialized();
    // The word replaces the flags and is not merged with them: merging 0x40 with 0x10B would give
    // 0x14B.
    EXPECT_EQ(game().dungeon_record.floor_start_flags, 0x0000010Bu);
    EXPECT_EQ(game().dungeon_changes, 1);
    system().difficulty = kept;
    port_env_value = {};
}

TEST_F(PartyServices, NoTrapFloorRecordMeansNoStops) {
    system().floor_state->record = nullptr;
    // The options are cleared as well as the record, so neither can supply stops. No player is
    // placed in this test, so the units start empty and must stay so.
    system().clear_floor_options();
    EXPECT_FALSE(battle::add_initial_stops(system()));
    EXPECT_TRUE(system().units.empty());
}

}  // namespace

}  // namespace party_services_test
