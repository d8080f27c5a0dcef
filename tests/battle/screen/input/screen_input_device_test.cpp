// The device input on a battle: written snapshots and direction records,
// one input moment at a time on a clock the test moves, waiting for the
// screen's states (a step opened, the suspend save) rather than counting
// moments.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/driver/driver.h"
#include "base/ports.h"
#include "battle/kit/battle_env_rig.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/screen/input/battle_menu_port.h"
#include "battle/screen/input/device_input.h"
#include "battle/screen/screen_main.h"
#include "battle/state/system.h"
#include "core/inputter.h"
#include "device/input/input_state.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/common/battle_port.h"
#include "gamedata/common/keycfg.h"
#include "gamedata/party/party.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "platform/win32_input.h"
#include "snapshot_fixture.h"
#include "tlib/floor_cells.h"
#include "tools/battle_kit/state/ascii_floor.h"

namespace {

namespace battle = tavrin::battle;
using battle::input::device_input_t;

// The clock a test moves: it reads 0 once, then what was set.
class MovingClock {
public:
    // The tick count is in microseconds because the frequency is 1000000, so a reading of 10010000
    // ticks means 10.01 s. The reading at the end of the constructor happens before any Set, while
    // the count is still 0. Tests depend on clock values matching the seconds they set, such as
    // 20.0 plus a delay of 0.1 giving 20.1.
    MovingClock() {
        HighResolutionClockSource source;
        source.frequency = 1000000;
        // The lambda holds its own shared reference to the count, so the counter stays valid for
        // as long as the installed source does, and a later Set is visible through it.
        source.counter = [ticks = ticks_](std::int64_t& out) {
            out = *ticks;
            return true;
        };
        SetHighResolutionClockSourceForTesting(source);
        GetHighResolutionTime();
    }
    ~MovingClock() { ResetHighResolutionClockForTesting(); }
    // Rounding matters here: a sum such as 10.01 may lie just under its decimal value, and plain
    // truncation could then lose a microsecond and put a moment before the deadline it should
    // meet.
    void Set(double seconds) { *ticks_ = std::llround(seconds * 1.0e6); }

private:
    std::shared_ptr<std::int64_t> ticks_ = std::make_shared<std::int64_t>(0);
};

// The recording back end's battle menu: ids 1 and 10 give a node that the
// next decide closes; others nothing.
class RecordingMenus final : public battle::input::battle_menu_port_t {
public:
    std::shared_ptr<void> make_battle_menu(std::int32_t id, std::int32_t index) override {
        // The request is recorded before the id is checked, so a refused id shows up in the list
        // as well.
        asked.push_back({id, index});
        if (id != 1 && id != 10)
            return nullptr;
        open = std::make_shared<int>(id);
        return open;
    }
    // Drops this object's own reference and nothing else; the node is destroyed once no other
    // owner holds it.
    void Decide() { open.reset(); }
    std::vector<std::pair<std::int32_t, std::int32_t>> asked;
    std::shared_ptr<void> open;
};

// A party that reports a running battle and accepts each switch, so a test judges a switch by the
// ids recorded, in the order they were asked for.
class RecordingParty final : public tavrin::data::battle_port_t {
public:
    bool battle_running() override { return true; }
    bool set_active_player(std::int32_t id) override {
        switched.push_back(id);
        return true;
    }
    std::vector<std::int32_t> switched;
};

// Starts a battle on a small walled floor and drives the screen by hand. A test adds its player,
// calls Make, then writes keys, buttons or a direction and passes them on with Moment. Results are
// read from the trace lines, the recording ports and the screen's own fields. Add the player
// before Make, as each test here does, so that the screen is built on a battle that already has
// one.
class ScreenInputDevice : public testing::Test, protected battle_kit::battle_env_rig_t {
protected:
    ScreenInputDevice() {
        ResetPortsForTesting();
        rig_.game.set_seed_variables(0x00000001, 3001, {1, 2, 3, 4});
        rig_.fill_hooks();
        tavrin::data::reset_latest_result();
        EXPECT_TRUE(battle::initialize_battle(env_, true, true));
        // One open room of 8 x 6 cells inside its walls.
        floor_ = std::make_shared<tavrin::stratum::floor_t>();
        EXPECT_TRUE(floor_->build(
            {}, nullptr, nullptr,
            battle_kit::ascii_floor({"##########", "#11111111#", "#11111111#", "#11111111#",
                                     "#11111111#", "#11111111#", "#11111111#", "##########"})));
        const tavrin::stratum::implement_t& grid = *floor_->implementation();
        // This size lives outside the fixture and has to match the grid just built, 10 x 8 cells
        // with the walls counted. The member initializer of saved_size_ has already copied the
        // earlier value by the time the constructor body runs.
        tavrin::stratum::floor_size = {static_cast<std::uint32_t>(grid.width()),
                                       static_cast<std::uint32_t>(grid.height()),
                                       static_cast<std::uint32_t>(grid.cell_count())};
        current()->floor = floor_;
        // The pacing tests build their expected times on this value: 0.05 + 0.1 = 0.15 s between
        // held steps, and 0.05 + 5 * 0.1 = 0.55 s under fast forward.
        snap_.app().repeat_interval = 0.1;
        clock_.Set(10.0);
    }
    ~ScreenInputDevice() override {
        // The trace callback writes to lines_ and times_, which are declared after input_ and so
        // would be destroyed before it. Resetting it here ends the callback while both vectors
        // still exist.
        input_.reset();
        holder_.release_body();
        floor_.reset();
        // Puts back the size found at the start; otherwise the next test in the process would
        // inherit this 10 x 8 grid.
        tavrin::stratum::floor_size = saved_size_;
        tavrin::data::reset_latest_result();
        ResetPortsForTesting();
    }

