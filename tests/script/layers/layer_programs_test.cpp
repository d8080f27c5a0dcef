// Layer and sprite programs: item progress, blocking items and their
// overshoot, stop items, rewinds, shake and `_skip`.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/process.h"
#include "script/layer_fixture.h"

namespace {

using layer_testing::LayerTest;

// Steps layer programs by chosen times and checks what the items leave on their layer. The table
// cases call EvaluateItem on a single item, while the others give a layer a list of items and run
// it with RunLayerProgram, or with RunLayerPrograms for the whole layer list, where a stop item
// removes its layer. The first step of a timed item starts it at progress 0, so many cases run a
// step of 0.0 before the one that moves anything. The last cases reach the same items from the
// script side, through ScriptSkip and StartLayerAnimation.
struct EvaluateCase {
    const char* what;
    double duration;
    std::int32_t curve;
    bool skip;
    bool started;
    double elapsed;
    double dt;
    double progress;
    bool started_after;
    double elapsed_after;
};

// googletest prints a parameter with this operator, so a failing row shows its description instead
// of raw bytes.
std::ostream& operator<<(std::ostream& out, const EvaluateCase& c) {
    return out << c.what;
}

class EvaluateItemTest : public ::testing::TestWithParam<EvaluateCase> {};

// The state is written straight into the item, so a row tests one step from any starting point
// without the steps that lead there.
TEST_P(EvaluateItemTest, GivesTheProgressOfTheCase) {
    const EvaluateCase& c = GetParam();
    LayerItem item(2, c.curve, c.duration, 0.0f, 0.0f);
    item.started = c.started;
    item.elapsed = c.elapsed;
    EXPECT_NEAR(EvaluateItem(item, c.dt, c.skip), c.progress, 1e-12);
    EXPECT_EQ(item.started, c.started_after);
    EXPECT_DOUBLE_EQ(item.elapsed, c.elapsed_after);
}

// The two elapsed columns show what a step leaves behind: a skip returns 1 but keeps 0.5, a
// negative step clears both the time and the started mark, and a first call returns 0 yet already
// counts its 0.3 s. At half time curve 1 lags behind the straight line with 1/3 and curve -1 runs
// ahead of it with 2/3.
INSTANTIATE_TEST_SUITE_P(
    Cases, EvaluateItemTest,
    ::testing::Values(
        EvaluateCase{"d 0 is done at once", 0.0, 0, false, false, 0.0, 0.1, 1.0, false, 0.0},
        EvaluateCase{"skip is done at once", 2.0, 0, true, true, 0.5, 0.1, 1.0, true, 0.5},
        EvaluateCase{"negative dt resets", 1.0, 0, false, true, 0.5, -1.0, 0.0, false, 0.0},
        EvaluateCase{"first call only starts", 1.0, 0, false, false, 0.0, 0.3, 0.0, true, 0.3},
        EvaluateCase{"elapsed reaching d is done", 1.0, 0, false, true, 0.9, 0.1, 1.0, true, 1.0},
        EvaluateCase{"curve 0 at half", 1.0, 0, false, true, 0.25, 0.25, 0.5, true, 0.5},
        EvaluateCase{"curve 1 at half", 1.0, 1, false, true, 0.25, 0.25, 1.0 / 3.0, true, 0.5},
        EvaluateCase{"curve -1 at half", 1.0, -1, false, true, 0.25, 0.25, 2.0 / 3.0, true, 0.5}));

// The sign of the duration is only a mark: -0.5 gives a parallel item that lasts 0.5 s. In the
// form with three arguments the second number also lands in `a`, which items without a curve read
// as their value.
TEST(LayerItemTest, DurationSignChoosesBlocking) {
    EXPECT_EQ(LayerItem(2, 0, 0.5, 0, 0).state, LayerItem::kActive | LayerItem::kBlocking);
    const LayerItem parallel(2, 0, -0.5, 0, 0);
    EXPECT_EQ(parallel.state, LayerItem::kActive);
    EXPECT_DOUBLE_EQ(parallel.duration, 0.5);
    EXPECT_EQ(LayerItem(13, 7, 0.0).a, 7.0f);
}

class LayerProgramTest : public LayerTest {};

// Two blocking moves of 0.5 s and one step of 0.75 s: the first finishes and
// the second starts with the 0.25 s left over, half of its time.
TEST_F(LayerProgramTest, ConsecutiveBlockingItemsJoinWithoutAGap) {
    CLayer* layer = AddLayer(u"A", 1);
    layer->items = {LayerItem(2, 0, 0.5, 100.0f, 0.0f), LayerItem(2, 0, 0.5, 300.0f, 0.0f)};
    // Starts the first move without using up any time.
    EXPECT_TRUE(RunLayerProgram(*layer, 0.0));
    EXPECT_TRUE(RunLayerProgram(*layer, 0.75));
    EXPECT_FLOAT_EQ(layer->position[0], 100.0f);
    EXPECT_FALSE(layer->items[0].Active());
    EXPECT_TRUE(layer->items[1].started);
    // 0.75 s minus the 0.5 s of the first move. The position above is still 100, because the
    // second move has only started in this call.
    EXPECT_DOUBLE_EQ(layer->items[1].elapsed, 0.25);
    EXPECT_TRUE(RunLayerProgram(*layer, 0.0));
    // A step of 0.0 evaluates the time carried over: 0.25 of 0.5 s is half the way from 100 to
    // 300.
    EXPECT_FLOAT_EQ(layer->position[0], 200.0f);
    // A move shifts the base position too, which is the point a shake swings around.
    EXPECT_FLOAT_EQ(layer->base_position[0], 200.0f);
    EXPECT_TRUE(RunLayerProgram(*layer, 0.25));
    EXPECT_FLOAT_EQ(layer->position[0], 300.0f);
    EXPECT_TRUE(layer->items.empty());  // every item done: the program is gone
}

TEST_F(LayerProgramTest, AFadeWithAStopRemovesTheLayerWhenItEnds) {
    CLayer* layer = AddLayer(u"F", 1);
    layer->items = {LayerItem(4, 0, 1.0, 0.0f, 0.0f), LayerItem(10, 0, 0.0)};
    RunLayerPrograms(0.0);
    RunLayerPrograms(0.5);
    ASSERT_EQ(Names(), std::vector<std::u16string>{u"F"});
    // Half of alpha 255 is 127.5, and the fraction is cut off. The stop has not run yet, since the
    // blocking fade stands before it.
    EXPECT_EQ(layer->color >> 24, 127u);
    // The fade ends and the stop behind it runs in the same step, so the layer is gone without a
    // further frame.
    RunLayerPrograms(0.5);
    EXPECT_TRUE(Names().empty());
}

TEST_F(LayerProgramTest, WithSkipAFadeAndStopEndInTheSameFrame) {
    CLayer* layer = AddLayer(u"F", 1);
    layer->items = {LayerItem(4, 0, 1.0, 0.0f, 0.0f), LayerItem(10, 0, 0.0)};
    // With this set a step of 0.0 is enough: the fade counts as done on its first call and lets
    // the stop through.
    Scenario().Modes().skip_now = true;
    RunLayerPrograms(0.0);
    EXPECT_TRUE(Names().empty());
}

TEST_F(LayerProgramTest, AMoveBesideABlockingFadeRunsWithIt) {
    CLayer* layer = AddLayer(u"M", 1);
    // The negative duration keeps the move from blocking, so the fade after it starts in the same
    // step and both are half done after 0.5 s.
    layer->items = {LayerItem(2, 0, -1.0, 100.0f, 50.0f), LayerItem(4, 0, 1.0, 0.0f, 0.0f)};
    RunLayerPrograms(0.0);
    RunLayerPrograms(0.5);
    EXPECT_FLOAT_EQ(layer->position[0], 50.0f);
    EXPECT_FLOAT_EQ(layer->position[1], 25.0f);
    EXPECT_EQ(layer->color >> 24, 127u);
}

TEST_F(LayerProgramTest, ARewindWithoutALabelLogsAndStartsOver) {
    CLayer* layer = AddLayer(u"R", 1);
    LayerItem rewind(12, 0, 0.0);
    rewind.text = u"loop";
    layer->items = {LayerItem(3, 0, 0.0, 1.0f, 0.0f), rewind};
    EXPECT_TRUE(RunLayerProgram(*layer, 0.1));
    EXPECT_TRUE(RunLayerProgram(*layer, 0.1));
    // The item of kind 3 adds 1 to x per pass, so 2 after two calls proves that a rewind ends the
    // pass and does not loop within the call.
    EXPECT_FLOAT_EQ(layer->position[0], 2.0f);
    EXPECT_TRUE(layer->items[0].Active());
    const std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "rewind error. is not found label [loop]");
}

