// SKIP and AUTO on the demo, played through the window-system events on a
// fresh profile (its read records start empty): SKIP runs over the pages read
// before and stops at the first page never shown ("MsgSkipUnseen" 0, the
// default) or runs on to the choice (1); a held Control skips whatever was
// read; the bar shows SKIP and AUTO lit exactly while their modes run.

#include <gtest/gtest.h>

#include "demo_play_fixture.h"

namespace demo_skip_test {

class DemoSkip : public demo_testing::DemoPlayTest {
protected:
    // The centre of the bar's button `button`, the bar faded in under the
    // pointer.
    POINT BarButton(int button) {
        RECT r{};
        EXPECT_TRUE(GetButtonRect(button, false, &r));
        const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        PointTo(at);
        LoopUntil([] { return demo_testing::BarShown(); }, demo_testing::kStateFrameLimit);
        return at;
    }
    static bool Lit(int button) { return GetButtonBar().states[button] == kButtonLatched; }
    static WindowBarState& Modes() { return Scenario().Modes(); }
    static bool ChoiceOpen() { return demo_testing::ChoiceOpen(); }
    // Frames until the skip has ended (at the page it stopped on or at the
    // choice).
    void UntilTheSkipEnds() {
        LoopUntil([] { return !Modes().skip_latch && (demo_testing::PageWaits() || ChoiceOpen()); },
                  demo_testing::kStateFrameLimit);
    }