    // Builds the device input first, because the screen is made from a reference to it. The
    // neighbours are passed as plain pointers to fixture members, so those members must outlive
    // input_. Without menus the port pointer is null, which is the case the refusal test needs.
    void Make(bool with_menus = true) {
        battle::input::device_neighbours_t with;
        with.config = &config_;
        with.env = &env_;
        with.menus = with_menus ? &menus_ : nullptr;
        with.party = &party_;
        input_ = std::make_unique<device_input_t>(with);
        input_->trace = [this](const std::string& line) {
            lines_.push_back(line);
            times_.push_back(GetHighResolutionTime());
        };
        screen_ = battle::make_main(*current(), env_, *input_);
        // Makes the seen turn counters equal to the current ones, so the screen's first moment
        // finds no difference between them.
        current()->state().seen_turn_pc = current()->state().turn_pc;
        current()->state().seen_turn_en = current()->state().turn_en;
    }

    // One input moment at `seconds`: the snapshot as written, then it
    // becomes the previous one; a newly pressed direction turns held.
    void Moment(double seconds) {
        clock_.Set(seconds);
        tavrin::inputter::state_t state;
        state.info = &info_;
        state.input_enabled = true;
        state.window_active = true;
        state.advancing = true;
        state.running = true;
        state.on_top = true;
        screen_->input(state);
        // Stepping after the screen has read the snapshot is what makes a key set before a Moment
        // newly pressed in that Moment and merely held in the next. A second press therefore needs
        // a Moment with the key up in between.
        snap_.Step();
        // Ending presentations inside the moment keeps them from holding up the next one. The
        // buffering test turns this off because it needs a presentation that keeps playing.
        if (play_out_)
            EndPresentation();
        for (tavrin::input_info::direction_t* d : {&info_.combined, &info_.keys})
            if (d->event == 2)
                d->event = -1;
    }
    // Ends every node of both facade containers, as if the presentation had
    // played.
    void EndPresentation() {
        const auto* facade = current()->interface_view;
        for (const auto* container :
             {&facade->state()->main_container(), &facade->state()->sub_container()}) {
            if (*container == nullptr)
                continue;
            (*container)
                ->detail()
                ->running()
                .broadcast(
                    [](const std::shared_ptr<tavrin::driver::node_t>& node) { node->stop(); });
        }
    }
    // Writes the same record to the combined and the key direction so that the two never disagree.
    // A negative value leaves both reset, meaning no direction. Otherwise the event is 2, a new
    // press, which Moment later turns into -1, held.
    void Direction(std::int32_t d) {
        for (tavrin::input_info::direction_t* r : {&info_.combined, &info_.keys}) {
            r->reset();
            if (d >= 0) {
                r->source = 1;
                r->dir8 = d;
                r->event = 2;
                r->magnitude = 1.0f;
            }
        }
    }
    // Moments every 10 ms from `from` until `done` holds (at most `until`);
    // the time it first held, or NaN.
    template <class Pred>
    double RunUntil(double from, double until, Pred done) {
        // The small slack keeps the last moment from being lost to the error that builds up when
        // 0.01 is added repeatedly. The condition is tested after each moment, so the returned
        // time is that of the moment which made it true.
        for (double t = from; t <= until + 1e-9; t += 0.01) {
            Moment(t);
            if (done())
                return t;
        }
        return std::nan("");
    }
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match at the very start only, which makes this a
        // starts-with test: "menu" finds "menu 1 0 refused" but not a line that has the word
        // further on.
        for (const std::string& l : lines_)
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }
    std::int64_t Steps() const { return screen_->steps(); }

