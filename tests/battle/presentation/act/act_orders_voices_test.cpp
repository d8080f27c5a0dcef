// Voices, sounds, log lines, single effects, effects and shakes. The
// suborders' act has impact 0.5, follow 1.25 and end 2.0, counted from the
// perform; the top-level orders run after a reference node ("after").

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "act_orders_fixture.h"
#include "battle/presentation/act/voice_orders.h"
#include "tools/battle_kit/recording/call_text.h"

namespace act_testing {
namespace act_orders_voices {

using strings = std::vector<std::string>;
using tavrin::Interface::floor_point_t;
using tavrin::Interface::grid_cell_t;
using tavrin::Interface::kUnsetCoordinate;

// Checks the presentation orders that make one call each: shakes, sounds, single effects, effects,
// log lines and voices. Suborders go through Perform, which notes the time first, so Since can
// measure a call from the perform. Top-level orders have their body called directly behind a
// reference node, and their calls are measured from that node's start through AfterTime. Built
// gives the text of the calls made, StartOf the time they began.
class ActOrdersVoices : public ActOrdersFixture {
protected:
    void Perform(suborder_t& sub) {
        // Taken before the perform, so that a call started by the perform itself counts from 0.
        t0_ = H().now();
        sub.perform(F(), Holders(), &timing_);
    }
    double Since(const std::string& op, std::size_t index = 0) {
        const double t = StartOf(op, index);
        // A negative time means that no such call started. It stays -1.0, as subtracting t0_ would
        // make the result depend on when the perform happened.
        return t < 0.0 ? -1.0 : t - t0_;
    }
    // Finds the first recorded line that starts with "t=" and ends in " after", and reads its
    // time. The length test comes before the compare because size() - 6 would wrap around on a
    // shorter line. Gives -1.0 when the node has not started.
    double AfterTime() {
        for (const std::string& line : H().recorder().lines)
            if (line.rfind("t=", 0) == 0 && line.size() >= 6 &&
                line.compare(line.size() - 6, 6, " after") == 0)
                return TimeOf(line);
        return -1.0;
    }

