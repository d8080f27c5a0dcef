// The battle's life as the script drives it (made, run, shown, activated,
// released), its saves, its start and initialisation step, and the
// battle's steps in the reset of all game data.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "app/process.h"
#include "base/driver/driver.h"
#include "battle/api/script_hooks.h"
#include "battle/kit/battle_env_rig.h"
#include "battle/kit/empty_field.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/mode/life/battle_body.h"
#include "battle/mode/life/battle_mode_life_install.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/range/range_table.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/root.h"
#include "battle/state/system.h"
#include "core/process_body.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/saves/reset.h"
#include "gamedata/state/dungeon_streams.h"
#include "support/file_tree.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace {

namespace battle = tavrin::battle;
namespace unit = tavrin::battle::unit;
using battle::system_t;
using holder_t = tavrin::process::stepping::process_t;

// The floor rows give this stage to floor 3001 and the text rows give it the name "Deep Cave", so
// a floor serial leads to a shown name through it.
constexpr std::int32_t stage_09 = 0x25100009;

// A battle's surroundings on the kit: its own holder "Battle", the rig's
// game data and root.
class LifeCycle : public testing::Test, protected battle_kit::battle_env_rig_t {
protected:
    // Floor serial 3001 is the one the tests later describe in their floor rows. The hooks are
    // filled before any battle is made, so that each hook call leaves its name in hook_calls.
    LifeCycle() {
        rig_.game.set_seed_variables(0x00000001, 3001, {1, 2, 3, 4});
        rig_.fill_hooks();
    }
    // The battle has to end here, while the rig's hooks and root and the fixture's unit row still
    // exist: members and the base class are destroyed only after this body has run.
    ~LifeCycle() override { holder_.release_body(); }

    // Adds a player at the grid cell (x, y).
    void add_player(system_t& system, std::int32_t x, std::int32_t y) {
        // The unit keeps to the fixture's player_row_ for its record, so the row must live as long
        // as the battle does. The serial is taken from the system itself, which keeps it apart
        // from those the battle has already given out.
        unit::init_record_t init;
        init.system = &system;
        init.serial = system.take_serial();
        init.record = &player_row_;
        init.x = x;
        init.y = y;
        init.side.ally = unit::side_t::ally_player;
        system.add_unit(std::make_shared<tavrin::battle::unit::player_unit_t>(init));
    }

    tavrin::info::unitinf_t player_row_ = battle_kit::unit_row({.id = 10, .size = 1});
};

// ---- Making a battle

TEST_F(LifeCycle, TheMpIsRaisedTowardsItsMaximum) {
    // The mp field is the value before the making and new_mp the value after it; raised is the
    // flag the battle should then carry.
    struct row_t {
        const char* what;
        bool set_max;
        std::int32_t maximum;
        std::int32_t mp;
        std::int32_t new_mp;
        bool raised;
    };
    // The MP goes up by one and stops at the maximum: 3 of 5 becomes 4 and is flagged, 5 of 5
    // stays. A value already above the maximum, 9 of 5, is not pulled down to it.
    const row_t rows[] = {
        {"3 of 5", true, 5, 3, 4, true},
        {"5 of 5", true, 5, 5, 5, false},
        {"above the maximum", true, 5, 9, 9, false},
        // Without variable 14 the maximum is 1: the MP becomes 1 but the
        // clamped new MP is 0, so nothing shows.
        {"variable 14 absent", false, 0, 0, 1, false},
        {"variable 14 zero", true, 0, 0, 1, false},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row needs a battle of its own, so the one left by the row before is ended first.
        holder_.release_body();
        // Cutting the list to thirteen entries takes away the variable 14 that an earlier row set;
        // otherwise the row without it would still find the old maximum.
        rig_.game.ints.resize(13);
        if (row.set_max) {
            rig_.game.set_int_value(14, row.maximum);
        }
        rig_.game.status_record.mp = row.mp;
        // A turn other than zero is planted so that the zero checked at the end of the row can
        // only come from the making.
        tavrin::data::set_scheduled_turn(rig_.game.dungeon_record, 5);
        ASSERT_TRUE(battle::initialize_battle(env_, true, true));
        EXPECT_EQ(rig_.game.status_record.mp, row.new_mp);
        ASSERT_NE(current(), nullptr);
        EXPECT_EQ(current()->mp_raised, row.raised);
        EXPECT_EQ(tavrin::data::scheduled_turn(rig_.game.dungeon_record), 0);
    }
}

