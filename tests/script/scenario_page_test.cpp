/*
 * Checks how a page ends, how queued texts reach the history, when a message frame is laid out
 * again, and how effect requests become queued steps. Each test writes its starting values into
 * the shared scenario state and the settings, makes the calls, and reads the result back from that
 * state or from the recording neighbours. The fixture resets the scenario and restores the
 * settings around every test, so values left there do not carry over. Within a test, queued steps
 * and texts add up in call order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/shell_state.h"
#include "scenario_fixture.h"
#include "script/message/message_text.h"
#include "script/scenario_page.h"
#include "support/utf16_log.h"

using scenario_testing::ScenarioTest;

namespace {

class ScenarioPageTest : public ScenarioTest {};

TEST_F(ScenarioPageTest, APageWithSecondsWaitsTheRestOfTheTextPlusThoseSeconds) {
    ScenarioState& s = Scenario();
    Settings.TextSpeed = 8;
    s.text_clock = 1.0;
    EndPage(0, false, 2.5);
    // The text part is the clock less the delay for the text speed. It is cut to whole
    // milliseconds before the 2500 of the given seconds are added, and the order matters for an
    // exact match.
    const double t = (1.0 - TextSpeedDelay(8)) * 1000.0;
    EXPECT_EQ(s.Modes().auto_wait, static_cast<std::uint32_t>(t) + 2500u);
    EXPECT_TRUE(s.Modes().page_wait);
    EXPECT_DOUBLE_EQ(s.page_wait_seconds, 2.5);
    EXPECT_EQ(s.display.state[0], 2) << "the window shows at once";
}

TEST_F(ScenarioPageTest, AutoModeWaitsForTheTextAndTheInterval) {
    ScenarioState& s = Scenario();
    s.Modes().auto_mode = true;
    s.page.draw_time = 0.05;
    s.text_clock = 0.55;
    // The text took 0.55 - 0.05 = 0.5 seconds, so the wait is 500 + 1000 = 1500 milliseconds.
    Settings.MsgAutoInterval = 1000;
    EndPage(0, false, 0.0);
    EXPECT_EQ(s.Modes().auto_wait, 1500u);
    EXPECT_EQ(s.remembered_auto_wait, 1500u);
}

TEST_F(ScenarioPageTest, AutoModeWithAVoiceWaitsTheInterval) {
    ScenarioState& s = Scenario();
    s.Modes().auto_mode = true;
    s.text_clock = 4.0;
    // With a voice playing, the text's time is left out: 4.0 on the clock would otherwise add
    // thousands to the 700.
    services_.voices_playing = true;
    Settings.MsgAutoInterval = 700;
    EndPage(0, false, 0.0);
    EXPECT_EQ(s.Modes().auto_wait, 700u);
}

TEST_F(ScenarioPageTest, APageEndClearsTheWaitsAndTheSpeaker) {
    ScenarioState& s = Scenario();
    // Error, deadline and speaker start from values other than their cleared ones, so the checks
    // can tell that EndPage reset them.
    s.error = 1;
    s.deadline = 12.0;
    s.Current().speaker = u"Mira";
    EndPage(0, false, 0.0);
    EXPECT_EQ(s.error, -1);
    EXPECT_EQ(s.deadline, 0.0);
    EXPECT_TRUE(s.Current().speaker.empty());
    EXPECT_EQ(s.Modes().auto_wait, 0u) << "no auto mode, no seconds";
}

TEST_F(ScenarioPageTest, QueuedTextsShowInCallOrderWithTheSpeaker) {
    ScenarioState& s = Scenario();
    s.Current().speaker = u"Mira";
    QueueMessageText(u"first #1");
    QueueMessageText(u"second");
    EXPECT_EQ(s.Current().queue.size(), 2u);
    ShowQueuedTexts();
    EXPECT_TRUE(s.Current().queue.empty());
    ASSERT_EQ(services_.lines.size(), 2u);
    EXPECT_EQ(services_.lines[0], u"first 0") << "global words are expanded";
    EXPECT_EQ(services_.lines[1], u"second");
    EXPECT_EQ(services_.speakers.front(), u"Mira");
    // The page text joins the expanded texts with nothing between them.
    EXPECT_EQ(s.page_text, u"first 0second");
    // Without a device the layers cannot be made: each text is reported.
    EXPECT_EQ(services_.dumps, 2);
}

TEST_F(ScenarioPageTest, AStarredSpeakerKeepsTheHistoryName) {
    Scenario().Current().speaker = u"*";
    QueueMessageText(u"line");
    ShowQueuedTexts();
    // The star sends no name at all, so the name given last stays, while the line itself is still
    // recorded.
    EXPECT_TRUE(services_.speakers.empty());
    EXPECT_EQ(services_.lines.size(), 1u);
}

TEST_F(ScenarioPageTest, TheSameFrameTwiceChangesNothing) {
    ScenarioState& s = Scenario();
    SetMessageFrame(u"message", u"MsgBack.png", false);
    // The point serves as a marker: it survives as long as the window is kept and goes back to 0
    // when the window is laid out again.
    s.slots[0].points[2] = POINT{10, 20};
    SetMessageFrame(u"message", u"MsgBack.png", false);
    EXPECT_EQ(s.slots[0].points[2].y, 20) << "unchanged names keep the window";
    SetMessageFrame(u"message", u"MsgBack.png", true);
    EXPECT_EQ(s.slots[0].points[2].y, 0) << "forced: the window is made again";
    EXPECT_EQ(s.slots[0].points[3].x, -1);
    s.slots[1].points[2] = POINT{10, 20};
    SetMessageFrame(u"*", u"*", false);
    EXPECT_EQ(s.slots[0].frame_name, u"*");
    EXPECT_EQ(s.slots[1].points[2].y, 0) << "both slots are laid out again";
}

struct EffectCase {
    std::int32_t kind;
    double x, y;
    float want0, want1;
};

// Kinds 1 and 3 scale by the 1280 x 720 content size, and kind 2 also adds its origin: 640 + 10
// and 180 + 20. Kind 4 is a share of 255 cut to 127, kind 6 a share of 360 degrees. Kinds 5 and 8
// pass through, and 9 and 13 drop the fraction towards zero, so -1.7 gives -1.
TEST_F(ScenarioPageTest, EffectValuesByKind) {
    Shell.ScreenScale = 1.0;
    Shell.ContentRect = RECT{10, 20, 1290, 740};
    const EffectCase cases[] = {
        {1, 0.5, 0.25, 640.0f, 180.0f}, {2, 0.5, 0.25, 650.0f, 200.0f},
        {3, 1.0, 1.0, 1280.0f, 720.0f}, {4, 0.5, 0.0, 127.0f, 0.0f},
        {5, 1.5, 2.5, 1.5f, 2.5f},      {6, 0.25, 0.0, 90.0f, 0.0f},
        {8, 3.0, 4.0, 3.0f, 4.0f},      {9, -1.7, 2.9, -1.0f, 2.0f},
        {13, 7.9, 0.0, 7.0f, 0.0f},
    };
    for (const EffectCase& c : cases) {
        // QueueEffect appends, so the list is emptied to keep each case's step at index 0.
        Scenario().steps.clear();
        EffectRequest r;
        r.kind = c.kind;
        r.x = c.x;
        r.y = c.y;
        QueueEffect(r);
        ASSERT_EQ(Scenario().steps.size(), 1u) << "kind " << c.kind;
        EXPECT_FLOAT_EQ(Scenario().steps[0].values[0], c.want0) << "kind " << c.kind;
        EXPECT_FLOAT_EQ(Scenario().steps[0].values[1], c.want1) << "kind " << c.kind;
    }
    // The fixture restores Settings but not Shell, so the rectangle is put back by hand for later
    // tests.
    Shell.ContentRect = RECT{0, 0, 1280, 720};
}

TEST_F(ScenarioPageTest, EffectDurationsAndCurves) {
    ScenarioState& s = Scenario();
    Settings.AdvEffectEnable = 1;
    EffectRequest r;
    r.kind = 7;
    r.duration = 0.5;
    r.curve = 1000;
    QueueEffect(r);
    r.duration = -0.25;
    r.curve = 3;
    QueueEffect(r);
    r.duration = 1000.0;
    QueueEffect(r);
    // The switch is read when the effect is queued; the three steps before keep their values.
    Settings.AdvEffectEnable = 0;
    r.duration = 0.5;
    QueueEffect(r);
    ASSERT_EQ(s.steps.size(), 4u);
    // The bit of value 2 marks a step that is waited for. It is missing for the negative duration,
    // whose size is still used, and with effects switched off.
    EXPECT_EQ(s.steps[0].flags, 3u);
    EXPECT_EQ(s.steps[0].curve, 0);
    EXPECT_EQ(s.steps[1].flags, 1u) << "a negative duration does not wait";
    EXPECT_DOUBLE_EQ(s.steps[1].duration, 0.25);
    EXPECT_EQ(s.steps[1].curve, 3);
    EXPECT_DOUBLE_EQ(s.steps[2].duration, 0.0) << "1000 counts as 0";
    EXPECT_DOUBLE_EQ(s.steps[3].duration, 0.0) << "effects switched off";
    EXPECT_EQ(s.steps[3].flags, 1u);
}

TEST_F(ScenarioPageTest, EffectColourAndNames) {
    EffectRequest r;
    r.kind = 16;
    r.alpha = 128;
    r.red = 255 + 16;
    r.green = 2;
    // Each part keeps only its low byte: red 271 wraps to 15, which gives 0x0F behind the alpha of
    // 0x80.
    r.blue = 3;
    QueueEffect(r);
    r = EffectRequest{};
    r.kind = 12;
    r.name = u"again";
    QueueEffect(r);
    ASSERT_EQ(Scenario().steps.size(), 2u);
    EXPECT_EQ(Scenario().steps[0].colour, 0x800F0203u);
    EXPECT_EQ(Scenario().steps[1].name, u"again");
}

}  // namespace
