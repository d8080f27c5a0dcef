/*
 * Checks the step from a message string to queued draw events on a page. The tests call
 * ShowMessageText with the same page, slot and layers, then look at the event queue, the slot's
 * page counter, the clock and the automatic wait. State carries over from call to call, so a
 * second message continues the page unless the counter says that the page was left.
 */
#include <gtest/gtest.h>

#include <string>

#include "device/font_fixture.h"
#include "script/message/message_show.h"
#include "script/message/message_text.h"

namespace {

// Holds what one message window keeps between messages; the default options give text speed 8.
class MessageShowTest : public device_testing::FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        font_ = MakeFont(device_testing::MakeFontSpec(u"DejaVu Sans Mono", 27, 0));
        ASSERT_NE(font_, nullptr);
        slot_.font = font_;
        slot_.text_origin_x = 200;
        slot_.text_top_offset = 30;
        options_.rules.glued = u"!),.:;?]}";
        options_.rules.openers = u"([{'\"";
    }
    // Queued events and layers go before the font and the device fixture. The font may be null
    // here, because TearDown also runs when the assertion in SetUp has failed.
    void TearDown() override {
        page_.events.Clear();
        layers_.Release();
        if (font_)
            font_->Release();
        FontTest::TearDown();
    }
    D3DFont* font_ = nullptr;
    MessageSlotText slot_;
    MessageSlotLayers layers_;
    MessagePageState page_;
    MessageShowOptions options_;
};

TEST_F(MessageShowTest, AtTextSpeedEightTheTenthGlyphIsDueAt0135) {
    ASSERT_TRUE(ShowMessageText(page_, slot_, layers_, u"Hello there", nullptr, options_));
    const auto& events = page_.events.Events();
    ASSERT_EQ(events.size(), 11u);
    EXPECT_NEAR(events[9].due, 0.135, 1e-12);
    EXPECT_EQ(events[9].text, u"r");
    // L = 27: the text starts one L left of the origin, L/2 below the top.
    EXPECT_EQ(events[0].x, 200 - 27);
    EXPECT_EQ(events[0].y, 13 + 30);
    EXPECT_LT(events[0].x, events[1].x);
    EXPECT_EQ(slot_.page_counter, 1);
    // Density 50, unit 60 and 11 glyphs give 50 x 60 x 11 / 100 = 330 on top of the base of 1000.
    EXPECT_EQ(page_.auto_wait, 1000u + 50u * 60u * 11u / 100u);
    EXPECT_FALSE(page_.events.AllMessageEventsDone());
    EXPECT_TRUE(page_.anchor_set);
}

TEST_F(MessageShowTest, TheNextMessageGoesOnTheNextLineAndKeepsTheClock) {
    ASSERT_TRUE(ShowMessageText(page_, slot_, layers_, u"AB", nullptr, options_));
    ASSERT_TRUE(ShowMessageText(page_, slot_, layers_, u"C", nullptr, options_));
    const auto& events = page_.events.Events();
    ASSERT_EQ(events.size(), 3u);
    // The two glyphs of the first message take up 2 x 0.015, so the third goes on from 0.03
    // instead of starting again at 0.
    EXPECT_NEAR(events[2].due, 0.03, 1e-12);
    EXPECT_GT(events[2].y, events[0].y);
    EXPECT_EQ(events[2].x, events[0].x);
    EXPECT_EQ(slot_.page_counter, 2);
}

// Text without a delay bypasses the queue, so no events are left, yet the message still counts on
// the page.
TEST_F(MessageShowTest, SkippingShowsTheWholeMessageAtOnce) {
    options_.skip_or_wheel = true;
    ASSERT_TRUE(ShowMessageText(page_, slot_, layers_, u"Slow text", nullptr, options_));
    EXPECT_TRUE(page_.events.Events().empty());
    EXPECT_TRUE(page_.events.AllMessageEventsDone());
    EXPECT_EQ(slot_.page_counter, 1);
    // So do text speed 12 and a draw time of 0.
    options_.skip_or_wheel = false;
    options_.text_speed = 12;
    ASSERT_TRUE(ShowMessageText(page_, slot_, layers_, u"Fast", nullptr, options_));
    EXPECT_TRUE(page_.events.Events().empty());
    // Speed 0 has the longest delay in the table, so the empty queue shows that a draw time of 0
    // overrides the speed.
    options_.text_speed = 0;
    page_.draw_time = 0.0;
    ASSERT_TRUE(ShowMessageText(page_, slot_, layers_, u"Fast", nullptr, options_));
    EXPECT_TRUE(page_.events.Events().empty());
}

// A negative counter marks the page as new. Showing then drops the three old events, sets the
// clock from 4.0 back to 0 and starts the automatic wait again: 1000 + 50 x 60 x 1 / 100 = 1030.
TEST_F(MessageShowTest, ANewPageRestartsTheClock) {
    ASSERT_TRUE(ShowMessageText(page_, slot_, layers_, u"ABC", nullptr, options_));
    page_.clock = 4.0;
    slot_.page_counter = -1;  // the page was left
    ASSERT_TRUE(ShowMessageText(page_, slot_, layers_, u"D", nullptr, options_));
    ASSERT_EQ(page_.events.Events().size(), 1u);
    EXPECT_EQ(page_.events.Events()[0].due, 0.0);
    EXPECT_EQ(page_.clock, 0.0);
    EXPECT_EQ(page_.auto_wait, 1000u + 30u);
}

// Both conditions are needed: a read message keeps the slot's colour until the option for the
// already-read colour is on as well.
TEST_F(MessageShowTest, ReadMessagesTakeTheAlreadyReadColour) {
    slot_.colour = 0xFFFFFFFFu;
    options_.message_read = true;
    ASSERT_TRUE(ShowMessageText(page_, slot_, layers_, u"A", nullptr, options_));
    EXPECT_EQ(page_.events.Events()[0].colour, 0xFFFFFFFFu);
    options_.already_colour = true;
    ASSERT_TRUE(ShowMessageText(page_, slot_, layers_, u"B", nullptr, options_));
    EXPECT_EQ(page_.events.Events()[1].colour, 0xFF00C0FFu);
}

TEST_F(MessageShowTest, ADrawPointStartsAtTheRubyAllowance) {
    page_.has_draw_point = true;
    ASSERT_TRUE(ShowMessageText(page_, slot_, layers_, u"A", nullptr, options_));
    const std::int32_t r = RubyHeightFor(27);
    const std::int32_t g = RubyMarginFor(r);
    // With R = 12 and g = 14 the text starts at (2, 14), and the slot's origin of 200 and its top
    // offset play no part.
    EXPECT_EQ(page_.events.Events()[0].x, g - r);
    EXPECT_EQ(page_.events.Events()[0].y, g);
}

// Empty text succeeds without touching the page counter, which stays at its starting value of -1.
// A column count of 0 becomes 28, and a slot without a font makes showing fail.
TEST_F(MessageShowTest, EmptyTextIsDoneAtOnceAndColumnsFallBackTo28) {
    EXPECT_TRUE(ShowMessageText(page_, slot_, layers_, u"", nullptr, options_));
    EXPECT_EQ(slot_.page_counter, -1);
    SetTextColumn(page_, 0);
    EXPECT_EQ(page_.columns, 28);
    SetTextColumn(page_, 12);
    EXPECT_EQ(page_.columns, 12);
    slot_.font = nullptr;
    EXPECT_FALSE(ShowMessageText(page_, slot_, layers_, u"A", nullptr, options_));
}

}  // namespace