TEST_F(LifeCycle, WithoutRefreshTheMpAndTheTurnStay) {
    rig_.game.set_int_value(14, 5);
    rig_.game.status_record.mp = 3;
    tavrin::data::set_scheduled_turn(rig_.game.dungeon_record, 5);
    const int clears = rig_.game.document_clears;
    ASSERT_TRUE(battle::initialize_battle(env_, false, false));
    EXPECT_EQ(rig_.game.status_record.mp, 3);
    EXPECT_FALSE(current()->mp_raised);
    EXPECT_FALSE(current()->init_flag);
    EXPECT_EQ(tavrin::data::scheduled_turn(rig_.game.dungeon_record), 5);
    // The document is emptied before the making and by the making.
    EXPECT_GE(rig_.game.document_clears, clears + 2);
}

TEST_F(LifeCycle, ASecondBattleReplacesTheFirst) {
    ASSERT_TRUE(battle::initialize_battle(env_, true, false));
    std::weak_ptr<system_t> first = rig_.shared();
    system_t* old = current();
    // The second battle is still alive when the hook calls are counted, so the single
    // backup_resources entry belongs to the end of the first.
    ASSERT_TRUE(battle::initialize_battle(env_, true, false));
    EXPECT_NE(current(), nullptr);
    // The old body went first: its resources were handed on.
    EXPECT_EQ(std::count(rig_.hook_calls.begin(), rig_.hook_calls.end(), "backup_resources"), 1);
    (void)old;
    (void)first;
}

TEST_F(LifeCycle, ANewBattleStartsItsPerBattleValuesAfresh) {
    // A diagonal first step of the previous battle left the rhythm at +1.
    rig_.root.globals.per_battle.run_step = 1;
    ASSERT_TRUE(battle::initialize_battle(env_, true, false));
    EXPECT_EQ(rig_.root.globals.per_battle.run_step, 0);
}

TEST_F(LifeCycle, ABodyThatSurvivesItsReleaseIsReportedAndKept) {
    file_testing::LogLines log;
    ASSERT_TRUE(battle::initialize_battle(env_, true, false));
    system_t* old = current();
    // An extra reference stands for another owner. Releasing the holder's body then cannot destroy
    // it, and the new making has to give up, return false and leave the old battle current.
    ++holder_.body->ref_count;  // held elsewhere
    EXPECT_FALSE(battle::initialize_battle(env_, true, false));
    EXPECT_EQ(current(), old);
    EXPECT_EQ(gamedata_test::lines_with(log, "still held").size(), 1u);
    // The borrowed reference is given back, or the fixture's own release at the end would not
    // destroy the body either.
    --holder_.body->ref_count;
}

TEST_F(LifeCycle, AFailedMakingReportsFalse) {
    // Only the last member differs from a usable environment: it is null. The making must then
    // return false and leave the holder without a body, so no half-made battle can be found there.
    battle::battle_env_t env{holder_, rig_.game, rig_.root, nullptr};
    EXPECT_FALSE(battle::initialize_battle(env, true, false));
    EXPECT_EQ(holder_.body, nullptr);
}

