// The footer's hit points: the percentage and number (with the mended
// conversions), the gauge that runs toward a new value, the highlight and
// the gauge images by kind, and the text comparison.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "battle/presentation/interface/actor/footer/footer.h"
#include "battle/presentation/interface/actor/footer/footer_ops.h"
#include "footer_world.h"
#include "widget/font_text.h"

namespace footer_hp_test {

using namespace footer_testing;
using tavrin::Interface::footer_t;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The first two members are the inputs, in the argument order of the functions under test. The
// last two are the expected results.
struct hp_case_t {
    double maximum;
    double value;
    std::int32_t percentage;
    std::int32_t number;
};

// The maximum is raised to 1 before the value is compared with it: {0, 5} becomes 1 of 1, so 100
// percent and the number 1. Infinity over infinity has no ratio and gives 0 percent, while a
// number too large for 32 bits stops at 2147483647.
TEST(FooterHp, PercentageAndNumberFollowTheRules) {
    const std::vector<hp_case_t> cases = {
        {0.0, 5.0, 100, 1},     // the maximum is at least 1
        {10.0, 0.5, 0, 0},      // below 1 counts as 0
        {3.0, 1.0, 33, 1},      // toward zero
        {120.0, 45.5, 37, 45},  // 45.5 x 100 / 120 = 37.9
        {7.5, 20.0, 100, 7},    // the value at most the maximum, the number at most its whole part
        {0.5, 0.9, 0, 0},       // both below 1
        {2.5, 1.5, 60, 1},      // 1.5 x 100 / 2.5 = 60
        // Mended: NaN and huge values no longer reach an unchecked conversion.
        {kNaN, 5.0, 100, 1},  // a NaN maximum counts as 1
        {10.0, kNaN, 0, 0},   // a NaN value as 0
        {kInf, kInf, 0, 2147483647},
        {std::ldexp(1.0, 70), std::ldexp(1.0, 70), 100, 2147483647},
    };
    for (const hp_case_t& c : cases) {
        EXPECT_EQ(tavrin::Interface::footer_percentage(c.maximum, c.value), c.percentage)
            << c.maximum << " " << c.value;
        EXPECT_EQ(tavrin::Interface::footer_number(c.maximum, c.value), c.number)
            << c.maximum << " " << c.value;
    }
}

TEST(FooterHp, MaximumZeroShowsAFullGaugeAndTheNumberOne) {
    FooterWorld w;
    const auto actor = w.Add(1, 6);
    // The arguments after the unit are the highlight, the maximum and the value. A maximum of 0
    // counts as 1 and the value 5 is cut down to it, hence 100 percent and "1".
    w.Run(w.port().animate_footer_hp(1, 0, 0.0, 5.0));
    ASSERT_NE(actor->footer, nullptr);
    ASSERT_NE(actor->footer->hp, nullptr);
    EXPECT_EQ(actor->footer->hp->target, 100);
    EXPECT_EQ(actor->footer->hp->current, 100.0);
    // The first value a gauge gets is shown directly. It runs only when a later value differs.
    EXPECT_FALSE(actor->footer->hp->running);
    ASSERT_NE(actor->footer->text, nullptr);
    EXPECT_EQ(actor->footer->text->text, u"1");
    EXPECT_TRUE(actor->footer->text->small);
    EXPECT_EQ(actor->footer->text->colour, 0xFFFFFFFFu);
}

TEST(FooterHp, ValueBelowOneShowsAnEmptyGaugeAndTheNumberZero) {
    FooterWorld w;
    const auto actor = w.Add(1, 7);
    // A value of 0.5 is 5 percent of 10, but values below 1 count as 0 before the percentage is
    // taken.
    w.Run(w.port().animate_footer_hp(1, 0, 10.0, 0.5));
    ASSERT_NE(actor->footer, nullptr);
    EXPECT_EQ(actor->footer->hp->target, 0);
    EXPECT_EQ(actor->footer->text->text, u"0");
}

TEST(FooterHp, AGaugeRunsDownInVisibleStepsAndLandsExactlyOnItsTarget) {
    FooterWorld w;
    const auto actor = w.Add(1, 6);
    w.Run(w.port().animate_footer_hp(1, 0, 100.0, 100.0));
    // The reference stays usable because a new value for the same footer keeps the gauge object
    // and changes its target.
    footer_t::hp_t& hp = *actor->footer->hp;
    // Cleared by hand so that the flag seen after the step does not come from creating the gauge.
    hp.dirty = false;
    w.Run(w.port().animate_footer_hp(1, 0, 100.0, 0.0));
    EXPECT_TRUE(hp.running);
    // Setting a target moves nothing by itself. The shown value changes in the steps.
    EXPECT_EQ(hp.current, 100.0);
    w.Steps(1);
    // 15 x 100^0.75 / 60 = 7.9057 points in the first step.
    EXPECT_NEAR(100.0 - hp.current, 15.0 * std::pow(100.0, 0.75) / 60.0, 1e-9);
    EXPECT_TRUE(hp.dirty);
    int steps = 1;
    // The limit of 600 steps, 10 s, ends the loop with a failed check if the gauge never stops.
    while (hp.running && steps < 600) {
        const double before = hp.current;
        w.Steps(1);
        ++steps;
        EXPECT_LT(hp.current, before);
    }
    EXPECT_FALSE(hp.running);
    EXPECT_EQ(hp.current, 0.0);
    // Even at the first step's pace of 7.9057 points, 100 points need 13 steps, so a count of 10
    // or fewer would mean that the gauge jumped.
    EXPECT_GT(steps, 10);
    EXPECT_LT(steps, 120);
}

TEST(FooterHp, AStepThatKeepsTheWholePartLeavesTheGaugeClean) {
    footer_t::hp_t hp(false, 50);
    hp.dirty = false;
    hp.set_target(52);
    // 15 x 2^0.75 / 600 = 0.042: 50.04 keeps its whole part.
    hp.step(1.0 / 600.0);
    // The flag follows the whole part of the value: from 50 to about 50.04 nothing visible
    // changes, so nothing needs redrawing.
    EXPECT_FALSE(hp.dirty);
    EXPECT_TRUE(hp.running);
    hp.set_target(50);
    // The value is about 50.04 and not exactly 50, so going back to the old target still needs a
    // step.
    EXPECT_TRUE(hp.running);
    hp.step(1.0 / 60.0);
    // Less than 1 away: snaps and stops.
    EXPECT_EQ(hp.current, 50.0);
    EXPECT_FALSE(hp.running);
    // Landing marks the gauge dirty even though the whole part was 50 before and after.
    EXPECT_TRUE(hp.dirty);
    // With the value already on the target, setting it again does not start a run.
    hp.set_target(50);
    EXPECT_FALSE(hp.running);
}

TEST(FooterHp, HighlightColoursTheNumberAndRemakesTheWidgets) {
    FooterWorld w;
    w.text_visible = 1;
    const auto actor = w.Add(1, 8);
    FooterWorld::Place(*actor, 0.0f, 0.0f, 0.5f);
    w.Run(w.port().animate_footer_hp(1, 0, 50.0, 40.0));
    footer_t& footer = *actor->footer;
    FooterWorld::Frame(footer);
    ASSERT_NE(footer.hp->frame, nullptr);
    // Kept to tell a widget that was made anew from one that was left in place.
    const auto first_frame = footer.hp->frame;
    w.Run(w.port().animate_footer_hp(1, 1, 50.0, 40.0));
    EXPECT_EQ(footer.text->colour, 0xFFFF952Bu);
    EXPECT_TRUE(footer.hp->highlight);
    // A changed highlight drops the frame widget during the call. The next frame makes the new
    // one, so between the two the pointer is null.
    EXPECT_EQ(footer.hp->frame, nullptr);
    FooterWorld::Frame(footer);
    ASSERT_NE(footer.hp->frame, nullptr);
    EXPECT_NE(footer.hp->frame, first_frame);
    // The same highlight again keeps the widgets.
    const auto second_frame = footer.hp->frame;
    // The value goes from 40 to 30 of 50, so the target changes from 80 to 60 percent. A new value
    // alone must not rebuild the widgets.
    w.Run(w.port().animate_footer_hp(1, 1, 50.0, 30.0));
    FooterWorld::Frame(footer);
    EXPECT_EQ(footer.hp->frame, second_frame);
}

TEST(FooterHp, GaugeImagesByKindGroup) {
    struct row_t {
        std::int32_t kind;
        tavrin::Interface::footer_images_t normal;
        tavrin::Interface::footer_images_t lit;
    };
    // In each row the bar's number is the frame's plus 10, and the lit numbers are the normal ones
    // plus 5. Kinds 9 and 11 share their images, as do 6 and 7.
    const std::vector<row_t> rows = {
        {8, {1215, 1225}, {1220, 1230}},  {9, {1216, 1226}, {1221, 1231}},
        {11, {1216, 1226}, {1221, 1231}}, {12, {1213, 1223}, {1218, 1228}},
        {13, {1212, 1222}, {1217, 1227}}, {6, {1214, 1224}, {1219, 1229}},
        {7, {1214, 1224}, {1219, 1229}},
    };
    for (const row_t& r : rows) {
        const auto normal = tavrin::Interface::footer_gauge_images(r.kind, false);
        const auto lit = tavrin::Interface::footer_gauge_images(r.kind, true);
        EXPECT_EQ(normal.frame, r.normal.frame) << r.kind;
        EXPECT_EQ(normal.bar, r.normal.bar) << r.kind;
        EXPECT_EQ(lit.frame, r.lit.frame) << r.kind;
        EXPECT_EQ(lit.bar, r.lit.bar) << r.kind;
    }
}

TEST(FooterHp, ARowWithFlag0x10TakesNoHitPoints) {
    FooterWorld w;
    // The last argument selects the row that carries the flag. The footer itself is still made,
    // but it gets neither a gauge nor a number.
    const auto actor = w.Add(1, 6, true, 2);
    w.Run(w.port().animate_footer_hp(1, 0, 10.0, 5.0));
    ASSERT_NE(actor->footer, nullptr);
    EXPECT_EQ(actor->footer->hp, nullptr);
    EXPECT_EQ(actor->footer->text, nullptr);
}

TEST(FooterHp, TheTextComesFirstSoTheGaugeIsNewAndOnItsValue) {
    FooterWorld w;
    const auto actor = w.Add(1, 12);
    w.Run(w.port().animate_footer_hp(1, 0, 10.0, 10.0));
    // The gauge stands at 100 and the new value is 4 of 10. A gauge that was kept would run from
    // 100 down to 40, but setting the text drops it first, so a new one starts at 40 and stands
    // still.
    w.Run(w.port().set_footer_gauge(1, u"Boss", 0, 10.0, 4.0));
    footer_t& footer = *actor->footer;
    ASSERT_NE(footer.hp, nullptr);
    EXPECT_EQ(footer.hp->current, 40.0);
    EXPECT_FALSE(footer.hp->running);
    // Kind 12 has no number: the text stays.
    EXPECT_EQ(footer.text->text, u"Boss");
    // A name is drawn with small unset, unlike the hit point number, which sets it.
    EXPECT_FALSE(footer.text->small);
    // The text alone drops the gauge.
    w.Run(w.port().set_footer(1, u"Boss"));
    EXPECT_EQ(footer.hp, nullptr);
}

TEST(FooterHp, TextsDifferUpToTheirTerminatingZero) {
    using tavrin::basic_string_t;
    using tavrin::Interface::footer_texts_differ;
    // The string is given a length of 4 with a zero at index 2. The comparison stops there, so the
    // u'C' behind it does not count and the text equals "AB".
    const char16_t with_zero[] = {u'A', u'B', 0, u'C'};
    EXPECT_FALSE(footer_texts_differ(basic_string_t<char16_t>(with_zero, 4),
                                     basic_string_t<char16_t>(u"AB")));
    EXPECT_FALSE(footer_texts_differ(basic_string_t<char16_t>(), basic_string_t<char16_t>(u"")));
    EXPECT_TRUE(footer_texts_differ(basic_string_t<char16_t>(u"A"), basic_string_t<char16_t>()));
    EXPECT_TRUE(
        footer_texts_differ(basic_string_t<char16_t>(u"AB"), basic_string_t<char16_t>(u"AC")));
}

TEST(FooterHp, AnEqualTextLeavesTheDrawerClean) {
    FooterWorld w;
    const auto actor = w.Add(1, 3);
    w.Run(w.port().set_footer(1, u"Lv 3"));
    footer_t& footer = *actor->footer;
    // Cleared by hand, since the first text has just marked the drawer dirty.
    footer.text->dirty = false;
    footer.set_text(u"Lv 3", false, 0xFFFFFFFFu);
    EXPECT_FALSE(footer.text->dirty);
    // Only the small flag differs from the call before, so the comparison covers how the text is
    // drawn as well as its characters.
    footer.set_text(u"Lv 3", true, 0xFFFFFFFFu);
    EXPECT_TRUE(footer.text->dirty);
}

}  // namespace footer_hp_test
