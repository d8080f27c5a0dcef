// The battle screen node: its fields as made, the busy test over the
// facade's main container, the command-allowed and focus flags, one
// screen per battle, the loss without its player, the win event and the
// debug lines.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/driver/driver.h"
#include "base/ports.h"
#include "battle/io/battle_io.h"
#include "battle/kit/battle_env_rig.h"
#include "battle/kit/state/fixed_clock.h"
#include "battle/mode/life/battle_mode_life_install.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/screen/screen_main.h"
#include "battle/state/data/globals.h"
#include "battle/state/screen_port.h"
#include "battle/state/system.h"
#include "core/inputter.h"
#include "gamedata/state/saved_state.h"
#include "tools/battle_kit/command_feed.h"
#include "tools/battle_kit/state/test_unit.h"

namespace {

namespace battle = tavrin::battle;

// Starts a battle on the rig, makes the screen node for it, and then reads the node's fields or
// the trace lines that the script collects. Most tests fix the clock and mark the player's turn as
// due first, because the readiness answers depend on both. Set-up clears the ports, fills the seed
// and hooks and only then starts the battle; the destructor releases the battle before it clears
// the ports again. The second fixture splits that set-up, so that a test can choose the texts
// before the battle starts.
class ScreenNode : public testing::Test, protected battle_kit::battle_env_rig_t {
protected:
    ScreenNode() {
        ResetPortsForTesting();
        rig_.game.set_seed_variables(0x00000001, 3001, {1, 2, 3, 4});
        rig_.fill_hooks();
        tavrin::data::reset_latest_result();
        script_.trace = [this](const std::string& line) { lines_.push_back(line); };
        // The fatal ASSERT forms return from the function and cannot be used in a constructor, so
        // a failed start is recorded here and the test body still runs.
        EXPECT_TRUE(battle::initialize_battle(env_, true, true));
    }
    ~ScreenNode() override {
        // Done while the script and `lines_` still exist, because the trace callback writes into
        // this fixture and must not outlive it.
        holder_.release_body();
        tavrin::data::reset_latest_result();
        ResetPortsForTesting();
    }

    // Sets both seen counters equal to the turn counters, so no turn is left to be shown and a
    // screen without live nodes counts as not busy.
    void make_player_due() {
        current()->state().seen_turn_pc = current()->state().turn_pc;
        current()->state().seen_turn_en = current()->state().turn_en;
    }

    void add_enemy(std::int32_t x, std::int32_t y) {
        battle::unit::init_record_t init;
        init.system = current();
        init.serial = current()->take_serial();
        init.record = &player_row_;
        init.x = x;
        init.y = y;
        // The record is the player's own row, so it is this mark that makes the unit a foe; the
        // win event test also picks the unit to remove by it.
        init.side.foe = 1;
        current()->add_unit(std::make_shared<battle_kit::test_npc_t>(init));
    }