TEST_F(LifeCycle, TheGameDataSeesTheHeldBattle) {
    // One link is used before, during and after the battle. It has to look into the holder at each
    // call, since an answer remembered from its construction would stay false. The generators it
    // returns are the battle's own object, compared by address, not a copy.
    battle::held_battle_link_t link(holder_);
    EXPECT_FALSE(link.battle_running());
    EXPECT_EQ(link.live_generators(), nullptr);
    ASSERT_TRUE(battle::initialize_battle(env_, true, false));
    EXPECT_TRUE(link.battle_running());
    EXPECT_EQ(link.live_generators(), &current()->state().acquisition_generators);
    battle::release_battle(env_);
    EXPECT_FALSE(link.battle_running());
}

// ---- Running

TEST_F(LifeCycle, WithoutABattleTheServicesDoNothing) {
    // With no body in the holder each service returns without effect. The holder's running flag is
    // checked as well, because a run that fails must not leave the process marked as running.
    EXPECT_FALSE(battle::run_battle(env_));
    EXPECT_FALSE(battle::set_active(env_, true, false));
    battle::set_visible(env_, true);
    EXPECT_FALSE(holder_.running);
}

// The first run takes mode and active from 0 to 1, puts the body on top of the process stack and
// carries out the initialisation step. Later runs set started again and leave the rest as it is,
// which the odd mode value 7 makes visible.
TEST_F(LifeCycle, TheFirstRunResetsTheStepEveryRunStarts) {
    ASSERT_TRUE(battle::initialize_battle(env_, true, false));
    system_t& system = *current();
    EXPECT_EQ(holder_.body->mode, 0);
    EXPECT_EQ(holder_.body->active, 0);
    ASSERT_TRUE(battle::run_battle(env_));
    EXPECT_TRUE(holder_.running);
    EXPECT_EQ(holder_.body->mode, 1);
    EXPECT_EQ(holder_.body->active, 1);
    EXPECT_EQ(CProcess::Top(), holder_.body);
    EXPECT_TRUE(system.started);
    EXPECT_TRUE(system.initialised);
    // The second run only starts: the body's run state is left alone.
    holder_.body->mode = 7;
    // Cleared by hand, so that only the second run can make it true again.
    system.started = false;
    ASSERT_TRUE(battle::run_battle(env_));
    EXPECT_EQ(holder_.body->mode, 7);
    EXPECT_TRUE(system.started);
    // The initialisation step ran once.
    EXPECT_EQ(std::count(rig_.hook_calls.begin(), rig_.hook_calls.end(), "floor_start -1"), 1);
    // Visibility is the script's.
    EXPECT_EQ(holder_.body->visible, 0);
}

TEST_F(LifeCycle, ActiveHoldAndStopped) {
    ASSERT_TRUE(battle::initialize_battle(env_, true, false));
    struct row_t {
        bool active;
        bool hold;
        bool result;
        std::int32_t mode;
        bool frozen;
        std::uint8_t active_flag;
    };
    // Active wins over hold, so the last row equals the first. Hold alone freezes the body at mode
    // -1 but leaves its active flag at 1 and still answers true. The rows run on one body in this
    // order, so the third also shows that a freeze is lifted again.
    const row_t rows[] = {
        {true, false, true, 1, false, 1},
        {false, true, true, -1, true, 1},
        {false, false, false, 0, false, 0},
        {true, true, true, 1, false, 1},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(testing::Message() << row.active << row.hold);
        EXPECT_EQ(battle::set_active(env_, row.active, row.hold), row.result);
        EXPECT_EQ(holder_.body->mode, row.mode);
        EXPECT_EQ(holder_.body->frozen, row.frozen);
        EXPECT_EQ(holder_.body->active, row.active_flag);
    }
    battle::set_visible(env_, true);
    EXPECT_EQ(holder_.body->visible, 1);
    battle::set_visible(env_, false);
    EXPECT_EQ(holder_.body->visible, 0);
}

// ---- Start and initialisation

