// Alt+F4 on the demo's title under a window manager that takes the key for
// itself: the game sees Alt go down and up, and the manager's request to
// close the window, but no F4. The quit question opens and the arrow keys
// and Return reach it, not the main menu bar.

#include <gtest/gtest.h>

#include "demo_play_fixture.h"

namespace demo_alt_f4_test {

// Where the window manager's request falls among Alt's two events.
enum class CloseRequest { between, after };

std::ostream& operator<<(std::ostream& out, CloseRequest c) {
    return out << (c == CloseRequest::between ? "between Alt's press and release"
                                              : "after Alt's release");
}

class DemoAltF4 : public demo_testing::DemoPlayTest,
                  public ::testing::WithParamInterface<CloseRequest> {
protected:
    void SetUp() override {
        DemoPlayTest::SetUp();
        if (!IsSkipped())
            Shell.MainMenu = LoadMainMenu();  // the bar that Alt alone opens
    }
    // Alt+F4 as a window manager that takes it leaves it to the game.
    void AltF4TakenByTheWindowManager() {
        KeyDown("Left Alt", true);
        Loop(1);
        if (GetParam() == CloseRequest::between) {
            ASSERT_TRUE(platform::input::testing::push_close_request(window_));
        }
        KeyUp("Left Alt");
        if (GetParam() == CloseRequest::after) {
            ASSERT_TRUE(platform::input::testing::push_close_request(window_));
        }
        // The question open, the pointer's glide to its cursor come to rest
        // (the keys move the cursor from where the glide left it).
        LoopUntil([] { return QuestionBox() != nullptr && demo_testing::PointerRests(); },
                  demo_testing::kStateFrameLimit);
    }
    static menu2::Cell Cursor() {
        const std::shared_ptr<menu2::messagebox_t> box = QuestionBox();
        return box ? box->menu().GetCursorCell() : menu2::Cell{-1, -1};
    }
};

TEST_P(DemoAltF4, TheQuitQuestionTakesTheArrowKeysAndReturn) {
    ASSERT_NO_FATAL_FAILURE(ToTheTitle());
    ASSERT_NO_FATAL_FAILURE(AltF4TakenByTheWindowManager());
    ASSERT_NE(std::dynamic_pointer_cast<menu2::end_messagebox_t>(QuestionBox()), nullptr)
        << "the quit question";
    EXPECT_FALSE(WindowMenuTracking()) << "no menu bar holds the keys";
    const menu2::Cell no = Cursor();
    Press("Down");
    const menu2::Cell yes = Cursor();
    EXPECT_NE(yes, no) << "Down moved the question's cursor to Yes";
    Press("Down");
    EXPECT_EQ(Cursor(), no) << "and back to No";
    Press("Return");
    LoopUntil([] { return QuestionBox() == nullptr; }, demo_testing::kStateFrameLimit);
    EXPECT_EQ(QuestionBox(), nullptr) << "Return answered No";
    EXPECT_FALSE(Shell.WindowGone);
    EXPECT_TRUE(CProcess::IsTop("Title")) << "the title runs on";
    EXPECT_FALSE(WindowMenuTracking());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DemoAltF4,
                         ::testing::Values(CloseRequest::between, CloseRequest::after));

}  // namespace demo_alt_f4_test
