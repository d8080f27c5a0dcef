// The frame step of a core: sub-steps with and without a booster, extra
// sub-steps, their cap, timed holds, the kept-alive list, the life list,
// settings listeners and the script-call mixin's hooks.

#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "base/lock.h"
#include "core/scene.h"
#include "core_fixture.h"
#include "device/sound/sound_by_name.h"

namespace {

using core_testing::recorder_node_t;
using core_testing::stand_in_t;
using tavrin::core::kTinyStep;

class FrameStep : public core_testing::CoreTest {
protected:
    // Makes a core with one recording node and brings it past its first frame. The fixture has to
    // keep the pointer that push_back returns: a node whose pointer is dropped takes no further
    // part, as the exception test relies on.
    void Start(double boost = 5.0) {
        core_ = MakeCore(boost);
        recorder_ = core_->advancers().push_back(std::make_shared<recorder_node_t>());
        core_->step(&body_, false, 0.1);  // the clock's dropped first frame
        // Forgets the states of the dropped frame, so indexes and sizes in the tests count from
        // the test's own first step.
        recorder_->states.clear();
    }
    // The sub-steps of one frame step that advanced by more than the tiny
    // step.
    std::vector<double> RealStepTimes() const {
        // The strict comparison leaves out the extra sub-steps, which advance by exactly the tiny
        // step, and those with a step time of 0.
        std::vector<double> out;
        for (const auto& s : recorder_->states) {
            if (s.step_time > kTinyStep)
                out.push_back(s.step_time);
        }
        return out;
    }

