// The frame clock: dropped first frames, speed and fast-forward, input
// suppression, the skip key and its bindings, blockers and boosters.

#include "core/frame_clock.h"

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "core/system_menu.h"
#include "core_fixture.h"
#include "platform/win32_input.h"
#include "script/scenario_reset.h"
#include "script/state/scenario_state.h"

namespace core_clock_test {

namespace {

using core_testing::recorder_node_t;
using core_testing::stand_in_t;
using tavrin::core::is_skipping;
using tavrin::core::skip_key_binding_t;
using tavrin::core::skip_key_down;

// Drives the core's frame step by hand and checks what reaches its nodes. Clock::Step polls the
// input and steps the core by a given number of seconds; a recorder node keeps the advance state
// of every step and a probe node notes whether input was enabled, and the tests read the outcome
// from these two. The cores share one clock, whose flags, countdown, blockers and freezer the
// tests also set directly. A test that steps must call Start first, and its first step of positive
// length counts as no time. The last part checks the skip key and its stack of bindings without
// stepping a core.
constexpr std::uint32_t kLeftControl = 162;
constexpr std::uint32_t kRightControl = 163;
// These four are the Windows virtual-key codes of the left and right keys, used as indexes into
// App().keys.
constexpr std::uint32_t kLeftShift = 160;
constexpr std::uint32_t kRightShift = 161;

// Notes whether input was enabled at each sub-step.
class input_probe_t : public tavrin::inputter::node_t {
public:
    void input(tavrin::inputter::state_t& state) override {
        // Noted before the action runs, so input that the action itself turns off still counts as
        // enabled for this step.
        enabled.push_back(state.input_enabled);
        if (action)
            action(state);
    }
    std::vector<bool> enabled;
    // Lets a test act in the middle of a step. It is empty unless set, and once set it runs at
    // every later step too.
    std::function<void(tavrin::inputter::state_t&)> action;
};

class Clock : public core_testing::CoreTest {
protected:
    // One frame step of `seconds` with a poll before it; the recorder sees
    // the state.
    const tavrin::advancer::state_t& Step(double seconds, bool poll = true) {
        // Passing false leaves out the poll, which the step then sees as a frame without new
        // input.
        if (poll)
            Poll();
        // The second argument is the body's wish for a frozen step; tests that need one call the
        // core directly.
        core_->step(&body_, false, seconds);
        EXPECT_FALSE(recorder_->states.empty());
        // The reference points into the recorder's list, so it should be read before the next step
        // adds a state to it.
        return recorder_->states.back();
    }
    // Makes the core and hangs both nodes on it. The default boost is the battle's speed of 5; a
    // boost of 1 gives no fast-forward.
    void Start(double boost = 5.0) {
        core_ = MakeCore(boost);
        recorder_ = core_->advancers().push_back(std::make_shared<recorder_node_t>());
        probe_ = core_->inputters().push_back(std::make_shared<input_probe_t>());
    }