    MovingClock clock_;
    tavrin::stratum::floor_size_t saved_size_ = tavrin::stratum::floor_size;
    std::shared_ptr<tavrin::stratum::floor_t> floor_;
    screen_input_testing::Snapshot snap_;
    tavrin::data::KEYCFG config_;
    RecordingMenus menus_;
    RecordingParty party_;
    tavrin::input_info::input_inf_t info_;
    std::unique_ptr<device_input_t> input_;
    std::shared_ptr<battle::main_t> screen_;
    std::vector<std::string> lines_;
    std::vector<double> times_;
    bool play_out_ = true;
};

TEST_F(ScreenInputDevice, RightAtReadyMovesOneCellThenSavesAndHeldRepeatsArePaced) {
    add_player(3, 3);
    Make();
    Direction(2);
    Moment(10.0);
    ASSERT_EQ(Steps(), 1) << ::testing::PrintToString(lines_);
    EXPECT_EQ(screen_->step_kind, 1);
    EXPECT_EQ(Lines("movement"), (std::vector<std::string>{"movement 1 2 0"}));
    EXPECT_EQ(current()->get_player()->footprint.x0, 4);
    // Held: the suspend save comes first, then the next step, not before
    // 0.05 s plus one repeat interval.
    const double second = RunUntil(10.01, 12.0, [&] { return Steps() == 2; });
    ASSERT_FALSE(std::isnan(second)) << ::testing::PrintToString(lines_);
    // The first step is at 10.0, so 0.05 s plus the 0.1 s interval gives 10.15. The upper bound
    // leaves room for the 10 ms spacing of the moments, and the 1e-9 absorbs summing error.
    EXPECT_GT(second, 10.15 - 1e-9);
    EXPECT_LT(second, 10.15 + 0.02);
    const auto save = std::find(lines_.begin(), lines_.end(), "suspend save");
    ASSERT_NE(save, lines_.end());
    const auto moves = std::find(lines_.begin(), lines_.end(), "movement 1 2 0");
    EXPECT_LT(moves, save);
    // Searching from the save onward finds a second step only if it was traced later. A search
    // from the beginning would just find the first step again.
    EXPECT_NE(std::find(save, lines_.end(), "movement 1 2 0"), lines_.end())
        << "the second step comes after the save";
}

TEST_F(ScreenInputDevice, FastForwardPacesHeldStepsFiveTimesTheInterval) {
    add_player(3, 3);
    Make();
    // The key is never released, so it is down for the first step and for the whole wait. The
    // second step is then due at 10.0 + 0.05 + 5 * 0.1 = 10.55.
    snap_.Key(VK_LCONTROL, true);
    Direction(2);
    Moment(10.0);
    ASSERT_EQ(Steps(), 1) << ::testing::PrintToString(lines_);
    const double second = RunUntil(10.01, 12.0, [&] { return Steps() == 2; });
    ASSERT_FALSE(std::isnan(second)) << ::testing::PrintToString(lines_);
    EXPECT_GT(second, 10.55 - 1e-9);
    EXPECT_LT(second, 10.55 + 0.02);
}

TEST_F(ScreenInputDevice, ActIsInPlaceAndTowardTheFacingWithADirectionHeld) {
    add_player(3, 3);
    Make();
    snap_.Key(VK_RETURN, true);
    Moment(10.0);
    snap_.Key(VK_RETURN, false);
    Moment(10.5);
    Direction(4);
    // Marks the direction as already held instead of newly pressed, so the moment at 11.0 has the
    // act key as its one new press. The traced movement then begins with 2, where the same key
    // without a direction gave 3.
    info_.combined.event = -1;
    info_.keys.event = -1;
    snap_.Key(VK_RETURN, true);
    Moment(11.0);
    EXPECT_EQ(Lines("movement"),
              (std::vector<std::string>{"movement 3 -1 0 not taken", "movement 2 -1 0 not taken"}));
}