    stand_in_t body_{"Battle"};
    std::shared_ptr<core_testing::test_core_t> core_;
    std::shared_ptr<recorder_node_t> recorder_;
};

struct BoostCase {
    const char* name;
    double seconds;
    std::int32_t minimum;  // 1 under immediate presentation, else 2
    // The smallest count whose equal parts are no longer than 1/59 s, but at least the minimum.
    // For 1/15 s, three parts would be 1/45 s each, which is too long, so it is 4. For 1/60 s one
    // part is enough, and a minimum of 2 raises it to 2.
    int sub_steps;
};

std::ostream& operator<<(std::ostream& os, const BoostCase& c) {
    return os << c.name;
}

class BoostedFrame : public FrameStep, public ::testing::WithParamInterface<BoostCase> {};

TEST_P(BoostedFrame, IsDividedIntoEqualSubStepsOfAt59th) {
    const BoostCase& c = GetParam();
    Start();
    // Set by hand after Start, so the case does not depend on how the device presents.
    tavrin::core::globals().min_sub_steps = c.minimum;
    core_->make_booster(100.0);
    // The step in Start may have polled already, so the check is against a difference. Four
    // sub-steps give three polls between them and one at the end. A single one gives one before
    // the extra sub-step and one at the end, so 2.
    const std::uint32_t polls = App().poll_counter;
    core_->step(&body_, false, c.seconds);
    // n equal sub-steps. `again` is set before the further ones, and each
    // sub-step clears it first; with n = 1 there is no further one, so one
    // extra sub-step of the tiny step follows.
    const int extra = c.sub_steps == 1 ? 1 : 0;
    // Asserted, because the loop below indexes this many states.
    ASSERT_EQ(recorder_->states.size(), static_cast<std::size_t>(c.sub_steps + extra));
    for (int i = 0; i < c.sub_steps; ++i) {
        EXPECT_DOUBLE_EQ(recorder_->states[i].step_time, c.seconds / c.sub_steps);
        EXPECT_DOUBLE_EQ(recorder_->states[i].frame_time, c.seconds / c.sub_steps);
    }
    if (extra) {
        EXPECT_EQ(recorder_->states.back().step_time, kTinyStep);
    }
    // A poll before each further and extra sub-step, and one at the end.
    EXPECT_EQ(App().poll_counter, polls + static_cast<std::uint32_t>(c.sub_steps + extra));
}

INSTANTIATE_TEST_SUITE_P(Cases, BoostedFrame,
                         ::testing::Values(BoostCase{"Sixtieth", 1.0 / 60, 2, 2},
                                           BoostCase{"SixtiethImmediate", 1.0 / 60, 1, 1},
                                           BoostCase{"Thirtieth", 1.0 / 30, 2, 2},
                                           BoostCase{"Fifteenth", 1.0 / 15, 2, 4},
                                           BoostCase{"FifteenthImmediate", 1.0 / 15, 1, 4},
                                           BoostCase{"HalfSecond", 0.5, 2, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameStep, TheMinimumComesFromThePresentationOnce) {
    Start();
    EXPECT_FALSE(core_->immediate_presentation());  // no device: waits for the retrace
    core_->make_booster(100.0);
    // At 1/60 s the length alone would ask for one sub-step, so this frame needs the minimum, and
    // the step stores it in the globals.
    core_->step(&body_, false, 1.0 / 60);
    EXPECT_EQ(tavrin::core::globals().min_sub_steps, 2);
}

TEST_F(FrameStep, ANaNFrameTimeRunsTheMinimumOfSubSteps) {
    Start();
    core_->make_booster(100.0);
    // The speed turns the step time into NaN although the frame time passed in is an ordinary one.
    core_->clock().speed = std::numeric_limits<double>::quiet_NaN();
    // A NaN step time is not above 0: the plain path, one sub-step and
    // one for the live booster.
    core_->step(&body_, false, 1.0 / 60);
    EXPECT_EQ(recorder_->states.size(), 2u);
    // NaN and negative times fall back to the minimum, infinity stops at the cap, and exactly 1/59
    // s still fits in one sub-step without being rounded up to two.
    EXPECT_EQ(tavrin::core::sub_step_count(std::nan(""), 2), 2);
    EXPECT_EQ(tavrin::core::sub_step_count(std::numeric_limits<double>::infinity(), 2),
              tavrin::core::kMaxSubSteps);
    EXPECT_EQ(tavrin::core::sub_step_count(-1.0, 1), 1);
    EXPECT_EQ(tavrin::core::sub_step_count(1.0 / 59, 1), 1);
}

TEST_F(FrameStep, WithoutABoosterAFrameIsOneSubStepPlusTheAskedForOnes) {
    Start();
    // The asker sets the flag in the first and second sub-steps, which brings a second and a
    // third. In the third the count is used up, and the frame ends.
    int asks = 2;
    auto asker = core_->advancers().push_back(
        std::make_shared<recorder_node_t>(5, [&](const tavrin::advancer::state_t&) {
            if (asks-- > 0)
                core_->again = true;
        }));
    const std::uint32_t polls = App().poll_counter;
    core_->step(&body_, false, 1.0 / 15);
    ASSERT_EQ(recorder_->states.size(), 3u);
    EXPECT_DOUBLE_EQ(recorder_->states[0].step_time, 1.0 / 15);
    EXPECT_EQ(recorder_->states[1].step_time, kTinyStep);
    EXPECT_EQ(recorder_->states[2].frame_time, kTinyStep);
    // One poll before each of the two extra sub-steps and none at the end, unlike a boosted frame.
    EXPECT_EQ(App().poll_counter, polls + 2);
    recorder_->states.clear();
    // The request does not carry over: the count is spent, so the next frame is a single sub-step
    // again.
    core_->step(&body_, false, 1.0 / 15);
    EXPECT_EQ(recorder_->states.size(), 1u);
}

TEST_F(FrameStep, ANodeThatAlwaysAsksForMoreEndsItsFrameAtTheCap) {
    Start();
    auto asker = core_->advancers().push_back(std::make_shared<recorder_node_t>(
        5, [&](const tavrin::advancer::state_t&) { core_->again = true; }));
    core_->step(&body_, false, 1.0 / 60);
    // The first, full sub-step counts towards the cap, so the extra ones are one fewer than the
    // cap.
    EXPECT_EQ(recorder_->states.size(), static_cast<std::size_t>(tavrin::core::kMaxSubSteps));
    core_->step(&body_, false, 1.0 / 60);
    // The boosted path counts its n sub-steps into the cap too.
    recorder_->states.clear();
    core_->make_booster(100.0);
    // 1/15 s gives 4 equal sub-steps, and tiny ones fill the rest up to the cap.
    core_->step(&body_, false, 1.0 / 15);
    EXPECT_EQ(recorder_->states.size(), static_cast<std::size_t>(tavrin::core::kMaxSubSteps));
    EXPECT_EQ(RealStepTimes().size(), 4u);
    int lines = 0;
    for (const std::u16string& line : LogLines()) {
        lines += line == u"error: core_t::step: 256 sub-steps in one frame; the frame ends here";
    }
    // Three frames ran into the cap, yet the log holds one line: the error is reported once and
    // not per frame.
    EXPECT_EQ(lines, 1);
}

TEST_F(FrameStep, ABoosterThatIsNotAdvancedStillAsksForASecondSubStep) {
    Start();
    core_->make_booster(100.0);
    body_.active = 0;  // not running: the plain path
    core_->step(&body_, false, 1.0 / 60);
    // The first sub-step advances by 0 because the body is inactive. The second comes from the
    // live booster alone, since no node here sets the flag.
    ASSERT_EQ(recorder_->states.size(), 2u);
    EXPECT_EQ(recorder_->states[0].step_time, 0.0);
    EXPECT_FALSE(recorder_->states[1].running);
}

TEST_F(FrameStep, ABoostedFrameRunsTheAskedForSubStepsAfterItsEqualOnes) {
    Start();
    core_->make_booster(100.0);
    int asks = 1;
    auto asker = core_->advancers().push_back(
        std::make_shared<recorder_node_t>(5, [&](const tavrin::advancer::state_t& s) {
            // 1/30 s makes two equal sub-steps. The second clears the flag before it runs, so a
            // request made in the first is lost and the frame stays at two.
            if (s.step_time > kTinyStep && asks-- > 0)
                core_->again = true;  // in the first of two sub-steps: no effect
        }));
    core_->step(&body_, false, 1.0 / 30);
    EXPECT_EQ(recorder_->states.size(), 2u);
    int seen = 0;
    auto late_asker = core_->advancers().push_back(
        std::make_shared<recorder_node_t>(6, [&](const tavrin::advancer::state_t& s) {
            // The first condition leaves out the tiny sub-steps, so seen reaches 2 in the second
            // equal one. Nothing clears the flag after that, and one tiny sub-step follows.
            if (s.step_time > kTinyStep && ++seen == 2)
                core_->again = true;  // in the last equal sub-step
        }));
    recorder_->states.clear();
    core_->step(&body_, false, 1.0 / 30);
    ASSERT_EQ(recorder_->states.size(), 3u);
    EXPECT_EQ(recorder_->states[2].step_time, kTinyStep);
}

TEST_F(FrameStep, ATimedHoldCountsFrameTimeAndGoesAtTheStepAfterItRanOut) {
    Start();
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    // The pointer is moved in, so the core is the sole owner and the weak pointer shows the moment
    // of release.
    core_->timed_holds.push_back({0.5, std::move(held)});
    body_.active = 0;  // counts also while the mode does not run
    core_->step(&body_, false, 0.3);
    EXPECT_DOUBLE_EQ(core_->timed_holds.at(0).remaining, 0.2);
    body_.active = 1;
    App().keys[163] = 0x80;  // fast-forward does not speed it up
    core_->step(&body_, false, 0.3);
    // 0.2 less 0.3 is below zero, and the hold is then marked with NaN instead of being removed.
    // The object therefore survives the step in which its time ends and is released by the next
    // one.
    EXPECT_TRUE(std::isnan(core_->timed_holds.at(0).remaining));
    EXPECT_FALSE(watch.expired());
    core_->step(&body_, false, 0.3);
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(core_->timed_holds.empty());
}

TEST_F(FrameStep, TheKeptAliveListGoesAtTheDrawOrAtTheSecondStepWithoutOne) {
    Start();
    // This draw comes first so that the step in Start cannot count as one of the two steps without
    // a draw.
    core_->draw(&body_);
    auto object = std::make_shared<int>(0);
    std::weak_ptr<int> watch = object;
    core_->kept_alive.push_back(std::move(object));
    core_->step(&body_, false, 0.1);
    EXPECT_FALSE(watch.expired());
    // The first step after a draw just marks the release as pending. A second step with no draw in
    // between carries it out, so the list does not grow while nothing is drawn.
    EXPECT_TRUE(core_->release_pending());
    core_->step(&body_, false, 0.1);
    EXPECT_TRUE(watch.expired());

    object = std::make_shared<int>(1);
    watch = object;
    core_->kept_alive.push_back(std::move(object));
    // A draw releases at once, without waiting for a second step, and leaves nothing pending.
    core_->draw(&body_);
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(core_->release_pending());
}

TEST_F(FrameStep, WhatAReleaseAppendsIsReleasedAtTheNextReleasePoint) {
    Start();
    struct Appender {
        Appender(std::vector<std::shared_ptr<void>>* list, std::shared_ptr<int> passed_on)
            : list(list), passed_on(std::move(passed_on)) {}
        // Appends to the list while the core is releasing that same list. The release has to cope
        // with a list that changes under it and must not drop the new entry along with the old
        // ones.
        ~Appender() { list->push_back(std::move(passed_on)); }
        std::vector<std::shared_ptr<void>>* list;
        std::shared_ptr<int> passed_on;
    };
    auto passed_on = std::make_shared<int>(2);
    std::weak_ptr<int> watch = passed_on;
    core_->kept_alive.push_back(std::make_shared<Appender>(&core_->kept_alive, passed_on));
    // Gives up the test's own reference, so what keeps the object alive is first the Appender and
    // then the list.
    passed_on.reset();
    core_->draw(&body_);
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(core_->kept_alive.size(), 1u);
    core_->draw(&body_);
    EXPECT_TRUE(watch.expired());
}

TEST_F(FrameStep, TheLifeListKeepsTheModeRunning) {
    Start();
    // The result of draw says whether the mode goes on. With no live entry in the life list it is
    // false.
    EXPECT_FALSE(core_->draw(&body_));  // nothing keeps it
    std::vector<std::shared_ptr<int>> tokens;
    for (int i = 0; i < 5; ++i) {
        // The list refers to the tokens weakly, so this vector decides which entries are alive.
        tokens.push_back(std::make_shared<int>(i));
        core_->life.push_back(tokens.back());
    }
    EXPECT_TRUE(core_->draw(&body_));
    // An expired token in the middle of a short list stays.
    tokens[2].reset();
    EXPECT_TRUE(core_->draw(&body_));
    EXPECT_EQ(core_->life.entries.size(), 5u);
    // Expired tokens at the back go.
    tokens[4].reset();
    tokens[3].reset();
    // Entries 4 and 3 go from the back. That uncovers entry 2, which expired earlier and now goes
    // too, so 2 of the 5 are left.
    core_->draw(&body_);
    EXPECT_EQ(core_->life.entries.size(), 2u);
    // Past the threshold of 8 every expired entry goes.
    for (int i = 0; i < 8; ++i) {
        tokens.push_back(std::make_shared<int>(i));
        core_->life.push_back(tokens.back());
    }
    // The list now has 2 + 8 = 10 entries, more than 8. Token 0 is its first entry and token 6 the
    // second of the new ones, so neither is at the back, and 8 remain after the full sweep.
    tokens[0].reset();
    tokens[6].reset();
    core_->draw(&body_);
    EXPECT_EQ(core_->life.entries.size(), 8u);
    // The sweep also raised the threshold, so expired entries in the middle can stay again until
    // the list outgrows the new value.
    EXPECT_EQ(core_->life.threshold, 40u);
    tokens.clear();
    EXPECT_FALSE(core_->draw(&body_));
}

TEST_F(FrameStep, SettingsListenersAreCalledWhileTheirTokenLives) {
    Start();
    std::vector<int> calls;
    // The returned token is the registration: the listener is called as long as the caller holds
    // it, and there is no call to remove it.
    auto first = core_->add_settings_listener([&] { calls.push_back(1); });
    auto second = core_->add_settings_listener([&] { calls.push_back(2); });
    // An empty function still gets a valid token, and the messages below have to get past its
    // entry without trouble.
    auto empty = core_->add_settings_listener({});
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, 0);
    EXPECT_TRUE(core_->message(Shell.MainWindow, WM_SETTINGS_CHANGED, 0, &body_));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    first.reset();
    calls.clear();
    core_->message(Shell.MainWindow, WM_SETTINGS_CHANGED, 0, &body_);
    EXPECT_EQ(calls, std::vector<int>{2});
}

TEST_F(FrameStep, SettingsChangesEmptyTheSoundCache) {
    Start();
    // Asking for a sound that does not exist still leaves an entry in the cache, so the test needs
    // no sound file.
    tavrin::sound::get_buffer(tavrin::sound::kind_sound, u"no-such-sound", 0);
    {
        // The size is read under the cache's lock, and the inner scope gives the lock back before
        // the message empties the cache.
        CCriticalSectionScope lock(tavrin::sound::detail::cache_lock());
        ASSERT_NE(tavrin::sound::cache_size(), 0u);
    }
    core_->message(nullptr, WM_SETTINGS_CHANGED, 0, &body_);
    EXPECT_EQ(tavrin::sound::cache_size(), 0u);
}

TEST_F(FrameStep, AnExceptionFromANodeLeavesNoStateInTheClock) {
    Start();
    auto thrower = core_->advancers().push_back(std::make_shared<recorder_node_t>(
        1, [](const tavrin::advancer::state_t&) { throw std::runtime_error("node"); }));
    EXPECT_THROW(core_->step(&body_, false, 0.1), std::runtime_error);
    // The clock points at the current state during a step. The exception must not leave that
    // pointer set, or later code would take an abandoned step for a running one.
    EXPECT_EQ(core_->clock().current, nullptr);
    // Dropping the pointer takes the node out, so the next step must finish normally and shows
    // that the core is still usable.
    thrower.reset();
    core_->step(&body_, false, 0.1);
}

// The script-call mixin as the frame step uses it.
TEST_F(FrameStep, PendingScriptCallsRunBeforeTheSubStepsAndHoldTheMode) {
    core_testing::fake_script_host_t host;
    tavrin::core::has_adv_t calls(&host);
    core_ = MakeCore(5.0, nullptr, &calls);
    // The core was given the mixin when it was made, but the way back from the mixin to the core
    // is set by hand here. Start cannot be used, as it makes a core without script calls.
    calls.core = core_.get();
    recorder_ = core_->advancers().push_back(std::make_shared<recorder_node_t>());
    core_->step(&body_, false, 0.1);
    int afters = 0;
    calls.after = [&] { ++afters; };
    // Pushing just queues the call. The host is asked in the next step, which also runs the after
    // hook once and then empties it.
    calls.push({{}, tavrin::basic_string_t<char16_t>(u"talk"), {}, {}});
    core_->step(&body_, false, 0.1);
    EXPECT_EQ(afters, 1);
    EXPECT_FALSE(calls.after);
    EXPECT_EQ(host.log, (std::vector<std::string>{"reset skip", "call talk"}));
    ASSERT_TRUE(calls.life_token);
    EXPECT_EQ(*calls.life_token, 1);
    ASSERT_EQ(core_->life.entries.size(), 1u);
    EXPECT_EQ(core_->life.entries[0].lock(), calls.life_token);
    // A label was called: the nodes do not advance in this frame step.
    ASSERT_FALSE(recorder_->states.empty());
    // The node is still called and notes a state, but that state tells it not to advance.
    EXPECT_FALSE(recorder_->states.back().advancing);
    // The script lies on top: the token holds the mode.
    EXPECT_TRUE(core_->draw(&body_));
    EXPECT_TRUE(calls.life_token);
}

TEST_F(FrameStep, AStepHookThatTakesOverEndsTheFrameStep) {
    core_testing::fake_script_host_t host;
    tavrin::core::has_adv_t calls(&host);
    core_ = MakeCore(5.0, nullptr, &calls);
    calls.core = core_.get();
    int seen = 0;
    // The second sub-step asks for a script call, which its hook runs.
    recorder_ = core_->advancers().push_back(
        std::make_shared<recorder_node_t>(0, [&](const tavrin::advancer::state_t& state) {
            // Requests the call in the second advancing sub-step. The hook before the third one
            // runs it, and the step ends there, after 2 of the 4 sub-steps that 1/15 s would give.
            if (state.advancing && ++seen == 2)
                calls.push({{}, tavrin::basic_string_t<char16_t>(u"talk"), {}, {}});
        }));
    core_->step(&body_, false, 0.1);
    recorder_->states.clear();
    // The dropped first frame may have counted a sub-step, so the count starts again for the frame
    // under test.
    seen = 0;
    core_->make_booster(100.0);
    core_->step(&body_, false, 1.0 / 15);
    EXPECT_EQ(recorder_->states.size(), 2u);  // of 4
    EXPECT_TRUE(calls.called);
}

TEST_F(FrameStep, DeactivationClearsAcceptingForGood) {
    Start();
    EXPECT_TRUE(core_->accepting());
    core_->deactivate();
    // Activating again does not bring acceptance back; once cleared, it stays cleared.
    core_->activate();
    EXPECT_FALSE(core_->accepting());
}

TEST_F(FrameStep, ActivationReattachesTheSceneAndRereadsTheKeys) {
    tavrin::core::has_3d_t scene;
    core_ = MakeCore(5.0, &scene);
    const std::uint32_t polls = App().poll_counter;
    core_->activate();
    EXPECT_EQ(scene.implement().core(), core_.get());
    // Activation itself polls the input once, so the key state is fresh before the next step runs.
    EXPECT_EQ(App().poll_counter, polls + 1);
}

TEST_F(FrameStep, ResumeDropsTheCurrentStep) {
    Start();
    core_->current_step = std::make_shared<int>(0);
    core_->resume();
    EXPECT_FALSE(core_->current_step);
    // The clock is told to drop the next frame, so the time spent suspended is not advanced as one
    // long step.
    EXPECT_TRUE(core_->clock().skip_next);
}

TEST_F(FrameStep, DestructionReleasesEverythingTheCoreHolds) {
    Start();
    auto hold = std::make_shared<int>(0);
    auto kept = std::make_shared<int>(1);
    auto timed = std::make_shared<int>(2);
    std::weak_ptr<int> watch_hold = hold;
    std::weak_ptr<int> watch_kept = kept;
    std::weak_ptr<int> watch_timed = timed;
    core_->lifetime_holds.push_back(std::move(hold));
    core_->kept_alive.push_back(std::move(kept));
    // Ten seconds are far from running out, so its release below can come from the destruction
    // alone.
    core_->timed_holds.push_back({10.0, std::move(timed)});
    core_->make_booster(1.0);
    std::weak_ptr<tavrin::core::advance_booster_t> booster = core_->current_booster();
    std::weak_ptr<tavrin::core::core_t> watch_core = core_;
    // The core has two owners here, the fixture's list and core_, and it is destroyed when both
    // have let go.
    cores_.clear();
    recorder_.reset();
    core_.reset();
    EXPECT_TRUE(watch_core.expired());
    EXPECT_TRUE(watch_hold.expired());
    EXPECT_TRUE(watch_kept.expired());
    EXPECT_TRUE(watch_timed.expired());
    EXPECT_TRUE(booster.expired());
}

}  // namespace