    timing_t timing_ = ActTiming();
    // Written by Perform, or by the test itself when it performs several suborders from one
    // origin.
    double t0_ = 0.0;
};

// ---------------------------------------------------------------- shakes and sounds

TEST_F(ActOrdersVoices, AShakeBeginsItsLeadEarly) {
    // lead 0.5 x duration 0.4 = 0.2 s before the impact (0.5) or the
    // follow (1.25).
    for (const bool anchor : {false, true}) {
        Restart();
        shake_so sub;
        sub.strength = 1.5;
        sub.duration = 0.4;
        sub.lead = 0.5;
        sub.at_anchor = anchor;
        Perform(sub);
        Run(2.0);
        EXPECT_EQ(Built("shake"), (strings{"shake(1.5, 0.4)"}));
        // 1.25 - 0.2 = 1.05 at the follow, 0.5 - 0.2 = 0.3 at the impact.
        EXPECT_NEAR(Since("shake"), anchor ? 1.05 : 0.3, kSlack);
    }
}

TEST_F(ActOrdersVoices, ASoundPlaysAtTheImpactOrTheFollow) {
    for (const bool anchor : {false, true}) {
        Restart();
        sound_so sub;
        sub.se_key = u"sc001";
        sub.volume = 0.5f;
        sub.at_anchor = anchor;
        Perform(sub);
        Run(2.0);
        EXPECT_EQ(Built("se"), (strings{"se(\"sc001\", 0.5)"}));
        EXPECT_NEAR(Since("se"), anchor ? 1.25 : 0.5, kSlack);
    }
}

// ---------------------------------------------------------------- single effects

TEST_F(ActOrdersVoices, ASingleEffectPlaysAtTheImpactOrTheEndPlusItsOffset) {
    struct row_t {
        bool at_end;
        double offset;
        double expected;
        bool flash;
    };
    // The end row gives 2.0 + 0.1 = 2.1, the impact rows 0.5 + 0.0 = 0.5 and 0.5 + 0.25 = 0.75.
    // The last row uses the flash type, which must make the same call with the same timing rule.
    for (const row_t row : {row_t{true, 0.1, 2.1, false}, row_t{false, 0.0, 0.5, false},
                            row_t{false, 0.25, 0.75, true}}) {
        Restart();
        std::unique_ptr<singly_so> sub =
            row.flash ? std::make_unique<flash_unit_so>() : std::make_unique<singly_so>();
        sub->singly_id = 12;
        sub->subject = {1, {0, 0, 1, 1}};
        sub->object = {2, {3, 3, 5, 5}};
        sub->at_end = row.at_end;
        sub->offset = row.offset;
        Perform(*sub);
        // Must run past the latest expected start, 2.1.
        Run(2.5);
        EXPECT_EQ(Built("play_singly"),
                  (strings{"play_singly(12, [0, 0, 1, 1), [2], [[3, 3, 5, 5)])"}));
        EXPECT_NEAR(Since("play_singly"), row.expected, kSlack) << row.at_end << row.offset;
    }
}

TEST_F(ActOrdersVoices, AToppableSingleEffectWaitsItsDelay) {
    for (const double delay : {0.0, 0.3}) {
        Restart();
        singly_od order(2, 0);
        order.singly_id = 7;
        order.subject = {2, {1, 1, 2, 2}};
        order.object = {2, {1, 1, 2, 2}};
        order.delay = delay;
        const push_ptr after = After();
        push_ptr out;
        order.body(out, F(), after);
        // The order hands on the node it was given, not its delayed effect, so an order that
        // follows does not wait for the delay.
        EXPECT_EQ(out, after);
        Run(1.0);
        EXPECT_NEAR(StartOf("play_singly") - AfterTime(), delay, kSlack);
    }
}

// ---------------------------------------------------------------- effects

TEST_F(ActOrdersVoices, TwoEffectsAimAtTheirOwnCentres) {
    // {2, 2, 3, 3}: centre (2, 2), cell (2, 2). {4, 6, 6, 8}: centre
    // (4.5, 6.5), rounded ties to even: cell (4, 6).
    effect_so a;
    a.effect_id = 30;
    a.kind_id = 100;
    a.flags = 0x10;
    a.direction = 2;
    a.source_rect = {2, 2, 3, 3};
    // Copied before at_end is set, so a keeps the impact and only b moves to the end.
    effect_so b = a;
    b.effect_id = 31;
    b.source_rect = {4, 6, 6, 8};
    b.at_end = true;
    // Set by hand because Perform would take a new origin and new holders for each suborder. Here
    // both share one origin and one pair of holders.
    t0_ = H().now();
    const wait_holders_t holders = Holders();
    a.perform(F(), holders, &timing_);
    b.perform(F(), holders, &timing_);
    Run(2.5);
    const strings built = Built("play_effect");
    ASSERT_EQ(built.size(), 2u);
    // The same point is expected twice in a row, followed by the cell. The rectangles exclude
    // their upper edge, so the centre of 4..6 is (4 + 6 - 1) / 2 = 4.5. Rounding halves up would
    // give cell (5, 7) instead of (4, 6).
    const auto expect_aim = [](const std::string& line, floor_point_t p, grid_cell_t c) {
        const std::string points = battle_kit::value_text(std::vector<floor_point_t>{p});
        const std::string cells = battle_kit::value_text(std::vector<grid_cell_t>{c});
        EXPECT_NE(line.find(", " + points + ", " + points + ", " + cells), std::string::npos)
            << line << " wants " << points << " " << cells;
    };
    expect_aim(built[0], {2.0f, 2.0f}, {2, 2});
    expect_aim(built[1], {4.5f, 6.5f}, {4, 6});
    EXPECT_NEAR(Since("play_effect", 0), 0.5, kSlack);
    EXPECT_NEAR(Since("play_effect", 1), 2.0, kSlack);
}

TEST_F(ActOrdersVoices, AnEffectOfAnUnsetRectangleAimsAtTheUnsetCell) {
    // Mended: the NaN centre goes through the grid's rounding, never a cast.
    effect_so sub;
    sub.effect_id = 30;
    sub.source_rect = {kUnsetCoordinate, kUnsetCoordinate, kUnsetCoordinate, kUnsetCoordinate};
    Perform(sub);
    // Nothing is run here: the call's text is already there once the suborder is performed.
    const strings built = Built("play_effect");
    ASSERT_EQ(built.size(), 1u);
    const std::string unset =
        battle_kit::value_text(std::vector<grid_cell_t>{{kUnsetCoordinate, kUnsetCoordinate}});
    EXPECT_NE(built[0].find(unset), std::string::npos) << built[0];
}

// ---------------------------------------------------------------- log lines and voices

TEST_F(ActOrdersVoices, ALogLineIsAddedAfterItsDelay) {
    for (const double delay : {0.0, 0.25}) {
        Restart();
        log_t order(1, 0);
        order.serial = 77;
        order.log_text = u"line";
        order.delay = delay;
        const push_ptr after = After();
        push_ptr out;
        order.body(out, F(), after);
        // The delay holds back only the line; what follows still hangs on the reference node.
        EXPECT_EQ(out, after);
        Run(1.0);
        EXPECT_EQ(Built("log_unless"), (strings{"log_unless(null, 77, \"line\", gone)"}));
        EXPECT_NEAR(StartOf("log_unless") - AfterTime(), delay, kSlack);
    }
}

TEST_F(ActOrdersVoices, SpeakingPlaysTheListAndANullListStillMakesItsNode) {
    // Its voices stay null, yet a speak call must still be built, with null as its first argument.
    speak_t empty(1, 0);
    speak_t full(1, 0);
    full.voices = std::make_shared<const voice_lines_t>(voice_lines_t{{5, 0, 16}});
    const push_ptr after = After();
    push_ptr out;
    empty.body(out, F(), after);
    EXPECT_EQ(out, after);
    full.body(out, F(), after);
    const strings built = Built("speak");
    ASSERT_EQ(built.size(), 2u);
    EXPECT_EQ(built[0].rfind("speak(null", 0), 0u) << built[0];
    EXPECT_NE(built[1].find(battle_kit::value_text(tavrin::Interface::result_entry_t{5, 0, 16})),
              std::string::npos)
        << built[1];
}

TEST_F(ActOrdersVoices, ASoundAndVoicesStartTogetherAndNothingIsPushedWithout) {
    se_speak_t nothing(3, 0, 3);
    const push_ptr after = After();
    // Counted after the reference node is made, so that only lines added by the order's body could
    // change it.
    const std::size_t before = H().recorder().lines.size();
    push_ptr out;
    nothing.body(out, F(), after);
    EXPECT_EQ(out, after);
    EXPECT_EQ(H().recorder().lines.size(), before);

    se_speak_t both(3, 0, 3);
    both.se_key = u"sc020";
    both.voices = {{3, 0, 22}};
    both.body(out, F(), after);
    EXPECT_EQ(out, after);
    Run(0.1);
    EXPECT_EQ(Built("se"), (strings{"se(\"sc020\", 1)"}));
    ASSERT_EQ(Built("speak").size(), 1u);
    // Compared exactly, without slack: both calls must start at the very same time.
    EXPECT_EQ(StartOf("se"), StartOf("speak"));
}

}  // namespace act_orders_voices
}  // namespace act_testing