// A rewind to a name that no label has restarts after the first label all
// the same.
TEST_F(LayerProgramTest, ARewindGoesAfterTheFirstLabelWhateverItsName) {
    CLayer* layer = AddLayer(u"R", 1);
    LayerItem label(17, 0, 0.0);
    label.text = u"top";
    LayerItem rewind(12, 0, 0.0);
    rewind.text = u"elsewhere";
    layer->items = {LayerItem(3, 0, 0.0, 1.0f, 0.0f), label, LayerItem(3, 0, 0.0, 10.0f, 0.0f),
                    rewind};
    RunLayerProgram(*layer, 0.1);
    // Both steps run in the first pass: 1 + 10.
    EXPECT_FLOAT_EQ(layer->position[0], 11.0f);
    RunLayerProgram(*layer, 0.1);
    // The second pass starts behind the label and adds only 10; a restart from the top would have
    // given 22. The item before the label stays finished.
    EXPECT_FLOAT_EQ(layer->position[0], 21.0f);
    EXPECT_FALSE(layer->items[0].Active());
    EXPECT_TRUE(Lines().empty());
}

// The shake works in ticks of 1/60 s, and shake_clock keeps what is left of the last one. Taking
// off one tick at a time would never end for 1e15, where neighbouring doubles lie 0.125 apart, nor
// for infinity.
TEST_F(LayerProgramTest, AHugeStepShakesOnceAndKeepsOnlyTheRemainder) {
    CLayer* layer = AddLayer(u"S", 1);
    layer->base_position[0] = 100.0f;
    layer->items = {LayerItem(8, 0, 0.0, 3.0f, 2.0f)};
    // The ordinary step comes last to show that the infinite one has left a usable clock. A clock
    // that is not a number would fail both comparisons below.
    for (double dt : {1e15, std::numeric_limits<double>::infinity(), 0.02}) {
        EXPECT_TRUE(RunLayerProgram(*layer, dt));
        EXPECT_GE(layer->shake_clock, 0.0);
        EXPECT_LT(layer->shake_clock, 1.0 / 60.0);
        EXPECT_LE(std::fabs(layer->position[0] - 100.0f), 3.0f);
        EXPECT_LE(std::fabs(layer->position[1]), 2.0f);
    }
    // Amplitude 0 puts the layer back.
    layer->items = {LayerItem(8, 0, 0.0, 0.0f, 0.0f)};
    RunLayerProgram(*layer, 0.1);
    EXPECT_FLOAT_EQ(layer->position[0], 100.0f);
}