TEST_F(ScreenInputDevice, APressDuringAPresentationIsTakenAtReadyWithinItsLife) {
    add_player(3, 3);
    Make();
    struct life_case_t {
        double ready_after;
        bool taken;
    };
    // The saves of the battle's start come first.
    Moment(9.0);
    Moment(9.5);
    play_out_ = false;
    double t = 10.0;
    for (const life_case_t c : {life_case_t{0.29, true}, life_case_t{0.31, false}}) {
        lines_.clear();
        // A bare node in the main container stands in for a presentation: it keeps the screen busy
        // until it is stopped below. The press at t must therefore be buffered, and it is taken or
        // dropped at the first ready moment, 0.29 s or 0.31 s later, on either side of the 0.3 s
        // life.
        const auto playing = current()->interface_view->state()->main_container()->push(
            std::make_shared<tavrin::driver::node_t>());
        snap_.Key(VK_INSERT, true);
        Moment(t);
        snap_.Key(VK_INSERT, false);
        EXPECT_TRUE(Lines("direct skill").empty());
        EXPECT_TRUE(screen_->buffered) << c.ready_after;
        playing->stop();
        Moment(t + c.ready_after);
        EXPECT_EQ(Lines("direct skill"), c.taken
                                             ? std::vector<std::string>{"direct skill 0x10000050"}
                                             : std::vector<std::string>{})
            << c.ready_after << ::testing::PrintToString(lines_);
        // The cases start at 10.0 and 12.0, with an idle moment at 11.0 between them, so the
        // second one begins with the key up and nothing playing.
        t += 2.0;
        Moment(t - 1.0);
    }
}

TEST_F(ScreenInputDevice, EscapeOpensTheMenuAndAShortcutKeyItsSlot) {
    add_player(3, 3);
    Make();
    snap_.Key(0x1B, true);
    Moment(10.0);
    snap_.Key(0x1B, false);
    ASSERT_EQ(menus_.asked, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 0}}));
    EXPECT_EQ(screen_->modal_nodes.size(), 1u);
    EXPECT_TRUE(screen_->ignore_held);
    // While it is open nothing is buffered; the next decide closes it.
    snap_.Key('3', true);
    Moment(10.5);
    snap_.Key('3', false);
    EXPECT_FALSE(screen_->buffered);
    menus_.Decide();
    Moment(11.0);
    snap_.Key('3', true);
    Moment(11.5);
    snap_.Key('3', false);
    // Slot 3 is asked for as index 2, since the menu port counts from zero, and under id 10 where
    // Escape used id 1. The press made while the menu was open left no request behind.
    EXPECT_EQ(menus_.asked.back(), (std::pair<std::int32_t, std::int32_t>{10, 2}));
}

TEST_F(ScreenInputDevice, AKeyHeldAsThePhaseOpensFiresNothingOnItsRelease) {
    add_player(3, 3);
    // Space stays the menu command's and is shared with a command the
    // screen does not poll (the aim command takes another key), so the
    // menu fires on its release; held as the phase opens it is spent.
    config_.commands[7].set_key('A');
    config_.commands[6].set_key(VK_SPACE);
    // Which keys are shared is worked out here, so this has to follow the key changes; without it
    // the menu command would still go by the old overlaps.
    config_.rebuild_overlaps();
    Make();
    snap_.Key(VK_SPACE, true);
    Moment(10.0);
    snap_.Key(VK_SPACE, false);
    Moment(10.5);
    EXPECT_TRUE(menus_.asked.empty());
    // Pressed and released within the phase, it opens the menu.
    snap_.Key(VK_SPACE, true);
    Moment(11.0);
    snap_.Key(VK_SPACE, false);
    Moment(11.5);
    EXPECT_EQ(menus_.asked, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 0}}));
}

TEST_F(ScreenInputDevice, WithoutAMenuPortTheMenuIsRefused) {
    add_player(3, 3);
    Make(false);
    snap_.Key(0x1B, true);
    Moment(10.0);
    EXPECT_EQ(Lines("menu"), (std::vector<std::string>{"menu 1 0 refused"}));
    // The refused request is traced with the same id and index that Escape gives when a port is
    // present, but no modal node is added, so the screen is not left waiting for a menu.
    EXPECT_TRUE(screen_->modal_nodes.empty());
}