TEST_F(LifeCycle, TheStartWithAPlayerShowsTheFloorAndMarksAQuickSave) {
    // Floor and name data are written before the making. The chain is floor serial 3001, its
    // stage, then the stage's text in table 1, which must appear in the recorded start.
    data_.floors({{.serial = 3001, .stage = stage_09, .field = "cave"}});
    data_.texts({{1, {{stage_09, "Deep Cave"}}}});
    ASSERT_TRUE(battle::initialize_battle(env_, true, false));
    system_t& system = *current();
    add_player(system, 5, 5);
    // The alert state is given to the floor before the run, and the recorded alert(true) is the
    // start's answer to it.
    system.floor_settings.alert = std::make_unique<battle::alert_state_t>();
    // The recorder already holds lines from the making; remembering its length limits the search
    // to what the run itself adds.
    const std::size_t from = rig_.kit.recorder.lines.size();
    const std::uint64_t act = rig_.root.globals.kept.act_serial;
    ASSERT_TRUE(battle::run_battle(env_));
    EXPECT_EQ(rig_.root.globals.kept.act_serial, act + 1);
    EXPECT_TRUE(rig_.root.globals.kept.quick_save_pending);
    // Both tokens must be gone once run_battle returns, so the initialisation and the start have
    // finished within that one call.
    EXPECT_EQ(system.init_token, nullptr);
    EXPECT_EQ(system.start_token, nullptr);
    const std::string trace = rig_.kit.recorder.text(from);
    EXPECT_NE(trace.find("Deep Cave"), std::string::npos) << trace;
    EXPECT_NE(trace.find("alert(true)"), std::string::npos) << trace;
}

// Only the quick save mark depends on a player being there; the battle itself starts all the same.
TEST_F(LifeCycle, TheStartWithoutAPlayerMarksNoQuickSave) {
    ASSERT_TRUE(battle::initialize_battle(env_, true, false));
    ASSERT_TRUE(battle::run_battle(env_));
    EXPECT_FALSE(rig_.root.globals.kept.quick_save_pending);
    EXPECT_TRUE(current()->started);
}

// ---- Release

TEST_F(LifeCycle, ReleaseDropsTheKeptResourcesAndResetsTheMode) {
    lua_State* state = luaL_newstate();
    rig_.lua = state;
    // A plain number is enough as the kept resource here: any value but nil shows that the release
    // has cleared the global.
    lua_pushinteger(state, 7);
    lua_setfield(state, LUA_GLOBALSINDEX, "btl_backuped_resource");
    // No battle: the global, the collection and the mode values all the
    // same.
    battle::release_battle(env_);
    lua_getfield(state, LUA_GLOBALSINDEX, "btl_backuped_resource");
    EXPECT_TRUE(lua_isnil(state, -1));
    // Each global that is read back is popped again, so that index -1 means the value just fetched
    // and the stack does not grow.
    lua_pop(state, 1);
    EXPECT_EQ(rig_.game.mode_resets, 1);
    EXPECT_EQ(rig_.hook_calls, std::vector<std::string>{"hide_operation_guide"});

    // A battle hands its scene's resources to the script engine when it
    // goes; the release drops them.
    ASSERT_TRUE(battle::initialize_battle(env_, true, false));
    // The hand-over is called directly with the test's Lua state, which leaves a userdata in the
    // global for the release to drop.
    battle::backup_resources(*current(), state);
    lua_getfield(state, LUA_GLOBALSINDEX, "btl_backuped_resource");
    EXPECT_TRUE(lua_isuserdata(state, -1));
    lua_pop(state, 1);
    battle::release_battle(env_);
    EXPECT_EQ(holder_.body, nullptr);
    lua_getfield(state, LUA_GLOBALSINDEX, "btl_backuped_resource");
    EXPECT_TRUE(lua_isnil(state, -1));
    lua_pop(state, 1);
    EXPECT_EQ(rig_.game.mode_resets, 2);
    lua_close(state);
}

// ---- Saves