TEST_F(LayerProgramTest, SkipWithoutANumberIsLoggedAndDoesNothing) {
    CLayer* layer = AddLayer(u"A", 1);
    layer->items = {LayerItem(2, 0, 1.0, 100.0f, 0.0f)};
    RunLayerPrograms(0.0);
    ScriptSkip(std::numeric_limits<double>::quiet_NaN());
    // Once added, a NaN would stay in the elapsed time, and no comparison with the duration would
    // hold again, so the move could not end. The valid skip below still finishes it.
    EXPECT_DOUBLE_EQ(layer->items[0].elapsed, 0.0);
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().back(), "_skip: the time is not a number; nothing is skipped");
    ScriptSkip(1.0);
    EXPECT_FLOAT_EQ(layer->position[0], 100.0f);
}

// `_skip` advances the topmost active mode that is not the scenario.
TEST_F(LayerProgramTest, SkipAdvancesTheModeBelowTheScript) {
    // Construction alone makes a mode active; nothing else here registers `battle` or `script`.
    // `total` sums the time that reaches the mode.
    struct Mode : CProcess {
        Mode() : CProcess("Battle") {}
        int Update(double seconds) override {
            total += seconds;
            return 0;
        }
        double total = 0.0;
    } battle;
    // Made after `battle`, so it lies on top of it, and the skip has to pass over it.
    CProcess script("Script");
    ScriptSkip(2.5);
    EXPECT_DOUBLE_EQ(battle.total, 2.5);
    // During a replay only the step time grows.
    neighbours_.replaying = true;
    ScriptSkip(1.0);
    EXPECT_DOUBLE_EQ(battle.total, 2.5);
    // The step time holds the 1.0 of the replay alone; the 2.5 before it went to the mode instead.
    EXPECT_DOUBLE_EQ(Scenario().step_time, 1.0);
}

TEST_F(LayerProgramTest, ItemsPlayVoicesAndSetBlendPriorityAndColour) {
    CLayer* layer = AddLayer(u"A", 1);
    LayerItem voice(18, 0, 0.0);
    voice.text = u"v001";
    LayerItem colour(16, 0, 0.0);
    colour.colour = 0x80402010u;
    // No item here has a duration, so one step runs them all, in order. The last one passes -1 as
    // its first value, which leaves the blend set by the second item alone and changes only the
    // mode.
    layer->items = {voice, LayerItem(9, 2, 0.0), LayerItem(13, 42, 0.0), colour,
                    LayerItem(9, 0, 0.0, -1.0f, 3.0f)};
    RunLayerPrograms(0.0);
    EXPECT_EQ(neighbours_.played_voices, std::vector<std::u16string>{u"v001"});
    EXPECT_EQ(layer->source_blend, D3DBLEND_SRCALPHA);
    EXPECT_EQ(layer->destination_blend, D3DBLEND_ONE);
    EXPECT_EQ(ScenarioLayers().entries.front().priority, 42);
    EXPECT_EQ(layer->color, 0x80402010u);
    EXPECT_EQ(layer->mode, 3);
}

TEST_F(LayerProgramTest, PendingEffectStepsGoToTheNamedLayer) {
    CLayer* layer = AddLayer(u"A", 1);
    ScenarioEffectStep step;
    step.kind = 3;
    step.values[0] = 5.0f;
    Scenario().steps.push_back(step);
    // Takes the pending steps over and runs them at once, so x is already 5 without a separate
    // program step. The name is matched without regard to case.
    StartLayerAnimation(u"a", 0);
    // The pending steps must be used up here, or the next call would run the move again beside the
    // stop.
    EXPECT_TRUE(Scenario().steps.empty());
    EXPECT_FLOAT_EQ(layer->position[0], 5.0f);
    EXPECT_EQ(layer->stand_position, 1);
    // A stop among them removes the layer.
    step.kind = 10;
    Scenario().steps.push_back(step);
    StartLayerAnimation(u"A", 0);
    EXPECT_TRUE(Names().empty());
}

}  // namespace
