// The effect bindings through Lua: `_effect` queuing and committing steps and
// the runner playing them, `_wait`, `_strict_wait` and `_skip`.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "api_layer_fixture.h"
#include "device/effect_runtime_fake.h"
#include "device/sound/sound_levels.h"
#include "script/message/window_bar.h"
#include "script/scenario_page.h"
#include "script/scenario_reset.h"
#include "script/state/layer_port.h"
#include "script/state/scenario_state.h"

namespace {

using api_testing::ApiLayersTest;

// The layer port of the scenario: the commits and frames reach the layers.
class LayersPort final : public LayerPort {
public:
    // The `::` reaches the free function. Without it the member of the same name would be found
    // first, and RunPeriodicLayerStep, for one, would call itself without end.
    void DrawScenarioLayers() override { ::DrawScenarioLayers(1.0); }
    void RunPeriodicLayerStep() override { ::RunPeriodicLayerStep(); }
    void RunLayerPrograms(double dt) override { ::RunLayerPrograms(dt); }
    // Goes to the same function as RunLayerPrograms, so a caller that used both for one frame
    // would move the layers on twice.
    void UpdateLayerAnimations(double seconds) override { ::RunLayerPrograms(seconds); }
    void StartLayerAnimation(std::u16string_view name, std::int32_t mode) override {
        ::StartLayerAnimation(name, mode);
    }
};

// An `_effect` call with a kind other than 0 appends a step to Scenario().steps. Kind 0 commits:
// it hands the queue to the named layer's items and empties it. RunLayerPrograms(seconds) then
// plays the items. The tests look at each of these stages on the layer "A", which is made anew for
// each test.
class ApiEffectsTest : public ApiLayersTest {
protected:
    void SetUp() override {
        ApiLayersTest::SetUp();
        InstallPort<LayerPort>(&port_);
        // Set for each test, because some tests switch the effects off and one ends that way.
        Settings.AdvEffectEnable = 1;
        Run(R"(_layer("", "A", 255, 0, 0, 0, 1, 4, 4))");
        layer_ = FindLayer(u"A");
        ASSERT_NE(layer_, nullptr);
    }
    std::uint32_t Alpha() const { return layer_->color >> 24; }
    // The kinds in the order of the layer's items, which is what the commit modes change.
    std::vector<std::int32_t> Kinds() const {
        std::vector<std::int32_t> kinds;
        for (const LayerItem& item : layer_->items)
            kinds.push_back(item.kind);
        return kinds;
    }
    CLayer* layer_ = nullptr;
    LayersPort port_;
};

struct queued_case_t {
    const char* call;
    // A positive time gives 3, and a negative or zero one gives 1. The bit 2 is thus the one that
    // makes later steps wait for this one.
    std::uint32_t flags;
    double duration;
    std::int32_t curve;
    float values[2];
    std::uint32_t colour;
};

TEST_F(ApiEffectsTest, QueuedStepsTakeTheirFlagsDurationsEasingsAndValues) {
    // Each kind scales its values in its own way: 0.5 of 255 is cut to 127, 0.25 of a turn is 90
    // degrees, and half of 1280 x 720 is 640, 360. Kind 9 cuts towards zero, so -1.7 gives -1.
    // Colours keep the low byte: 511 gives 0xFF and 257 gives 0x01. A time or easing of 1000
    // counts as 0.
    const queued_case_t cases[] = {
        {R"(_effect(4, 0.5, 0, 0, 0, 0, 0, "", 2, 0))", 3, 2.0, 0, {127.0f, 0.0f}, 0},
        {R"(_effect(4, 0.5, 0, 0, 0, 0, 0, "", -2, 0))", 1, 2.0, 0, {127.0f, 0.0f}, 0},
        {R"(_effect(4, 1, 0, 0, 0, 0, 0, "", 1000, 1000))", 1, 0.0, 0, {255.0f, 0.0f}, 0},
        {R"(_effect(5, 1.5, 2, 0, 0, 0, 0, nil, 1, -3))", 3, 1.0, -3, {1.5f, 2.0f}, 0},
        {R"(_effect(6, 0.25, 0, 0, 0, 0, 0, "", 0, 7))", 1, 0.0, 7, {90.0f, 0.0f}, 0},
        {R"(_effect(1, 0.5, 0.5, 0, 0, 0, 0, "", 0, 0))", 1, 0.0, 0, {640.0f, 360.0f}, 0},
        {R"(_effect(9, -1.7, 3.9, 0, 0, 0, 0, "", 0, 0))", 1, 0.0, 0, {-1.0f, 3.0f}, 0},
        {R"(_effect(16, 0, 0, 511, 257, 2, 3, "", 0, 0))", 1, 0.0, 0, {0.0f, 0.0f}, 0xFF010203u},
    };
    for (const queued_case_t& c : cases) {
        Scenario().steps.clear();
        Run(c.call);
        ASSERT_EQ(Scenario().steps.size(), 1u) << c.call;
        const ScenarioEffectStep& step = Scenario().steps.back();
        EXPECT_EQ(step.flags, c.flags) << c.call;
        EXPECT_DOUBLE_EQ(step.duration, c.duration) << c.call;
        EXPECT_EQ(step.curve, c.curve) << c.call;
        EXPECT_FLOAT_EQ(step.values[0], c.values[0]) << c.call;
        EXPECT_FLOAT_EQ(step.values[1], c.values[1]) << c.call;
        EXPECT_EQ(step.colour, c.colour) << c.call;
    }
    // With effects off every step is instant.
    Settings.AdvEffectEnable = 0;
    // The same call as the first case, which gave flags 3 and two seconds, now gives 1 and no
    // time.
    Scenario().steps.clear();
    Run(R"(_effect(4, 0.5, 0, 0, 0, 0, 0, "", 2, 0))");
    EXPECT_EQ(Scenario().steps.back().flags, 1u);
    EXPECT_DOUBLE_EQ(Scenario().steps.back().duration, 0.0);
}

TEST_F(ApiEffectsTest, TheSoundVolumeFollowsTheMasterLevelAndStaysInItsRange) {
    // The level is the argument times 100, kept within 0 to 10000: 50 gives 5000, 100.9 would give
    // 10090 and is held at 10000, and -20 gives 0.
    const struct {
        const char* call;
        float level;
    } cases[] = {
        {R"(_effect(15, 50, 0, 0, 0, 0, 0, "se01", 0, 0))", 5000.0f},
        {R"(_effect(15, 100.9, 0, 0, 0, 0, 0, "se01", 0, 0))", 10000.0f},
        {R"(_effect(15, 1e6, 0, 0, 0, 0, 0, "se01", 0, 0))", 10000.0f},
        {R"(_effect(15, -20, 0, 0, 0, 0, 0, "se01", 0, 0))", 0.0f},
    };
    for (const auto& c : cases) {
        Scenario().steps.clear();
        Run(c.call);
        ASSERT_EQ(Scenario().steps.size(), 1u) << c.call;
        EXPECT_FLOAT_EQ(Scenario().steps.back().values[0], c.level) << c.call;
        EXPECT_EQ(Scenario().steps.back().name, u"se01") << c.call;
    }
}

TEST_F(ApiEffectsTest, ABlockingFadeHoldsTheNextStepAndAParallelOneDoesNot) {
    for (const bool blocking : {true, false}) {
        // The pass before left the layer faded and moved, so it is made again and the pointer
        // fetched anew.
        Run(R"(_layer("", "A", 255, 0, 0, 0, 1, 4, 4))");
        layer_ = FindLayer(u"A");
        // Only the sign differs: both fades last two seconds, and the negative time lets the next
        // step start at once.
        const std::string time = blocking ? "2" : "-2";
        Run("_effect(4, 0.5, 0, 0, 0, 0, 0, '', " + time + ", 0)");
        // An instant move by 0.1 of the width of 1280, that is 128 pixels.
        Run(R"(_effect(3, 0.1, 0, 0, 0, 0, 0, '', 0, 0))");
        const float x0 = layer_->position[0];
        Run(R"(_effect(0, 0, 0, 0, 0, 0, 0, '', 0, 0))");  // the default layer
        EXPECT_TRUE(Scenario().steps.empty());
        EXPECT_EQ(Alpha(), 255u);
        RunLayerPrograms(1.0);
        // One of two seconds from 255 to 127 is halfway: (255 + 127) / 2 = 191.
        EXPECT_EQ(Alpha(), 191u) << blocking;
        EXPECT_FLOAT_EQ(layer_->position[0], blocking ? x0 : x0 + 128.0f) << blocking;
        RunLayerPrograms(1.0);
        EXPECT_EQ(Alpha(), 127u) << blocking;
        // The move is looked at only after a further half second, so the test does not fix whether
        // it happens in the very step that ends the fade.
        RunLayerPrograms(0.5);
        EXPECT_FLOAT_EQ(layer_->position[0], x0 + 128.0f) << blocking;
    }
}

// The mode is cut to a whole number, so 0.9 acts as 0 and 2.5 as 2. 0 replaces the layer's items,
// 1 puts the new ones in front, 2 puts them behind and 5 throws them away; -4 acts as 0. The queue
// is emptied in each case.
TEST_F(ApiEffectsTest, CommitModesReplacePrependAppendOrDiscard) {
    const struct {
        const char* a;
        std::vector<std::int32_t> kinds;
    } cases[] = {
        {"0", {6}}, {"0.9", {6}}, {"-4", {6}}, {"1", {6, 7}}, {"2.5", {7, 6}}, {"5", {7}},
    };
    for (const auto& c : cases) {
        // Kind 7 stands for what the layer already had and kind 6 for the new step, so the list of
        // kinds shows both what was kept and the order.
        layer_->items = {LayerItem(7, 0, 10.0, 0.0f, 0.0f)};
        Run(R"(_effect(6, 0.5, 0, 0, 0, 0, 0, "", 10, 0))");
        // The name "a" finds the layer "A": case does not matter.
        Run(std::string("_effect(0, ") + c.a + R"(, 0, 0, 0, 0, 0, "a", 0, 0))");
        EXPECT_EQ(Kinds(), c.kinds) << c.a;
        EXPECT_TRUE(Scenario().steps.empty()) << c.a;
    }
    // No such layer: the queue is emptied all the same.
    Run(R"(_effect(6, 0.5, 0, 0, 0, 0, 0, "", 10, 0))");
    Run(R"(_effect(0, 0, 0, 0, 0, 0, 0, "Missing", 0, 0))");
    EXPECT_TRUE(Scenario().steps.empty());
}

TEST_F(ApiEffectsTest, AFadeThenAStopRemovesTheLayerWhenTheFadeEnds) {
    // The fade has a positive time, so the stop behind it waits the full second. Two runs of 0.5
    // add up to exactly 1.0 without rounding.
    Run(R"(_effect(4, 0, 0, 0, 0, 0, 0, "", 1, 0) _effect(10, 0, 0, 0, 0, 0, 0, "", 0, 0)
           _effect(0, 0, 0, 0, 0, 0, 0, "A", 0, 0))");
    RunLayerPrograms(0.5);
    EXPECT_NE(FindLayer(u"A"), nullptr);
    RunLayerPrograms(0.5);
    // `layer_` must not be used from here on, as its layer is gone; hence the lookup by name.
    EXPECT_EQ(FindLayer(u"A"), nullptr);
    // An instant stop removes the layer at the commit.
    Run(R"(_layer("", "B", 255, 0, 0, 0, 1, 4, 4) _effect(10, 0, 0, 0, 0, 0, 0, "", 0, 0)
           _effect(0, 0, 0, 0, 0, 0, 0, "B", 0, 0))");
    EXPECT_EQ(FindLayer(u"B"), nullptr);
}

TEST_F(ApiEffectsTest, EasingsReshapeTheProgressAtHalfTime) {
    const struct {
        const char* easing;
        double progress;
    } cases[] = {{"0", 0.5}, {"1000", 0.5}, {"1", 1.0 / 3.0}, {"-1", 2.0 / 3.0}};
    for (const auto& c : cases) {
        // The move is relative, so without this each case would start where the last one stopped.
        // The two-second step is only half played each time, and the next commit replaces the
        // rest.
        layer_->position[0] = 0.0f;
        Run(std::string("_effect(3, 0.1, 0, 0, 0, 0, 0, '', 2, ") + c.easing +
            ") _effect(0, 0, 0, 0, 0, 0, 0, 'A', 0, 0)");
        RunLayerPrograms(1.0);
        // The full move is 128 pixels: easing 1 gives about 42.67 at half time and -1 about 85.33.
        EXPECT_NEAR(layer_->position[0], 128.0 * c.progress, 1e-3) << c.easing;
    }
}

TEST_F(ApiEffectsTest, ARewindWithoutItsLabelLogsAndStartsOver) {
    // The rewind asks for the label "x", which no step sets. Its one second is over within the 1.5
    // seconds run below.
    Run(R"(_effect(3, 0.1, 0, 0, 0, 0, 0, "", 0, 0) _effect(12, 0, 0, 0, 0, 0, 0, "x", 1, 0)
           _effect(0, 0, 0, 0, 0, 0, 0, "A", 0, 0))");
    RunLayerPrograms(1.5);
    bool logged = false;
    for (const std::string& line : Lines())
        logged = logged || line == "rewind error. is not found label [x]";
    EXPECT_TRUE(logged);
}

// Uses no fixture, so it resets the scenario and the ports itself and installs no layer port. The
// steps go in through QueueEffect, without Lua.
TEST(PlainLayerPort, ACommitWithoutLayersEmptiesTheQueue) {
    ResetScenarioForTesting();
    ResetPortsForTesting();
    EffectRequest request;
    request.kind = 4;
    QueueEffect(request);
    EXPECT_EQ(Scenario().steps.size(), 1u);
    request.kind = 0;
    QueueEffect(request);
    EXPECT_TRUE(Scenario().steps.empty());
}

TEST_F(ApiEffectsTest, WaitSetsThePageWaitOrReportsALayersSteps) {
    WindowBarState& m = Scenario().Modes();
    // Seconds become whole milliseconds, cut and not rounded: 0.0015 gives 1. A negative time and
    // 0/0, which is not a number, give 0; a huge one stops at the largest 32-bit value.
    const struct {
        const char* call;
        double result;
        std::uint32_t wait;
    } cases[] = {
        {R"(return _wait("", 1.5, false))", 0, 1500},
        {R"(return _wait(nil, 0.0015, false))", 0, 1},
        {R"(return _wait("", -2, false))", 0, 0},
        {R"(return _wait("", 0/0, false))", 0, 0},
        {R"(return _wait("", 1e300, false))", 0, 4294967295u},
    };
    for (const auto& c : cases) {
        // A value none of the cases expects, so a call that left the wait alone would be noticed.
        m.auto_wait = 77;
        EXPECT_EQ(Number(c.call), c.result) << c.call;
        EXPECT_EQ(m.auto_wait, c.wait) << c.call;
    }
    m.skip_now = true;
    EXPECT_EQ(Number(R"(return _wait("", 5, false))"), 0.0);
    // While skipping, the five seconds shrink to one millisecond and not to 0.
    EXPECT_EQ(m.auto_wait, 1u);
    m.skip_now = false;
    Settings.AdvEffectEnable = 0;
    EXPECT_EQ(Number(R"(return _wait("", 5, false))"), 0.0);
    EXPECT_EQ(m.auto_wait, 0u);
    Settings.AdvEffectEnable = 1;
    // A replay waits nothing and only the replay clock moves.
    neighbours_.replaying = true;
    Scenario().step_time = 0.0;
    EXPECT_EQ(Number(R"(return _wait("", 5, false))"), 0.0);
    EXPECT_EQ(m.auto_wait, 0u);
    neighbours_.replaying = false;
    // Layers: none 0, idle 1, with steps 2; the page wait stays.
    m.auto_wait = 9;
    EXPECT_EQ(Number(R"(return _wait("Missing", 1, false))"), 0.0);
    EXPECT_EQ(Number(R"(return _wait("a", 1, false))"), 1.0);
    Run(R"(_effect(4, 0, 0, 0, 0, 0, 0, "", 2, 0) _effect(0, 0, 0, 0, 0, 0, 0, "A", 0, 0))");
    EXPECT_EQ(Number(R"(return _wait("A", 1, false))"), 2.0);
    EXPECT_EQ(m.auto_wait, 9u);
}

TEST_F(ApiEffectsTest, WaitWithDropEmptiesThePendingText) {
    Scenario().page_text = u"pending";
    Scenario().page_text_reset = false;
    Number(R"(return _wait("", 0, false))");
    EXPECT_EQ(Scenario().page_text, u"pending");
    Number(R"(return _wait("", 0, true))");
    EXPECT_EQ(Scenario().page_text, u"");
    // The reset flag goes up together with the emptied text; the call before, without the drop,
    // left the text as it was.
    EXPECT_TRUE(Scenario().page_text_reset);
}

TEST_F(ApiEffectsTest, StrictWaitSetsTheDeadlineAndItsMode) {
    ScenarioState& s = Scenario();
    // The mode is kept in `error`. It is 0 whenever the second argument is false; with true it is
    // 1 for a wait above zero and -1 when there is nothing to wait for. 0/0 counts as no time.
    const struct {
        const char* call;
        double deadline;
        std::int32_t mode;
    } cases[] = {
        {"_strict_wait(5, false)", 5.0, 0},  {"_strict_wait(5, true)", 5.0, 1},
        {"_strict_wait(0, true)", 0.0, -1},  {"_strict_wait(0, false)", 0.0, 0},
        {"_strict_wait(-3, true)", 0.0, -1}, {"_strict_wait(0/0, true)", 0.0, -1},
    };
    for (const auto& c : cases) {
        // Neither 99 nor 42 is an expected result, so both fields must really be written by the
        // call.
        s.deadline = 99.0;
        s.error = 42;
        Run(c.call);
        EXPECT_EQ(s.deadline, c.deadline) << c.call;
        EXPECT_EQ(s.error, c.mode) << c.call;
    }
    Settings.AdvEffectEnable = 0;
    Run("_strict_wait(5, true)");
    EXPECT_EQ(s.deadline, 0.0);
    Settings.AdvEffectEnable = 1;
    neighbours_.replaying = true;
    Run("_strict_wait(5, true)");
    EXPECT_EQ(s.deadline, 0.0);
    neighbours_.replaying = false;
    // Skip mode waits a tenth of a millisecond from now.
    s.Modes().skip_now = true;
    // Taken before the call because the clock runs on. The upper bound leaves a slow machine a
    // whole second and still lies far below the 500 asked for.
    const double before = GetScenarioClock();
    Run("_strict_wait(500, false)");
    EXPECT_GE(s.deadline, before + 0.0001);
    EXPECT_LT(s.deadline, before + 1.0);
    EXPECT_EQ(s.error, 0);
}

// An effect runtime that records the updates with their mask, and the ends
// of the view's frame that only a skip asks for.
class RecordingEffects final : public effect_testing::quiet_effects_t {
public:
    void update(double seconds) override {
        // Keeps the mask as it stands during the update, so a mask set only around the call is
        // seen as well.
        updates.emplace_back(seconds, static_cast<std::uint32_t>(mask_));
    }
    void end_view_frame() override { ++frame_ends; }
    std::vector<std::pair<double, std::uint32_t>> updates;
    int frame_ends = 0;
};

TEST_F(ApiEffectsTest, SkipRunsTheEffectsAndLayersAheadOrOnlyTheReplayClock) {
    RecordingEffects effects;
    // Declared after `effects`, so it is destroyed first and the port never refers to a dead
    // object.
    const PortInstallation<tavrin::effect::runtime_port_t> installed(effects);
    Run(R"(_effect(4, 0, 0, 0, 0, 0, 0, "", 2, 0) _effect(0, 0, 0, 0, 0, 0, 0, "A", 0, 0))");
    Run("_skip(1)");
    // One second of a two-second fade from 255 to 0 is 127.5, cut to 127.
    EXPECT_EQ(Alpha(), 127u);
    ASSERT_EQ(effects.updates.size(), 1u);
    EXPECT_EQ(effects.updates[0], (std::pair<double, std::uint32_t>{1.0, 0x80000000u}));
    EXPECT_EQ(effects.frame_ends, 1);
    neighbours_.replaying = true;
    Scenario().step_time = 0.0;
    Run("_skip(2)");
    // In a replay the two seconds go to the step clock alone: the alpha stays at 127 and no second
    // update is recorded.
    EXPECT_DOUBLE_EQ(Scenario().step_time, 2.0);
    EXPECT_EQ(Alpha(), 127u);
    EXPECT_EQ(effects.updates.size(), 1u);
}

}  // namespace