    // A first game reads the first two pages, then the title and a new game:
    // the first page again, read before.
    void ReadTwoPagesAndStartAgain() {
        ASSERT_NO_FATAL_FAILURE(ToTheTitle());
        ASSERT_NO_FATAL_FAILURE(StartTheStory());
        Press("Return");
        UntilThePageWaits(2);
        ASSERT_EQ(GetBacklog().Count(), 2u) << "the second page";
        ASSERT_NO_FATAL_FAILURE(BackToTheTitleFromTheSystemMenu());
        ASSERT_NO_FATAL_FAILURE(StartTheStory());
    }
};

TEST_F(DemoSkip, SkipStopsAtTheFirstPageNotReadBefore) {
    Settings.MsgSkipUnseen = 0;
    ASSERT_NO_FATAL_FAILURE(ReadTwoPagesAndStartAgain());
    Click(BarButton(kButtonSkip));
    UntilTheSkipEnds();
    EXPECT_EQ(GetBacklog().Count(), 3u) << "over the second page to the third, never shown";
    EXPECT_FALSE(ChoiceOpen()) << "the skip stopped there";
    EXPECT_FALSE(Modes().skip_latch);
    EXPECT_TRUE(Modes().page_wait) << "the third page waits for the reader";
    EXPECT_FALSE(Lit(kButtonSkip)) << "SKIP no longer lit";

    // On an unread page SKIP does not start at all.
    Click(BarButton(kButtonSkip));
    Loop(20);
    EXPECT_FALSE(Modes().skip_latch);
    EXPECT_EQ(GetBacklog().Count(), 3u);
    EXPECT_FALSE(Lit(kButtonSkip));
}

TEST_F(DemoSkip, SkipRunsOverUnreadPagesWithMsgSkipUnseenSet) {
    Settings.MsgSkipUnseen = 1;
    ASSERT_NO_FATAL_FAILURE(ReadTwoPagesAndStartAgain());
    Click(BarButton(kButtonSkip));
    UntilTheSkipEnds();
    EXPECT_TRUE(ChoiceOpen()) << "on to the choice";
    EXPECT_EQ(GetBacklog().Count(), 3u);
    EXPECT_FALSE(Modes().skip_latch) << "the choice ends the skip";
    EXPECT_FALSE(Lit(kButtonSkip));
}

// The held Control key skips whatever the read records say.
TEST_F(DemoSkip, AHeldControlSkipsPagesNeverReadToo) {
    Settings.MsgSkipUnseen = 0;
    ASSERT_NO_FATAL_FAILURE(ToTheTitle());
    ASSERT_NO_FATAL_FAILURE(StartTheStory());
    KeyDown("Left Ctrl");
    LoopUntil([] { return Lit(kButtonSkip); }, demo_testing::kStateFrameLimit);
    EXPECT_TRUE(Lit(kButtonSkip)) << "SKIP lit while the Control key skips";
    LoopUntil([] { return ChoiceOpen(); }, demo_testing::kStateFrameLimit);
    EXPECT_TRUE(ChoiceOpen()) << "skipped to the choice";
    KeyUp("Left Ctrl");
    LoopUntil([] { return !Lit(kButtonSkip); }, demo_testing::kStateFrameLimit);
    EXPECT_FALSE(Lit(kButtonSkip)) << "and dark again once it is let go";
}

// AUTO is lit while auto mode runs: a right click ends it, and a new game
// after the title starts with it dark.
TEST_F(DemoSkip, AutoIsLitWhileAutoModeRunsAndDarkAfterItAndAtANewGame) {
    ASSERT_NO_FATAL_FAILURE(ToTheTitle());
    ASSERT_NO_FATAL_FAILURE(StartTheStory());
    const POINT at = BarButton(kButtonAuto);
    Click(at);
    LoopUntil([] { return Modes().auto_mode; }, demo_testing::kStateFrameLimit);
    ASSERT_TRUE(Modes().auto_mode);
    EXPECT_TRUE(Lit(kButtonAuto));
    // The pointer stays on the button: only the mode decides.
    ASSERT_TRUE(platform::input::testing::push_mouse_button(window_, 3, true, at.x, at.y));
    Loop(2);
    ASSERT_TRUE(platform::input::testing::push_mouse_button(window_, 3, false, at.x, at.y));
    LoopUntil([] { return !Modes().auto_mode; }, demo_testing::kStateFrameLimit);
    ASSERT_FALSE(Modes().auto_mode) << "a right click ends auto mode";
    EXPECT_FALSE(Lit(kButtonAuto));

    Click(BarButton(kButtonAuto));
    LoopUntil([] { return Modes().auto_mode; }, demo_testing::kStateFrameLimit);
    ASSERT_TRUE(Modes().auto_mode);
    ASSERT_TRUE(Lit(kButtonAuto));
    ASSERT_NO_FATAL_FAILURE(BackToTheTitleFromTheSystemMenu());
    EXPECT_FALSE(Lit(kButtonAuto)) << "the title's return ended it";
    ASSERT_NO_FATAL_FAILURE(StartTheStory());
    EXPECT_FALSE(Modes().auto_mode);
    EXPECT_FALSE(Lit(kButtonAuto)) << "the new game's bar starts dark";
    EXPECT_FALSE(Lit(kButtonSkip));
}

// The rows [top, bottom) of `image`.
gfx::Image Rows(const gfx::Image& image, std::uint32_t top, std::uint32_t bottom) {
    gfx::Image out;
    out.width = image.width;
    out.height = bottom - top;
    out.pixels.assign(image.pixels.begin() + static_cast<std::ptrdiff_t>(top * image.width),
                      image.pixels.begin() + static_cast<std::ptrdiff_t>(bottom * image.width));
    return out;
}

// The upper message window is never shown in the demo: no frame of it
// appears while SKIP runs to the choice, nor while the reader hides the
// window with its fade. At the choice the window is there at once, its face
// in place from the first frame (no fade-in, no face sliding in).
TEST_F(DemoSkip, NoUpperWindowShowsWhileSkippingAndTheChoicesWindowIsThereAtOnce) {
    Settings.MsgSkipUnseen = 1;
    ASSERT_NO_FATAL_FAILURE(ToTheTitle());
    ASSERT_NO_FATAL_FAILURE(StartTheStory());
    const POINT at = BarButton(kButtonSkip);
    UntilTheScreenIsStill();  // the background has faded in
    // The top of the screen (where the upper window would lie, above the lamp) as it is.
    const gfx::Image top = Rows(Screen(), 0, 110);
    Button(true);
    Loop(2);
    Button(false);
    std::vector<gfx::Image> frames;
    for (int i = 0; i < 30 && frames.size() < 12; ++i) {
        Loop(1);
        if (ChoiceOpen() || !frames.empty())
            frames.push_back(Screen());
        EXPECT_LT(demo_testing::DifferingShare(Rows(Screen(), 0, 110), top, 24), 0.002)
            << "frame " << i << ": something drawn at the top";
    }
    ASSERT_TRUE(ChoiceOpen());
    ASSERT_GE(frames.size(), 12u);
    // The bottom of the screen (the window, its face) from the first frame
    // of the choice on, as it stays.
    const gfx::Image settled = Rows(frames.back(), 520, 720);
    EXPECT_LT(demo_testing::DifferingShare(Rows(frames.front(), 520, 720), settled, 24), 0.002)
        << "the window was there at once";

    // A page after the choice, hidden by a right click: the lower window
    // fades out, and nothing shows at the top meanwhile.
    Press("Return");
    UntilThePageWaits();
    ASSERT_FALSE(ChoiceOpen());
    const gfx::Image top_again = Rows(Screen(), 0, 110);
    ASSERT_TRUE(platform::input::testing::push_mouse_button(window_, 3, true, at.x, at.y));
    Loop(1);
    ASSERT_TRUE(platform::input::testing::push_mouse_button(window_, 3, false, at.x, at.y));
    for (int i = 0; i < 14; ++i) {
        Loop(1);
        EXPECT_LT(demo_testing::DifferingShare(Rows(Screen(), 0, 110), top_again, 24), 0.002)
            << "frame " << i << " of the hiding fade: something drawn at the top";
    }
}

}  // namespace demo_skip_test