TEST_F(LifeCycle, QuickSaveOutsideABattle) {
    // The second argument of save_progress chooses between saving now and only setting this mark;
    // the third asks for the follow-up hook. A call that saves now clears the mark whether or not
    // a snapshot was taken.
    bool& pending = rig_.root.globals.kept.quick_save_pending;
    // Not now: only marked.
    battle::save_progress(env_, false, true);
    EXPECT_TRUE(pending);
    EXPECT_TRUE(rig_.game.snapshots.empty());
    // Now, system flag 1 clear: nothing taken, the mark cleared.
    battle::save_progress(env_, true, true);
    EXPECT_FALSE(pending);
    EXPECT_TRUE(rig_.game.snapshots.empty());
    // Flag 1 set: the automatic snapshot and the follow-up.
    rig_.game.system_flags = 0x2;
    pending = true;
    battle::save_progress(env_, true, true);
    EXPECT_FALSE(pending);
    EXPECT_EQ(rig_.game.snapshots, std::vector<std::string>{"-|-|0|1|0"});
    EXPECT_EQ(std::count(rig_.hook_calls.begin(), rig_.hook_calls.end(), "save_follow_up"), 1);
    // Without the follow-up argument the snapshot is still taken, making two, while the hook's
    // count stays at one.
    battle::save_progress(env_, true, false);
    EXPECT_EQ(rig_.game.snapshots.size(), 2u);
    EXPECT_EQ(std::count(rig_.hook_calls.begin(), rig_.hook_calls.end(), "save_follow_up"), 1);
}

TEST_F(LifeCycle, ADisabledBattleTakesNeitherSave) {
    rig_.game.system_flags = 0x2;
    ASSERT_TRUE(battle::initialize_battle(env_, true, false));
    // The switch sits on the battle and stops both kinds of save, even with system flag 1 set. The
    // pending mark is cleared nonetheless, so the refused quick save is not made up for later.
    current()->save_disabled = true;
    rig_.root.globals.kept.quick_save_pending = true;
    battle::save_progress(env_, true, true);
    battle::save_interruption(env_);
    EXPECT_TRUE(rig_.game.snapshots.empty());
    EXPECT_FALSE(rig_.root.globals.kept.quick_save_pending);
    current()->save_disabled = false;
    rig_.game.system_flags = 0;  // a battle does not ask flag 1
    battle::save_progress(env_, true, false);
    EXPECT_EQ(rig_.game.snapshots, std::vector<std::string>{"-|-|0|1|0"});
}

TEST_F(LifeCycle, TheInterruptionSaveIsTitledByTheFloor) {
    data_.floors({{.serial = 3001, .stage = stage_09, .field = "cave"},
                  {.serial = 3002, .stage = 0x25100008, .field = "cave"}});
    // Table 0 holds the title patterns: the plain title, the one with a place, and the pattern
    // joining a stage name and a floor number. Table 1 names only the first of the two stages,
    // which leaves the second to the plain title.
    data_.texts({{0, {{20, "Suspended"}, {104, "Suspended at %s"}, {127, "%s B%dF"}}},
                 {1, {{stage_09, "Deep Cave"}}}});
    battle::save_interruption(env_);  // no battle
    EXPECT_TRUE(rig_.game.snapshots.empty());
    rig_.game.label = "camp_label";
    ASSERT_TRUE(battle::initialize_battle(env_, true, false));
    // The floor number is the low half of variable 6: 0x0012 is 18, which gives "B18F". The upper
    // half, 0x0003, does not show in the title.
    rig_.game.set_int_value(6, 0x00030012);
    battle::save_interruption(env_);
    // Changed while the battle runs: the title follows the variables as they are at the moment of
    // saving, not as they were at the making.
    rig_.game.set_int_value(7, 3002);  // a stage without a name
    battle::save_interruption(env_);
    EXPECT_EQ(rig_.game.snapshots,
              (std::vector<std::string>{"Suspended at Deep Cave B18F|camp_label|1|1|1",
                                        "Suspended|camp_label|1|1|1"}));
}

