// When the footer's parts are shown and where: the text under the show
// condition (the option, the fast-forward key, a live show holder), kind 2
// under bit 5 of the display flags as well, the gauges of kinds 6..13
// whenever hit points were set except kinds 12 and 13 under a live hide
// holder, a footer of another kind's gauge under the show condition; the
// footer replaced on a change of category; its place, sort key and opacity
// at the actor's feet, and none behind the camera.

#include <gtest/gtest.h>

#include <memory>

#include "battle/presentation/interface/actor/footer/footer.h"
#include "core/core.h"
#include "footer_world.h"
#include "widget/font_text.h"
#include "widget/gauges.h"

namespace footer_show_test {

using namespace footer_testing;
using tavrin::Interface::footer_t;

// Drives footers through the actors port of a FooterWorld and checks which parts they show. A test
// adds an actor of some category, runs a port command that makes the footer at once, changes an
// input and calls FooterWorld::Frame, which refreshes the footer's input node and then updates the
// footer. The footers hold pointers to the fixture's option, scale and content rectangle, so
// writing those fields steers them from the next Frame on. The show and hide lists belong to the
// battle state, which its footers share. A text that was never made counts as not shown.
bool TextShown(const footer_t& footer) {
    return footer.text != nullptr && footer.text->is_shown();
}
// A gauge that was never made and a hidden one both give false, so a false result alone does not
// prove that a gauge exists.
bool GaugeShown(const footer_t& footer) {
    return footer.hp != nullptr && footer.hp->is_shown();
}

TEST(FooterShow, TheTextFollowsTheOptionTheKeyAndShowHolders) {
    FooterWorld w;
    const auto actor = w.Add(1, 3);
    FooterWorld::Place(*actor, 0.0f, 0.0f, 0.5f);
    // Run executes the command at once, so actor->footer can be dereferenced on the next line
    // without a step in between.
    w.Run(w.port().set_footer(1, u"Lv 3"));
    footer_t& footer = *actor->footer;
    FooterWorld::Frame(footer);
    EXPECT_FALSE(TextShown(footer));
    w.text_visible = 1;
    FooterWorld::Frame(footer);
    EXPECT_TRUE(TextShown(footer));
    w.text_visible = 0;
    FooterWorld::Frame(footer);
    EXPECT_FALSE(TextShown(footer));
    // The key is a static flag because the footer reads it through a plain function pointer. It is
    // put back to false below, or the holder check after it would pass because of the key.
    FooterWorld::skip_down = true;
    FooterWorld::Frame(footer);
    EXPECT_TRUE(TextShown(footer));
    FooterWorld::skip_down = false;
    FooterWorld::Frame(footer);
    EXPECT_FALSE(TextShown(footer));
    auto holder = std::make_shared<int>(0);
    // The battle does not own the holder: once the test drops its pointer, the next frame hides
    // the text again.
    w.state().show_footers(holder);
    FooterWorld::Frame(footer);
    EXPECT_TRUE(TextShown(footer));
    holder.reset();
    FooterWorld::Frame(footer);
    EXPECT_FALSE(TextShown(footer));
    // The frame removes the dead entry from the list instead of merely passing over it.
    EXPECT_TRUE(w.state().footer_holders.show.empty());
}

TEST(FooterShow, TheInputNodeIsOnePerBattleAndJoinsTheInputters) {
    FooterWorld w;
    const auto one = w.Add(1, 3);
    const auto two = w.Add(2, 7);
    w.Run(w.port().set_footer(1, u"a"));
    w.Run(w.port().set_footer(2, u"b"));
    ASSERT_NE(one->footer, nullptr);
    ASSERT_NE(two->footer, nullptr);
    EXPECT_EQ(one->footer->input, two->footer->input);
    // The battle state refers to the node weakly, hence the lock(); the shared pointers are in the
    // footers.
    EXPECT_EQ(w.state().footer_holders.input.lock(), one->footer->input);
    // The inputter container dispatches to it.
    w.text_visible = 1;
    tavrin::inputter::state_t step;
    // Replaces the direct refresh() of FooterWorld::Frame, so `pressed` can become true here only
    // if the node was registered with the core's inputters. The option set above is what makes the
    // condition true.
    w.world.harness.core().inputters().dispatch(step);
    EXPECT_TRUE(one->footer->input->pressed);
}

// Mended: the input node and the show and hide lists were process-wide and
// outlived their battle; each battle has its own.
TEST(FooterShow, EachBattleHasItsOwnInputAndHolders) {
    FooterWorld first;
    const auto a = first.Add(1, 3);
    first.Run(first.port().set_footer(1, u"a"));
    auto holder = std::make_shared<int>(0);
    first.state().show_footers(holder);
    first.state().hold_gauges(holder);
    // Both battles are alive at the same time, so anything they shared would show up in the
    // comparisons below.
    FooterWorld second;
    const auto b = second.Add(1, 3);
    second.Run(second.port().set_footer(1, u"b"));
    EXPECT_NE(a->footer->input, b->footer->input);
    EXPECT_TRUE(second.state().footer_holders.show.empty());
    EXPECT_TRUE(second.state().footer_holders.hide.empty());
    // The option is 0 and the key is up in both battles, which leaves the first battle's show
    // holder as the one thing that can set `pressed`.
    a->footer->input->refresh();
    b->footer->input->refresh();
    EXPECT_TRUE(a->footer->input->pressed);
    EXPECT_FALSE(b->footer->input->pressed);
}

TEST(FooterShow, KindTwoShowsItsTextOnlyWhileBitFiveIsSet) {
    FooterWorld w;
    w.text_visible = 1;
    const auto actor = w.Add(1, 2);
    FooterWorld::Place(*actor, 0.0f, 0.0f, 0.5f);
    w.Run(w.port().set_footer(1, u"Ally"));
    footer_t& footer = *actor->footer;
    EXPECT_TRUE(footer.flag_kind);
    FooterWorld::Frame(footer);
    EXPECT_FALSE(TextShown(footer));
    // 0x20 is 1 << 5, the bit that kind 2 needs in addition to the option set at the start.
    w.state().display_flags = 0x20;
    FooterWorld::Frame(footer);
    EXPECT_TRUE(TextShown(footer));
    // Another bit alone must not do: this catches a test for non-zero flags in place of bit 5.
    w.state().display_flags = 0x02;
    FooterWorld::Frame(footer);
    EXPECT_FALSE(TextShown(footer));
    // Bit 5 without the show condition shows nothing.
    w.text_visible = 0;
    w.state().display_flags = 0x20;
    FooterWorld::Frame(footer);
    EXPECT_FALSE(TextShown(footer));
}

// The option stays 0 throughout, so the gauge is shown on the strength of its kind and hit points,
// and the hide holder is the one thing that changes.
TEST(FooterShow, BossGaugesHideWhileAHideHolderLives) {
    for (const std::int32_t kind : {12, 13}) {
        FooterWorld w;
        const auto actor = w.Add(1, kind);
        FooterWorld::Place(*actor, 0.0f, 0.0f, 0.5f);
        w.Run(w.port().animate_footer_hp(1, 0, 10.0, 5.0));
        footer_t& footer = *actor->footer;
        FooterWorld::Frame(footer);
        EXPECT_TRUE(GaugeShown(footer)) << kind;
        auto holder = std::make_shared<int>(0);
        // The hold is taken up by the footer during its next frame, where gauge_held is set.
        w.state().hold_gauges(holder);
        FooterWorld::Frame(footer);
        EXPECT_TRUE(footer.gauge_held) << kind;
        EXPECT_FALSE(GaugeShown(footer)) << kind;
        // Hit points set meanwhile stay hidden.
        w.Run(w.port().animate_footer_hp(1, 0, 10.0, 4.0));
        FooterWorld::Frame(footer);
        EXPECT_FALSE(GaugeShown(footer)) << kind;
        holder.reset();
        FooterWorld::Frame(footer);
        EXPECT_FALSE(footer.gauge_held) << kind;
        // The gauge comes back on the first frame after the release, without another hit point
        // command.
        EXPECT_TRUE(GaugeShown(footer)) << kind;
    }
}

TEST(FooterShow, AReleasedHolderOrAnotherKindHidesNoGauge) {
    FooterWorld w;
    const auto boss = w.Add(1, 13);
    const auto other = w.Add(2, 8);
    FooterWorld::Place(*boss, 0.0f, 0.0f, 0.5f);
    FooterWorld::Place(*other, 0.2f, 0.0f, 0.5f);
    w.Run(w.port().animate_footer_hp(1, 0, 10.0, 5.0));
    w.Run(w.port().animate_footer_hp(2, 0, 10.0, 5.0));
    // A holder already released is not taken.
    std::weak_ptr<const void> gone = std::make_shared<int>(0);
    // The temporary shared pointer above died at the end of its statement, so `gone` has already
    // expired when it is passed in.
    w.state().hold_gauges(gone);
    EXPECT_TRUE(w.state().footer_holders.hide.empty());
    auto holder = std::make_shared<int>(0);
    w.state().hold_gauges(holder);
    FooterWorld::Frame(*boss->footer);
    // Both footers see the same hide list, but kind 8 does not obey it, so its gauge stays while
    // that of kind 13 goes.
    FooterWorld::Frame(*other->footer);
    EXPECT_FALSE(GaugeShown(*boss->footer));
    EXPECT_TRUE(GaugeShown(*other->footer));
    // A holder released before the next draw leaves the gauge shown.
    holder.reset();
    FooterWorld::Frame(*boss->footer);
    EXPECT_TRUE(GaugeShown(*boss->footer));
    auto brief = std::make_shared<int>(0);
    // This holder is alive when it is handed over and so may enter the list, unlike `gone` above;
    // it expires before a frame has looked at it.
    w.state().hold_gauges(brief);
    brief.reset();
    FooterWorld::Frame(*boss->footer);
    EXPECT_TRUE(GaugeShown(*boss->footer));
}

TEST(FooterShow, AGaugeOfAnotherKindShowsOnlyUnderTheShowCondition) {
    FooterWorld w;
    const auto actor = w.Add(1, 5);
    FooterWorld::Place(*actor, 0.0f, 0.0f, 0.5f);
    w.Run(w.port().animate_footer_hp(1, 0, 10.0, 5.0));
    footer_t& footer = *actor->footer;
    // False although hit points were set: has_gauge tells of the kind, not of whether a gauge
    // widget was made.
    EXPECT_FALSE(footer.has_gauge);
    // No number for kind 5.
    EXPECT_EQ(footer.text, nullptr);
    FooterWorld::Frame(footer);
    EXPECT_FALSE(GaugeShown(footer));
    w.text_visible = 1;
    FooterWorld::Frame(footer);
    // The gauge follows the condition that otherwise governs the text, and goes again when the
    // option does.
    EXPECT_TRUE(GaugeShown(footer));
    w.text_visible = 0;
    FooterWorld::Frame(footer);
    EXPECT_FALSE(GaugeShown(footer));
}

TEST(FooterShow, AGaugeKindShowsItsGaugeWithoutTheShowCondition) {
    FooterWorld w;
    const auto actor = w.Add(1, 6);
    FooterWorld::Place(*actor, 0.0f, 0.0f, 0.5f);
    w.Run(w.port().animate_footer_hp(1, 0, 10.0, 5.0));
    footer_t& footer = *actor->footer;
    FooterWorld::Frame(footer);
    EXPECT_TRUE(GaugeShown(footer));
    EXPECT_FALSE(TextShown(footer));
    // The bar works in percent: 5 of 10 hit points give 50 on a scale of 100.
    EXPECT_EQ(footer.hp->bar->value, 50.0);
    EXPECT_EQ(footer.hp->bar->maximum, 100.0);
    // The text is drawn over the gauge: font texts last among the children.
    w.text_visible = 1;
    FooterWorld::Frame(footer);
    // An assertion that stops the test, because the text pointer is dereferenced just below.
    ASSERT_TRUE(TextShown(footer));
    const auto last = footer.entries().back().lock();
    // Compared as base node pointers, since the container's entries refer to nodes and not to font
    // texts.
    EXPECT_EQ(last.get(), static_cast<tavrin::draw::node_t*>(footer.text->widget.get()));
}

TEST(FooterShow, WidgetsSitByTheScreenScaleAndTheTextHangsFromItsBottom) {
    struct case_t {
        double scale;
        float number_y;  // the small number
        float large_y;   // a large text
        float gauge_y;
    };
    // At scale 1 nothing is shifted. At 1.5 the gauge moves by +1.625 and the texts by -1.625, so
    // the small number goes from 3.75 to 2.125 and the large text from 0 to -1.625.
    const case_t cases[] = {{1.0, 3.75f, 0.0f, 0.0f}, {1.5, 3.75f - 1.625f, -1.625f, 1.625f}};
    for (const case_t& c : cases) {
        FooterWorld w;
        w.text_visible = 1;
        w.screen_scale = c.scale;
        const auto six = w.Add(1, 6);
        const auto three = w.Add(2, 3);
        FooterWorld::Place(*six, 0.0f, 0.0f, 0.5f);
        FooterWorld::Place(*three, 0.0f, 0.0f, 0.5f);
        w.Run(w.port().animate_footer_hp(1, 0, 10.0, 5.0));
        w.Run(w.port().set_footer(2, u"Lv 3"));
        FooterWorld::Frame(*six->footer);
        FooterWorld::Frame(*three->footer);
        // No text was set for this unit: the hit point command made the number itself, "5" for the
        // 5 points left.
        const auto& number = *six->footer->text->widget;
        EXPECT_EQ(number.size, 12u);
        EXPECT_FLOAT_EQ(number.position.y, c.number_y) << c.scale;
        EXPECT_EQ(number.vertical, 2);
        EXPECT_EQ(number.text, u"5");
        const auto& large = *three->footer->text->widget;
        // The size goes with the sort of text: 15 for the caption of kind 3, 12 for the number
        // beside a gauge.
        EXPECT_EQ(large.size, 15u);
        EXPECT_FLOAT_EQ(large.position.y, c.large_y) << c.scale;
        EXPECT_FLOAT_EQ(six->footer->hp->frame->position.y, c.gauge_y) << c.scale;
        EXPECT_FLOAT_EQ(six->footer->hp->bar->position.y, c.gauge_y) << c.scale;
    }
}

TEST(FooterShow, ACategoryChangeReplacesTheFooter) {
    FooterWorld w;
    const auto actor = w.Add(1, 7);
    w.Run(w.port().set_footer(1, u"x"));
    // Held weakly, so that the test does not keep the old footer alive and expired() below can
    // tell whether it was destroyed.
    const std::weak_ptr<footer_t> first = actor->footer;
    EXPECT_EQ(actor->footer->kind, 7);
    w.Run(w.port().set_footer(1, u"y"));
    // With the category unchanged, a second command reuses the footer object.
    EXPECT_EQ(actor->footer, first.lock());
    actor->marker.category = 12;
    w.Run(w.port().set_footer(1, u"z"));
    EXPECT_EQ(actor->footer->kind, 12);
    // Nothing may still own the replaced footer once the command has run.
    EXPECT_TRUE(first.expired());
}

TEST(FooterShow, TheFooterSitsAtTheActorsFeet) {
    FooterWorld w;
    w.text_visible = 1;
    const auto actor = w.Add(1, 8);
    // (0.25, 0.05, 0.5) projects to (800, 342) at depth 0.5.
    FooterWorld::Place(*actor, 0.25f, 3.0f, 0.5f);
    // The figure stands at height 3, yet the expected pixel comes from height 0.05: x is 1.25 x
    // 640 = 800 and y is 0.95 x 360 = 342. A jumping actor's footer thus stays at the floor.
    w.Run(w.port().set_footer_gauge(1, u"", 0, 10.0, 10.0));
    footer_t& footer = *actor->footer;
    FooterWorld::Frame(footer);
    EXPECT_EQ(footer.last_x, 800);
    EXPECT_EQ(footer.last_y, 342);
    EXPECT_EQ(footer.priority(), 0x7fff8001);
    EXPECT_FLOAT_EQ(footer.depth(), 0.5f);
    ASSERT_NE(footer.transform, nullptr);
    EXPECT_FLOAT_EQ(footer.transform->_41, 800.0f);
    EXPECT_FLOAT_EQ(footer.transform->_42, 352.0f);  // + 10 under a gauge
    // The footer takes its opacity from the figure, so the two fade together.
    EXPECT_DOUBLE_EQ(footer.alpha, actor->puppet->implement().alpha);
    // A letterbox and a screen scale of 1.5.
    w.content = {40, 20, 1240, 700};
    w.screen_scale = 1.5;
    FooterWorld::Place(*actor, 0.5f, 3.0f, 0.25f);
    actor->footer_option = true;
    FooterWorld::Frame(footer);
    EXPECT_EQ(footer.priority(), 0x7fff8002);
    // The letterbox offset comes off before the division by the scale: (960 - 40) / 1.5 is about
    // 613.3, and for y (342 + 10 - 20) / 1.5 is about 221.3.
    EXPECT_FLOAT_EQ(footer.transform->_41, (960.0f - 40.0f) / 1.5f);
    EXPECT_FLOAT_EQ(footer.transform->_42, (342.0f + 10.0f - 20.0f) / 1.5f);
}

TEST(FooterShow, AFooterWithoutAGaugeSitsFourPixelsHigher) {
    FooterWorld w;
    w.text_visible = 1;
    const auto actor = w.Add(1, 3);
    FooterWorld::Place(*actor, 0.25f, 0.0f, 0.5f);
    w.Run(w.port().set_footer(1, u"x"));
    FooterWorld::Frame(*actor->footer);
    // 342 - 4, where the gauge of the test above gives 342 + 10.
    EXPECT_FLOAT_EQ(actor->footer->transform->_42, 338.0f);
}

TEST(FooterShow, AnActorBehindTheCameraHasATransparentFooter) {
    FooterWorld w;
    w.text_visible = 1;
    const auto actor = w.Add(1, 3);
    FooterWorld::Place(*actor, 0.0f, 0.0f, 0.5f);
    w.Run(w.port().set_footer(1, u"x"));
    footer_t& footer = *actor->footer;
    FooterWorld::Frame(footer);
    EXPECT_GT(footer.alpha, 0.0);
    // Depths 0 and 1 count as outside too, so a footer is visible strictly between them.
    for (const float z : {-0.5f, 0.0f, 1.0f, 1.5f}) {
        FooterWorld::Place(*actor, 0.0f, 0.0f, z);
        // Set to opaque before each frame, so that a zero afterwards must have been written by
        // that frame and not left by the one before.
        footer.alpha = 1.0;
        FooterWorld::Frame(footer);
        EXPECT_EQ(footer.alpha, 0.0) << z;
    }
}

TEST(FooterShow, AFooterWhoseActorIsGoneHidesBothParts) {
    FooterWorld w;
    w.text_visible = 1;
    auto actor = w.Add(1, 6);
    FooterWorld::Place(*actor, 0.0f, 0.0f, 0.5f);
    w.Run(w.port().set_footer_gauge(1, u"x", 0, 10.0, 5.0));
    // Keeps the footer alive after its actor, which would otherwise take it along.
    const std::shared_ptr<footer_t> footer = actor->footer;
    FooterWorld::Frame(*footer);
    EXPECT_TRUE(GaugeShown(*footer));
    w.state().remove_actor(1);
    // The test's own pointer has to go as well as the state's, or the actor would live on and the
    // footer would still find it.
    actor.reset();
    FooterWorld::Frame(*footer);
    EXPECT_FALSE(GaugeShown(*footer));
    EXPECT_FALSE(TextShown(*footer));
}

TEST(FooterShow, TheFooterJoinsTheCoresDrawContainer) {
    FooterWorld w;
    const auto actor = w.Add(1, 3);
    // Counted after the actor was added, so that the difference is due to the footer alone.
    const std::uint32_t before = w.world.harness.core().draw_container().size();
    w.Run(w.port().set_footer(1, u"x"));
    // Exactly one more: the text inside the footer does not become an entry of its own in the
    // core's container.
    EXPECT_EQ(w.world.harness.core().draw_container().size(), before + 1);
}

}  // namespace footer_show_test