    battle_kit::screen_script_t script_;
    std::vector<std::string> lines_;
};

TEST_F(ScreenNode, TheFieldsStartAsTheScreenIsMade) {
    auto screen = battle::make_main(*current(), env_, script_);
    ASSERT_NE(screen->pointer, nullptr);
    const battle::screen_pointer_t& pointer = *screen->pointer;
    for (const float value :
         {pointer.screen.x, pointer.screen.y, pointer.world[0], pointer.world[1], pointer.world[2],
          pointer.grid.x, pointer.grid.y, pointer.player_centre.x, pointer.player_centre.y,
          pointer.mouse_angle}) {
        // These are the bits of a quiet NaN. NaN is unequal to itself, so comparing the floats
        // directly would fail even when they are right.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(value), 0x7FC00000u);
    }
    EXPECT_EQ(static_cast<std::uint32_t>(pointer.cell.x), 0x80000000u);
    EXPECT_EQ(static_cast<std::uint32_t>(pointer.cell.y), 0x80000000u);
    EXPECT_EQ(pointer.offset.x, 0.0f);
    EXPECT_EQ(pointer.rounded_offset.y, 0);
    // 0 is a real direction, North, so -1 has to mean none.
    EXPECT_EQ(pointer.mouse_direction, -1);
    EXPECT_FALSE(pointer.on_screen);
    EXPECT_FALSE(pointer.inside);
    for (const double time : {screen->buf_click.time, screen->buf_hold.time, screen->buf_menu.time,
                              screen->buf_shortcut.time, screen->buf_direct_skill.time}) {
        // The bits of the lowest finite double, about -1.8e308, which make an unfilled buffer
        // older than any clock reading.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(time), 0xFFEFFFFFFFFFFFFFull);
    }
    EXPECT_EQ(screen->buf_click.cell, -1);
    EXPECT_EQ(static_cast<std::uint32_t>(screen->hover.cell.x), 0x80000000u);
    EXPECT_FALSE(screen->hover.valid);
    EXPECT_EQ(screen->last_aim_screen.x, -1.0f);
    EXPECT_EQ(screen->last_aim_screen.y, -1.0f);
    EXPECT_EQ(screen->highlight_dir, -1);
    EXPECT_TRUE(screen->no_result);
    EXPECT_TRUE(screen->player_alive);
    EXPECT_FALSE(screen->ready);
    EXPECT_EQ(screen->prepared, nullptr);
    EXPECT_FALSE(screen->has_prepared_use());
    EXPECT_EQ(screen->input_hold_until, 0.0);
    // Entered in the battle's inputter container.
    EXPECT_GT(current()->inputters().size(), 0u);
}

// A live node in either of the facade's root containers keeps the screen
// busy: the sub container (the steps' act and move chains) and the main
// container (the command container).
TEST_F(ScreenNode, ALiveNodeInEitherRootContainerKeepsTheScreenBusy) {
    battle_kit::fixed_clock_t clock(1.0);
    auto screen = battle::make_main(*current(), env_, script_);
    make_player_due();
    // Shows that the screen is free beforehand, so the busy answer below can come only from the
    // node that is pushed.
    ASSERT_FALSE(screen->is_busy());
    const auto& state = *current()->interface_view->state();
    // Takes addresses because a braced list would copy the container pointers themselves.
    for (const auto* root : {&state.sub_container(), &state.main_container()}) {
        ASSERT_NE(*root, nullptr);
        const auto playing = (*root)->push(std::make_shared<tavrin::driver::node_t>());
        ASSERT_TRUE(playing->started());
        EXPECT_TRUE(screen->is_busy());
        EXPECT_FALSE(screen->is_ready());
        // Stopping the node is enough to free the screen, and it also leaves a clean start for the
        // second container.
        playing->stop();
        EXPECT_FALSE(screen->is_busy());
        EXPECT_TRUE(screen->is_ready());
    }
}

TEST_F(ScreenNode, ReadinessForAStepNeedsTheCommandAndFocusFlags) {
    battle_kit::fixed_clock_t clock(1.0);
    auto screen = battle::make_main(*current(), env_, script_);
    make_player_due();
    ASSERT_TRUE(screen->is_ready());
    struct flags_t {
        bool advancing;
        bool window_active;
        bool ready;
    };
    // Both flags are required: of the four combinations only the first, with both set, is ready.
    for (const flags_t c : {flags_t{true, true, true}, flags_t{true, false, false},
                            flags_t{false, true, false}, flags_t{false, false, false}}) {
        tavrin::inputter::state_t state;
        state.advancing = c.advancing;
        state.window_active = c.window_active;
        EXPECT_EQ(screen->is_ready_for(state), c.ready) << c.advancing << c.window_active;
    }
    // The hold ends exactly at the fixed clock's 1.0 and still blocks, so input is accepted only
    // after that time. The cases above passed with a hold of 0.0.
    screen->input_hold_until = 1.0;
    tavrin::inputter::state_t state;
    state.advancing = true;
    state.window_active = true;
    EXPECT_FALSE(screen->is_ready_for(state));
}

TEST_F(ScreenNode, WithoutAScreenTheBattleIsNotIdle) {
    battle_kit::fixed_clock_t clock(1.0);
    battle::main_port_t port(env_, script_);
    // Declared after `port`, so the installation is undone before the port it refers to is
    // destroyed.
    PortInstallation<battle::screen_port_t> installed(port);
    make_player_due();
    // The turn is already due here, so the missing screen is the reason for the answer.
    EXPECT_FALSE(current()->is_screen_idle());
    const auto screen = port.make_main(*current());
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(current()->is_screen_idle());
}

// A battle shows one screen: a second request while it lives makes nothing.
TEST_F(ScreenNode, ASecondScreenRequestIsIgnored) {
    battle::main_port_t port(env_, script_);
    PortInstallation<battle::screen_port_t> installed(port);
    auto first = port.make_main(*current());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(port.make_main(*current()), nullptr);
    EXPECT_EQ(current()->screen(), first);
    // One trace line shows that the refused request did not build a second screen and throw it
    // away.
    EXPECT_EQ(std::count(lines_.begin(), lines_.end(), "screen made"), 1);
    // Once it removed itself, a new one may come.
    std::static_pointer_cast<battle::main_t>(first)->end_screen();
    const std::weak_ptr<battle::screen_t> gone = first;
    // This was the last pointer held by the test; if the battle or a container still owned the
    // screen, the weak pointer would not expire.
    first.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(current()->screen(), nullptr);
}

// The menus' interface needs the battle and its screen; each one made
// counts as an act.
TEST_F(ScreenNode, MakingTheMenusInterfaceAdvancesTheActCounter) {
    battle::main_port_t port(env_, script_);
    PortInstallation<battle::screen_port_t> installed(port);
    battle::battle_io_source_t source([this] { return current(); });
    const std::uint64_t before = rig_.root.globals.kept.act_serial;
    // There is a battle but no screen yet, so the result is null and the act counter stays where
    // it was.
    EXPECT_EQ(source.battle_io(), nullptr);
    EXPECT_EQ(rig_.root.globals.kept.act_serial, before);
    ASSERT_NE(port.make_main(*current()), nullptr);
    EXPECT_NE(source.battle_io(), nullptr);
    EXPECT_EQ(rig_.root.globals.kept.act_serial, before + 1);
    // The cast gives the lambda the return type system_t*, since a bare nullptr would make it
    // nullptr_t.
    battle::battle_io_source_t none([] { return static_cast<battle::system_t*>(nullptr); });
    EXPECT_EQ(none.battle_io(), nullptr);
    EXPECT_EQ(rig_.root.globals.kept.act_serial, before + 1);
}

TEST_F(ScreenNode, HasPlayerFollowsThePlayerUnit) {
    // The rig starts a battle without a player unit; add_player puts it in.
    EXPECT_FALSE(current()->has_player());
    add_player(3, 3);
    EXPECT_TRUE(current()->has_player());
}

// With the quiet-end flag the loss removes the screen at once.
TEST_F(ScreenNode, AQuietLossRemovesTheScreenAtOnce) {
    battle_kit::fixed_clock_t clock(1.0);
    current()->finish_asap = true;
    auto screen = battle::make_main(*current(), env_, script_);
    std::weak_ptr<battle::main_t> watched = screen;
    make_player_due();
    tavrin::inputter::state_t moment;
    // No player was added, so the first input already finds the loss, even with a default input
    // state.
    screen->input(moment);
    EXPECT_FALSE(screen->player_alive);
    // The list is compared whole, so any further step traced between making the screen and its end
    // would fail the test.
    EXPECT_EQ(lines_, (std::vector<std::string>{"screen made", "end no player"}));
    // The test gives up its own pointer; the screen expires only if it has also left the
    // containers that held it.
    screen.reset();
    EXPECT_TRUE(watched.expired());
}

// The win event: with no enemy left it queues the wait and "win_event" and
// clears the counter; with one left the counter becomes 1.
TEST_F(ScreenNode, TheWinEventWaitsForTheLastEnemy) {
    battle_kit::fixed_clock_t clock(1.0);
    add_player(3, 3);
    add_enemy(6, 6);
    auto screen = battle::make_main(*current(), env_, script_);
    make_player_due();
    current()->win_event = 3;
    screen->check_battle_events();
    // This first check opened the command phase, which stays open for the rest of the test.
    ASSERT_TRUE(screen->command_phase);
    EXPECT_EQ(current()->win_event, 1);
    EXPECT_EQ(std::count(lines_.begin(), lines_.end(), "win event"), 0);
    // The enemy goes; the counter was 1 and the phase stays open: nothing
    // until the phase opens again.
    for (auto it = current()->units.begin(); it != current()->units.end();) {
        // erase returns the next element, which is why the loop header has no increment: advancing
        // an erased iterator would be undefined.
        it = it->second != nullptr && it->second->side.foe != 0 ? current()->units.erase(it)
                                                                : std::next(it);
    }
    screen->check_battle_events();
    EXPECT_EQ(current()->win_event, 1);
    // Unlike the 1 above, a counter of 2 is acted on while the phase is open; with no foe left it
    // drops to 0 and traces one win event.
    current()->win_event = 2;
    screen->check_battle_events();
    EXPECT_EQ(current()->win_event, 0);
    EXPECT_EQ(std::count(lines_.begin(), lines_.end(), "win event"), 1);
}

TEST_F(ScreenNode, AnUnsetCellPrintsAsItIs) {
    const battle::screen_pointer_t pointer;
    tavrin::basic_string_t<char16_t> line;
    // The cell is printed without taking off two, which would overflow at the lowest integer, and
    // its index is -1. The fourth counter is 0 and is left out of the turn part.
    battle::write_cell_line(line, pointer, 10, 10, {4, 5, 6, 0});
    EXPECT_TRUE(std::u16string(line.view()) ==
                u"grid(-2147483648,-2147483648) internal(-2147483648,-2147483648:-1) offset(0,0) "
                u"dir(Unknown) turn(4:5:6)");
}

TEST_F(ScreenNode, ACellLineShowsTheCellLessTwoTheDirectionAndTheFourthCounter) {
    battle::screen_pointer_t pointer;
    // Prints as grid (3,5), two less on each axis, and as index 7 * 10 + 5 = 75 on a field 10
    // wide.
    pointer.cell = {5, 7};
    pointer.rounded_offset = {1, -2};
    struct case_t {
        std::int32_t direction;
        const char16_t* written;
    };
    // 9 has no name and is printed as a number, while the -1 of a fresh pointer reads as Unknown
    // in the test above.
    for (const case_t c : {case_t{0, u"North"}, case_t{7, u"NW"}, case_t{9, u"DIR(9)"}}) {
        pointer.mouse_direction = c.direction;
        tavrin::basic_string_t<char16_t> line;
        battle::write_cell_line(line, pointer, 10, 10, {1, 2, 3, 4});
        EXPECT_TRUE(std::u16string(line.view()) == u"grid(3,5) internal(5,7:75) offset(1,-2) dir(" +
                                                       std::u16string(c.written) +
                                                       u") turn(1:2:3-4)")
            << c.direction;
    }
}

}  // namespace