// ---- The reset of all game data

TEST(BattleInstall, TheResetOfAllGameDataResetsTheBattlesValues) {
    file_testing::FileTree tree;
    battle::root_t& root = battle::program_root();
    battle::install_battle();
    // The three kept values are moved away from their cleared state first, so that the checks
    // below can tell a reset from values nobody touched.
    root.globals.kept.range_table = std::make_shared<battle::logic::range_table_t>();
    root.globals.kept.act_serial = 9;
    root.globals.kept.quick_save_pending = true;
    tavrin::data::reset_all();
    EXPECT_EQ(root.globals.kept.range_table, nullptr);
    EXPECT_EQ(root.globals.kept.act_serial, 0u);
    EXPECT_FALSE(root.globals.kept.quick_save_pending);
    // The hook belongs to the whole process and would outlast this test, so an empty one is put in
    // its place.
    tavrin::data::set_reset_hook(tavrin::data::reset_hook_t::range_table, {});
}

}  // namespace

namespace {

TEST_F(LifeCycle, TheInitialisationStepRunsTheStartPresentationToItsEnd) {
    ASSERT_TRUE(battle::initialize_battle(env_, true, false));
    system_t& system = *current();
    tavrin::Interface::interface_t& facade = *system.interface_view;
    // The alert is queued behind a two-second wait and yet is recorded at t=0: run_battle plays
    // the queue to its end inside the call rather than leaving it to later frames.
    facade.container()->push(facade.wait_time(2.0))->push(facade.alert(false));
    const std::size_t from = rig_.kit.recorder.lines.size();
    ASSERT_TRUE(battle::run_battle(env_));
    EXPECT_NE(rig_.kit.recorder.text(from).find("t=0 alert(false)"), std::string::npos)
        << rig_.kit.recorder.text(from);
    // This stays true after everything queued has played, so the drain cannot use it turning false
    // as its sign to stop.
    EXPECT_TRUE(facade.state()->main_container()->detail()->first_alive());
}

// The drain counts both root containers: a start presentation left in the
// sub container is played to its end as well.
TEST_F(LifeCycle, TheInitialisationStepDrainsTheSubContainerToo) {
    ASSERT_TRUE(battle::initialize_battle(env_, true, false));
    system_t& system = *current();
    tavrin::Interface::interface_t& facade = *system.interface_view;
    facade.sub_container()->push(facade.wait_time(1.5))->push(facade.alert(false));
    const std::size_t from = rig_.kit.recorder.lines.size();
    ASSERT_TRUE(battle::run_battle(env_));
    EXPECT_NE(rig_.kit.recorder.text(from).find("t=0 alert(false)"), std::string::npos)
        << rig_.kit.recorder.text(from);
    EXPECT_TRUE(facade.state()->sub_container()->detail()->first_alive());
    EXPECT_TRUE(facade.state()->main_container()->detail()->first_alive());
}

TEST_F(LifeCycle, AStartPresentationThatNeverEndsIsCutAfterAMinute) {
    file_testing::LogLines log;
    ASSERT_TRUE(battle::initialize_battle(env_, true, false));
    system_t& system = *current();
    tavrin::Interface::interface_t& facade = *system.interface_view;
    // The test keeps this pointer until after the run, so the wait watching it does not end by
    // itself and only the time limit can stop the drain.
    auto forever = std::make_shared<int>(0);
    facade.container()->push(facade.wait_watch(forever));
    ASSERT_TRUE(battle::run_battle(env_));
    // Cutting the presentation short is logged as one error but does not fail the run: the battle
    // still counts as initialised.
    EXPECT_TRUE(system.initialised);
    const auto lines = gamedata_test::lines_with(log, "error: the start presentation");
    EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