TEST_F(ScreenInputDevice, TheFifthButtonSwitchesToTheNextMember) {
    add_player(3, 3);
    Make();
    tavrin::data::id_set_t& entered = tavrin::data::entered_players_for_change();
    entered = {10, 20};
    // Variable 0 gives the member to move on from: with 10 stored and the set {10, 20}, the button
    // asks for 20. Mouse buttons count from zero, so the fifth is number 4.
    tavrin::data::set_int_value(0, 10);
    snap_.Mouse(4, true);
    Moment(10.0);
    snap_.Mouse(4, false);
    EXPECT_EQ(party_.switched, (std::vector<std::int32_t>{20}));
    entered = {10};
    Moment(10.5);
    snap_.Mouse(4, true);
    Moment(11.0);
    EXPECT_EQ(party_.switched, (std::vector<std::int32_t>{20})) << "one member: nothing";
}

TEST_F(ScreenInputDevice, TheViewModeCyclesWithTheMiddleButtonAndTheBackKey) {
    add_player(3, 3);
    Make();
    struct view_case_t {
        std::int32_t stored;
        bool forward;
        std::int32_t next;
    };
    double t = 10.0;
    // The middle button goes forward and Home goes back, both wrapping between 1 and 3: 3 goes
    // forward to 1, and 1 goes back to 3. A stored 0 goes forward to 3, not to 1.
    for (const view_case_t c : {view_case_t{3, true, 1}, view_case_t{1, false, 3},
                                view_case_t{0, true, 3}, view_case_t{2, false, 1}}) {
        tavrin::data::set_int_value(5, c.stored);
        if (c.forward)
            snap_.Mouse(2, true);
        else
            snap_.Key(VK_HOME, true);
        Moment(t);
        snap_.Mouse(2, false);
        snap_.Key(VK_HOME, false);
        Moment(t + 0.5);
        EXPECT_EQ(tavrin::data::get_int_value(5), c.next) << c.stored << " " << c.forward;
        t += 1.0;
    }
}

TEST_F(ScreenInputDevice, UnderTheDiagonalCommandOnlyDiagonalKeysStep) {
    add_player(3, 3);
    Make();
    snap_.Key(VK_TAB, true);
    Direction(0);
    Moment(10.0);
    // The first moment tries direction 0 as a new press and this one tries it as held; neither may
    // step while Tab is down.
    Moment(10.5);
    EXPECT_EQ(Steps(), 0);
    Direction(1);
    const double stepped = RunUntil(11.0, 12.0, [&] { return Steps() == 1; });
    ASSERT_FALSE(std::isnan(stepped)) << ::testing::PrintToString(lines_);
    EXPECT_EQ(Lines("movement").back(), "movement 1 1 0");
}

TEST_F(ScreenInputDevice, TheHighlightWaitsItsDelayAndFollowsTheFacing) {
    add_player(3, 3);
    Make();
    auto player = current()->get_player();
    // Calls the highlight update directly, without a screen moment, so the clock value and the
    // acted flag are all that change between calls unless the test turns the player.
    auto update = [&](double at, bool acted) {
        clock_.Set(at);
        return input_->update_target_highlight(*screen_, player.get(), acted);
    };
    // Unscheduled: the first call schedules 0.1 s ahead; the facing it was
    // built for (none yet) differs, so the next call builds at once.
    EXPECT_FALSE(update(20.0, false));
    EXPECT_DOUBLE_EQ(screen_->highlight_time, 20.1);
    EXPECT_TRUE(update(20.01, false));
    EXPECT_EQ(screen_->highlight_dir, player->dir);
    // The largest double marks a highlight that is already built: no clock reading gets past it,
    // so waiting alone can't cause another build. After a command the value is 0.0, which makes
    // the next call schedule afresh.
    EXPECT_EQ(screen_->highlight_time, std::numeric_limits<double>::max());
    EXPECT_FALSE(update(30.0, false)) << "built: only a facing change rebuilds";
    // A command taken drops it; the delay starts again and holds for the
    // same facing until strictly past 0.1 s.
    EXPECT_FALSE(update(40.0, true));
    EXPECT_EQ(screen_->highlight_time, 0.0);
    EXPECT_FALSE(update(40.0, false));
    EXPECT_FALSE(update(40.05, false));
    EXPECT_FALSE(update(40.1, false));
    EXPECT_TRUE(update(40.11, false));
    // A facing change rebuilds at once.
    player->dir = (player->dir + 1) % 8;
    // The new facing wraps from 7 to 0. No delay applies, although the last build was just 0.01 s
    // earlier.
    EXPECT_TRUE(update(40.12, false));
    EXPECT_EQ(screen_->highlight_dir, player->dir);
}

}  // namespace