    // The process the steps are made for. A stand_in_t created later lies above it until
    // destroyed.
    stand_in_t body_{"Battle"};
    std::shared_ptr<core_testing::test_core_t> core_;
    std::shared_ptr<recorder_node_t> recorder_;
    std::shared_ptr<input_probe_t> probe_;
};

TEST_F(Clock, TheFirstStepAfterCreationAndAfterResumeHasNoTime) {
    Start();
    const std::uint32_t updates = core_->input_info().step_counter;
    // The dropped step still reaches the nodes; only its times are 0.
    EXPECT_EQ(Step(1.0 / 60).frame_time, 0.0);
    EXPECT_EQ(recorder_->states.back().step_time, 0.0);
    // The input state is still refreshed.
    EXPECT_NE(core_->input_info().step_counter, updates);
    EXPECT_DOUBLE_EQ(Step(1.0 / 60).frame_time, 1.0 / 60);
    EXPECT_DOUBLE_EQ(recorder_->states.back().step_time, 1.0 / 60);

    core_->resume();
    // Resuming asks for the drop again, so 0.05 counts as 0 once and in full the next time.
    EXPECT_EQ(Step(0.05).step_time, 0.0);
    EXPECT_DOUBLE_EQ(Step(0.05).step_time, 0.05);
}

TEST_F(Clock, AZeroFrameLeavesTheDropForTheFirstPositiveOne) {
    Start();
    EXPECT_EQ(Step(0.0).frame_time, 0.0);
    // The flag is the drop still owed. The step of 0 leaves it set, the first 0.1 clears it and
    // counts as 0, and the second 0.1 passes whole.
    EXPECT_TRUE(core_->clock().skip_next);
    EXPECT_EQ(Step(0.1).frame_time, 0.0);
    EXPECT_FALSE(core_->clock().skip_next);
    EXPECT_DOUBLE_EQ(Step(0.1).frame_time, 0.1);
}

TEST_F(Clock, AllCoresShareOneClockAndTheNextCoreAfterTheLastStartsAFreshOne) {
    Start();
    auto second = MakeCore();
    EXPECT_EQ(&second->clock(), &core_->clock());
    // Cleared so that the old clock can be told from a new one, which starts with the flag set.
    core_->clock().skip_next = false;
    // The fixture's list is emptied along with both pointers, since a single core left alive would
    // keep the old clock in use.
    cores_.clear();
    second.reset();
    core_.reset();
    auto fresh = MakeCore();
    EXPECT_TRUE(fresh->clock().skip_next);
}

// Speed and fast-forward of one frame.
struct SpeedCase {
    const char* name;
    double boost;    // the core's boost speed: 5 battle, 1 camp
    double speed;    // the clock's speed factor
    bool skip_held;  // a Ctrl key down
    bool on_top;     // the body is the top process
    bool blocker;    // a live blocker
    double factor;   // frame time / 0.02
    // Whether fast-forward is reported; false for the camp's boost speed of 1 even with Ctrl held.
    bool boosting;
};

// Lets googletest show a failing parameter by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const SpeedCase& c) {
    return os << c.name;
}

class ClockSpeed : public Clock, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(ClockSpeed, FrameTimeFollowsSpeedAndFastForward) {
    const SpeedCase& c = GetParam();
    Start(c.boost);
    Step(0.02);  // the dropped first frame
    std::unique_ptr<stand_in_t> above;
    // Created after body_, which puts it on top; the pointer keeps it there until the test ends.
    if (!c.on_top)
        above = std::make_unique<stand_in_t>("Script");
    core_->clock().speed = c.speed;
    // The clock does not keep a blocker alive, so this pointer has to last until the step is done.
    auto blocker = std::make_shared<int>(0);
    if (c.blocker)
        core_->clock().add_blocker(blocker);
    Poll();
    // The key is set between the poll and the step. Step is not used here because it would poll
    // once more after the key was set.
    App().keys[kRightControl] = c.skip_held ? 0x80 : 0;
    core_->step(&body_, false, 0.02);
    const auto& state = recorder_->states.back();
    // NaN is not equal even to itself, so the comparison in the other branch could never pass for
    // it.
    if (std::isnan(c.factor)) {
        EXPECT_TRUE(std::isnan(state.frame_time));
    } else {
        EXPECT_DOUBLE_EQ(state.frame_time, 0.02 * c.factor);
    }
    EXPECT_EQ(state.boosting, c.boosting);
    EXPECT_EQ(core_->boosting(), c.boosting);
    // One report for the change to fast-forward and none without it; the ordinary first step adds
    // nothing to the list.
    EXPECT_EQ(core_->boost_changes, c.boosting ? std::vector<bool>{true} : std::vector<bool>{});
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Speed and boost multiply: half speed with a boost of 5 gives 2.5, so a frame of 0.02 counts as
// 0.05. Under another process neither applies, which is why "SkipNotOnTop" has a factor of 1
// although its speed is 0.5 and Ctrl is held. A blocker takes away the boost.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClockSpeed,
    ::testing::Values(SpeedCase{"BattleSkip", 5.0, 1.0, true, true, false, 5.0, true},
                      SpeedCase{"BattleHalfSpeedSkip", 5.0, 0.5, true, true, false, 2.5, true},
                      SpeedCase{"CampSkip", 1.0, 1.0, true, true, false, 1.0, false},
                      SpeedCase{"HalfSpeed", 5.0, 0.5, false, true, false, 0.5, false},
                      SpeedCase{"SkipNotOnTop", 5.0, 0.5, true, false, false, 1.0, false},
                      SpeedCase{"SkipBlocked", 5.0, 1.0, true, true, true, 1.0, false},
                      SpeedCase{"NaNSpeed", 5.0, kNaN, false, true, false, kNaN, false}),
    [](const auto& info) { return std::string(info.param.name); });

// What a running frame advances: the nodes advance only while the body is
// the top process and the step is not frozen; the step time is the frame's
// while the body is not frozen, also under another process (a scenario
// label's "Script" on top), whose nodes then stand still.
struct AdvanceCase {
    const char* name;
    bool on_top;  // no process above the body
    bool frozen;  // the body asks for a frozen step
    bool advancing;
    double step_time;
};

std::ostream& operator<<(std::ostream& os, const AdvanceCase& c) {
    return os << c.name;
}

class ClockAdvance : public Clock, public ::testing::WithParamInterface<AdvanceCase> {};

TEST_P(ClockAdvance, NodesAdvanceOnlyOnTopAndNotFrozen) {
    const AdvanceCase& c = GetParam();
    Start();
    Step(0.02);  // the dropped first frame
    std::unique_ptr<stand_in_t> above;
    if (!c.on_top)
        above = std::make_unique<stand_in_t>("Script");
    Poll();
    core_->step(&body_, c.frozen, 0.02);
    const auto& state = recorder_->states.back();
    EXPECT_TRUE(state.running);
    EXPECT_EQ(state.on_top, c.on_top);
    EXPECT_EQ(state.frozen, c.frozen);
    EXPECT_EQ(state.advancing, c.advancing);
    // The frame time is the same in all four cases; freezing shows only in the step time.
    EXPECT_DOUBLE_EQ(state.frame_time, 0.02);
    EXPECT_DOUBLE_EQ(state.step_time, c.step_time);
    // Once the body is on top again its nodes advance.
    above.reset();
    // Step asks for no freeze, so this holds after the frozen cases as well.
    EXPECT_TRUE(Step(0.02).advancing);
}

// The case names become part of the test names, where googletest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ClockAdvance,
                         ::testing::Values(AdvanceCase{"OnTop", true, false, true, 0.02},
                                           AdvanceCase{"BelowAScript", false, false, false, 0.02},
                                           AdvanceCase{"FrozenOnTop", true, true, false, 0.0},
                                           AdvanceCase{"FrozenBelowAScript", false, true, false,
                                                       0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Clock, EveryChangeOfFastForwardIsReported) {
    Start();
    Step(0.02);
    Poll();
    App().keys[kLeftControl] = 0x80;
    core_->step(&body_, false, 0.02);
    core_->step(&body_, false, 0.02);  // still held: no new report
    Poll();
    App().keys[kLeftControl] = 0;
    core_->step(&body_, false, 0.02);
    // Three steps with the key held, held and released give two reports, because only a change is
    // told.
    EXPECT_EQ(core_->boost_changes, (std::vector<bool>{true, false}));
}

TEST_F(Clock, InputNeedsAPollSinceThePreviousFrameStep) {
    ActivateMainWindow();
    Start();
    Step(0.02);
    Step(0.02);
    Step(0.02, false);
    Step(0.02);
    // A step uses up the poll before it, so the third, which had none, gets no input, and the next
    // poll brings it back. The first entry shows that the dropped frame does not lose its input.
    EXPECT_EQ(probe_->enabled, (std::vector<bool>{true, true, false, true}));
    EXPECT_TRUE(recorder_->states.back().window_active);
}

TEST_F(Clock, WithoutTheMainWindowActiveThereIsNoInput) {
    Start();
    Step(0.02);
    EXPECT_FALSE(recorder_->states.back().window_active);
    EXPECT_TRUE(recorder_->states.back().running);  // "SafetyPause" is off
    // The node is still called while there is no input; it learns of it from the flag.
    EXPECT_EQ(probe_->enabled, std::vector<bool>{false});
}

TEST_F(Clock, SafetyPauseStopsTheModeWhileTheWindowIsInactive) {
    Settings.SafetyPause = 1;
    Start();
    Step(0.02);
    EXPECT_FALSE(recorder_->states.back().running);
    EXPECT_FALSE(recorder_->states.back().advancing);
    ActivateMainWindow();
    Step(0.02);
    EXPECT_TRUE(recorder_->states.back().running);
    EXPECT_TRUE(recorder_->states.back().advancing);
}

// Follows the clock through losing and regaining the foreground, with the probe's list as the
// timeline of the six steps.
TEST_F(Clock, ActivationHoldsInputBackForAQuarterSecondOfFrameTime) {
    ActivateMainWindow();
    Start();
    Step(0.1);
    core_->message(Shell.MainWindow, WM_ACTIVATE, WA_INACTIVE, &body_);
    EXPECT_FALSE(core_->clock().foreground);
    Step(0.1);  // interrupted: the window counts as inactive once
    EXPECT_FALSE(recorder_->states.back().window_active);
    core_->message(Shell.MainWindow, WM_ACTIVATE, WA_ACTIVE, &body_);
    EXPECT_TRUE(core_->clock().foreground);
    // The countdown is looked at before the step's time comes off it: 0.25, 0.15 and 0.05 are left
    // at the first three steps, which get no input, and nothing is left at the fourth, which does.
    for (int i = 0; i < 4; ++i)
        Step(0.1);
    // 0.25 s: off after the activation for 0.1, 0.1 and 0.1 s of frames.
    EXPECT_EQ(probe_->enabled, (std::vector<bool>{true, false, false, false, false, true}));
    // Another window's activation changes nothing.
    core_->message(nullptr, WM_ACTIVATE, WA_INACTIVE, &body_);
    EXPECT_TRUE(core_->clock().foreground);
}

TEST_F(Clock, ADroppedFrameTakesNothingOffTheCountdown) {
    ActivateMainWindow();
    Start();
    core_->message(Shell.MainWindow, WM_ACTIVATE, WA_ACTIVE, &body_);
    Step(0.1);  // dropped: time 0
    // The countdown runs on frame time, which is 0 for the dropped frame, so the full quarter
    // second is still there. The next step brings it to 0.15.
    EXPECT_DOUBLE_EQ(core_->clock().countdown, 0.25);
    Step(0.1);
    EXPECT_DOUBLE_EQ(core_->clock().countdown, 0.15);
}

// The system menu's listener list, as the menus will keep it.
class fake_system_menu_t : public tavrin::core::system_menu_port_t {
public:
    void add_listener(tavrin::core::system_menu_listener_t f, void* user) override {
        listeners.push_back({f, user});
    }
    // A listener is known by its function and user pointer together. Only the first match goes,
    // and the loop ends at once because the erase makes its iterator invalid.
    bool remove_listener(tavrin::core::system_menu_listener_t f, void* user) override {
        for (auto it = listeners.begin(); it != listeners.end(); ++it) {
            if (it->first == f && it->second == user) {
                listeners.erase(it);
                return true;
            }
        }
        return false;
    }
    // Walks the list itself, so a listener must not add or remove entries while it is being told.
    void tell(bool opened) {
        for (const auto& [f, user] : listeners)
            f(user, opened);
    }
    std::vector<std::pair<tavrin::core::system_menu_listener_t, void*>> listeners;
};

TEST_F(Clock, ASystemMenuWindowStopsTheModeAndItsClosingHoldsInputBack) {
    fake_system_menu_t menu;
    // Installed before Start because the listener is registered when the core is made; the size
    // check below depends on it.
    InstallPort<tavrin::core::system_menu_port_t>(&menu);
    ActivateMainWindow();
    Start();
    ASSERT_EQ(menu.listeners.size(), 1u);
    Step(0.1);
    bool window_open = false;
    // The listener tells of a change while this hook answers for the present state, so the test
    // changes the flag and tells the menu together.
    ShellHooks().frame.system_window_open.Set([&] { return window_open; });

    window_open = true;
    menu.tell(true);
    Step(0.1);
    EXPECT_FALSE(recorder_->states.back().running);
    EXPECT_FALSE(recorder_->states.back().window_active);  // interrupted
    // The two effects have different lengths: the interruption lasts one step, while the mode
    // stands still for as long as the hook reports an open window.
    Step(0.1);
    EXPECT_FALSE(recorder_->states.back().running);
    EXPECT_TRUE(recorder_->states.back().window_active);

    window_open = false;
    menu.tell(false);
    // Closing starts the same quarter second as an activation, so the next step runs but has no
    // input.
    EXPECT_DOUBLE_EQ(core_->clock().countdown, 0.25);
    Step(0.1);
    EXPECT_TRUE(recorder_->states.back().running);
    EXPECT_EQ(probe_->enabled.back(), false);

    // The listener is removed when the last core goes. That has to happen while the port is still
    // installed and before the local menu is destroyed.
    cores_.clear();
    core_.reset();
    EXPECT_TRUE(menu.listeners.empty());
    InstallPort<tavrin::core::system_menu_port_t>(nullptr);
}

TEST_F(Clock, WithoutASystemMenuTheRegistrationIsLoggedOnce) {
    Start();
    // The second core shares the first one's clock, so the registration is not tried again.
    MakeCore();
    int errors = 0;
    for (const std::u16string& line : LogLines())
        errors += line == u"error: AddSystemMenuListener: the system menu is not installed";
    EXPECT_EQ(errors, 1);
}

TEST_F(Clock, AnInputInterruptionEndsInputForTheStepAndAQuarterSecond) {
    ActivateMainWindow();
    Start();
    Step(0.1);
    core_->message(Shell.MainWindow, WM_ACTIVATE, WA_ACTIVE, &body_);
    Step(0.1);
    Step(0.1);
    Step(0.1);  // the activation's countdown has run out
    // Forgets the steps that led here, leaving only the interrupted step and the one after it in
    // the list.
    probe_->enabled.clear();
    bool interrupt = true;
    probe_->action = [&](tavrin::inputter::state_t& state) {
        // The action stays attached for later steps; this flag makes it interrupt only once.
        if (interrupt) {
            interrupt = false;
            core_->interrupt_input();
            EXPECT_FALSE(state.input_enabled);
        }
    };
    Step(0.1);
    // The step that was interrupted takes nothing off, so the countdown is still full after its
    // 0.1 seconds.
    EXPECT_DOUBLE_EQ(core_->clock().countdown, 0.25);
    Step(0.1);
    EXPECT_FALSE(recorder_->states.back().window_active);
    // The first entry is true because the probe noted it before the action interrupted the input.
    EXPECT_EQ(probe_->enabled, (std::vector<bool>{true, false}));
    // Without the foreground flag only the step in progress loses its input.
    core_->message(Shell.MainWindow, WM_ACTIVATE, WA_INACTIVE, &body_);
    // Set to 0 so that a countdown started by the next call would show.
    core_->clock().countdown = 0.0;
    core_->interrupt_input();
    EXPECT_EQ(core_->clock().countdown, 0.0);
    // No step is in progress between calls, so this interruption has no input state to turn off.
    EXPECT_EQ(core_->clock().current, nullptr);
}

TEST_F(Clock, AFreezerStandsEveryCoreStill) {
    ActivateMainWindow();
    Start();
    Step(0.1);
    auto freezer = std::make_shared<int>(0);
    core_->clock().freezer = freezer;
    Step(0.1);
    EXPECT_FALSE(recorder_->states.back().running);
    EXPECT_FALSE(recorder_->states.back().advancing);
    EXPECT_FALSE(probe_->enabled.back());
    // The freeze ends with the object's life; nothing has to be cleared in the clock.
    freezer.reset();
    Step(0.1);
    EXPECT_TRUE(recorder_->states.back().advancing);
}

TEST_F(Clock, BlockersLiveAsLongAsTheirObjects) {
    Start();
    tavrin::core::state_maker_t& clock = core_->clock();
    // An empty pointer and one whose object is gone are both turned away when added, so the list
    // stays empty.
    clock.add_blocker(std::weak_ptr<void>());
    auto gone = std::make_shared<int>(0);
    std::weak_ptr<void> expired = gone;
    gone.reset();
    clock.add_blocker(expired);
    EXPECT_TRUE(clock.blockers.empty());
    EXPECT_FALSE(clock.blocked());
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    clock.add_blocker(a);
    clock.add_blocker(b);
    EXPECT_TRUE(clock.blocked());
    a.reset();
    EXPECT_TRUE(clock.blocked());
    // Asking blocked() has dropped the dead entry, so the list is read after that call.
    EXPECT_EQ(clock.blockers.size(), 1u);
    b.reset();
    EXPECT_FALSE(clock.blocked());
}

TEST_F(Clock, ABoosterRequestExtendsTheLiveBooster) {
    Start();
    core_->make_booster(0.3);
    auto booster = core_->current_booster().lock();
    ASSERT_TRUE(booster);
    // The longer time wins and the times are not added: 0.3 and then 1.0 leave 1.0 in the same
    // booster. The shorter, negative and NaN requests after it change nothing.
    core_->make_booster(1.0);
    EXPECT_EQ(core_->current_booster().lock(), booster);
    EXPECT_DOUBLE_EQ(booster->remaining, 1.0);
    core_->make_booster(0.2);
    core_->make_booster(-1.0);
    core_->make_booster(kNaN);
    EXPECT_DOUBLE_EQ(booster->remaining, 1.0);
    EXPECT_EQ(booster->owner(), &core_->owned_nodes);
}

TEST_F(Clock, AUsedUpBoosterLeavesAtTheReleasePointAndANewOneIsMade) {
    Start();
    // Uses up the dropped frame first; otherwise the next step would have no time to take from the
    // booster.
    Step(0.1);
    core_->make_booster(0.05);
    // Held weakly, so that the test itself does not keep the used-up booster alive.
    std::weak_ptr<tavrin::core::advance_booster_t> first = core_->current_booster();
    Step(0.1);  // used up: out of the owned nodes, kept alive until released
    EXPECT_FALSE(first.expired());
    EXPECT_EQ(first.lock()->owner(), nullptr);
    core_->make_booster(0.05);  // no longer owned: a new booster
    EXPECT_NE(core_->current_booster().lock(), first.lock());
    // Drawing is the release point: the booster that left the owned nodes during the step is freed
    // here.
    core_->draw(&body_);
    EXPECT_TRUE(first.expired());
}

// --- Skip key ------------------------------------------------------------------

struct SkipCase {
    const char* name;
    bool with_binding;
    // A key code and then a pad button number, with 0 for none. Button numbers count from 1 while
    // pad_byte below counts from 0, so number 3 is byte 2.
    skip_key_binding_t binding;
    std::vector<std::uint32_t> keys;  // held
    int pad_byte;                     // held pad button byte, -1 none
    bool skip_key;
    // Kept apart from skip_key because the two can differ: a binding on top changes what
    // skip_key_down answers, while is_skipping goes on following Ctrl and pad byte 1.
    bool skipping;
};

std::ostream& operator<<(std::ostream& os, const SkipCase& c) {
    return os << c.name;
}

class SkipKey : public Clock, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkipKey, FollowsTheBindingOnTop) {
    const SkipCase& c = GetParam();
    // Lies under the binding being tested and must have no effect there, since only the top one
    // counts.
    skip_key_binding_t earlier{'A', 0};
    const std::int32_t below = tavrin::core::push_skip_key_binding(&earlier);
    std::int32_t number = 0;
    if (c.with_binding)
        number = tavrin::core::push_skip_key_binding(&c.binding);
    for (std::uint32_t key : c.keys)
        App().keys[key] = 0x80;
    if (c.pad_byte >= 0)
        App().pad.joy.rgbButtons[c.pad_byte] = 0x80;
    // The defaults apply only when no binding is left, so these cases take the lower one away
    // before asking.
    if (!c.with_binding) {
        ASSERT_TRUE(tavrin::core::erase_skip_key_binding(below));
    }
    EXPECT_EQ(skip_key_down(), c.skip_key);
    EXPECT_EQ(is_skipping(), c.skipping);
    if (c.with_binding) {
        // Numbers go up by one with each push, and a number that has been erased cannot be erased
        // again.
        EXPECT_EQ(number, below + 1);
        EXPECT_TRUE(tavrin::core::erase_skip_key_binding(number));
        EXPECT_FALSE(tavrin::core::erase_skip_key_binding(number));
    }
}

// An empty binding turns the skip key off but leaves skipping on. A bound left Shift also answers
// to the right one, and pad number -1 matches no button, not even the held byte 127.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkipKey,
    ::testing::Values(SkipCase{"DefaultCtrl", false, {}, {kRightControl}, -1, true, true},
                      SkipCase{"DefaultPadButtonByte1", false, {}, {}, 1, true, true},
                      SkipCase{"DefaultOtherPadButton", false, {}, {}, 0, false, false},
                      SkipCase{"NothingHeld", false, {}, {}, -1, false, false},
                      SkipCase{
                          "BindingNoneTurnsCtrlOff", true, {0, 0}, {kLeftControl}, -1, false, true},
                      SkipCase{"BindingNoneTurnsThePadOff", true, {0, 0}, {}, 1, false, true},
                      SkipCase{"BoundLeftShiftCountsRightShift",
                               true,
                               {kLeftShift, 0},
                               {kRightShift},
                               -1,
                               true,
                               false},
                      SkipCase{"BoundKeyItself", true, {'Z', 0}, {'Z'}, -1, true, false},
                      SkipCase{"BoundPadButton3IsByte2", true, {0, 3}, {}, 2, true, false},
                      SkipCase{"PadNumberOutOfRange", true, {0, -1}, {}, 127, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A null pointer is accepted and gets a number like any other, so it has to be erased too; while
// it is on top, Ctrl works as by default.
TEST_F(Clock, ANullBindingOnTopCountsAsNoBinding) {
    const std::int32_t n = tavrin::core::push_skip_key_binding(nullptr);
    App().keys[kLeftControl] = 0x80;
    EXPECT_TRUE(skip_key_down());
    EXPECT_TRUE(tavrin::core::erase_skip_key_binding(n));
}

TEST_F(Clock, TheScenarioSkipModeCountsWhileAScriptIsOnTop) {
    // The scenario's state is shared by the whole program, so it is reset before the test and
    // again after it, or skip_now would carry over into later tests.
    ResetScenarioForTesting();
    Scenario().Modes().skip_now = true;
    {
        stand_in_t battle("Battle");
        EXPECT_FALSE(is_skipping());
        stand_in_t script("Script");
        // The mode counts once the script lies above the battle and stops when the block ends and
        // both are gone. It is not a key, so skip_key_down stays false.
        EXPECT_TRUE(is_skipping());
        EXPECT_FALSE(skip_key_down());
    }
    EXPECT_FALSE(is_skipping());
    ResetScenarioForTesting();
}

}  // namespace

}  // namespace core_clock_test