namespace {

// A monster floor: its warning (group 2, key 6, without markup) goes to
// the battle log and a notice box; an empty warning shows neither.
class ScreenMonsterFloor : public testing::Test, protected battle_kit::battle_env_rig_t {
protected:
    // The battle is not started here: a test sets its texts first, then calls enter_monster_floor,
    // and makes the screen last.
    ScreenMonsterFloor() {
        ResetPortsForTesting();
        rig_.game.set_seed_variables(0x00000001, 3001, {1, 2, 3, 4});
        rig_.fill_hooks();
        script_.trace = [this](const std::string& line) { lines_.push_back(line); };
    }
    ~ScreenMonsterFloor() override {
        // Runs before the members go, so the floor state does not outlive `monster_row_`, which
        // its record points to.
        holder_.release_body();
        ResetPortsForTesting();
    }

    // The battle stands on a monster floor.
    void enter_monster_floor() {
        // A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_TRUE(battle::initialize_battle(env_, true, true));
        ASSERT_NE(current()->floor_state, nullptr);
        // Swaps the record after the start, so the battle begins on the seeded floor and becomes a
        // monster floor before the screen is made.
        current()->floor_state->record = &monster_row_;
        ASSERT_EQ(current()->floor_record()->type(), tavrin::info::floorinf_t::monster);
    }

    const tavrin::info::floorinf_t monster_row_ =
        battle_kit::floor_row({.serial = 3001, .kind = tavrin::info::floorinf_t::monster});
    battle_kit::screen_script_t script_;
    std::vector<std::string> lines_;
};

TEST_F(ScreenMonsterFloor, TheWarningIsLoggedWhenItHasText) {
    data_.texts({{2, {{6, "<w(Monsters)> lurk here"}}}});
    enter_monster_floor();
    auto screen = battle::make_main(*current(), env_, script_);
    // The notice is traced ahead of "screen made", so the warning is given while the screen is
    // still being built.
    EXPECT_EQ(lines_, (std::vector<std::string>{"monster floor notice", "screen made"}));
}

TEST_F(ScreenMonsterFloor, AnEmptyWarningShowsNothing) {
    // The key is present with an empty text, so it is the empty text, not a missing entry, that
    // has to silence the warning.
    data_.texts({{2, {{6, ""}}}});
    enter_monster_floor();
    auto screen = battle::make_main(*current(), env_, script_);
    EXPECT_EQ(lines_, (std::vector<std::string>{"screen made"}));
    // The missing trace line covers the log; this covers the notice box.
    EXPECT_TRUE(screen->modal_nodes.empty());
}

}  // namespace
