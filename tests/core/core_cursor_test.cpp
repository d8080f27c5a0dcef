// The mouse cursor arbiter: the anchor that hides the cursor until the mouse
// moves away, the shape requests, the paused mode's arrow, the stack of
// cores and the cursor position.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/cursor_arbiter.h"
#include "core_fixture.h"
#include "platform/input_events.h"

namespace {

using tavrin::core::cursor_arbiter_t;

class CursorArbiter : public core_testing::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        ShellHooks().frame.select_cursor.Set(
            [this](std::int32_t shape) { sink_.push_back(shape); });
    }

    cursor_arbiter_t& Arbiter() { return tavrin::core::globals().cursor_arbiter; }

    // The pointer at (x, y) of the client area, as a mouse event puts it.
    void MoveTo(int x, int y) {
        ASSERT_TRUE(platform::input::testing::push_mouse_motion(nullptr, x, y, 0, 0));
        platform::input::pump_messages([](const platform::input::message&) {});
    }

    void Update(bool advancing, bool on_top = true) {
        tavrin::inputter::state_t state;
        state.on_top = on_top;
        state.running = true;
        state.advancing = advancing;
        Arbiter().update(state);
    }

    // The shapes passed since the last call.
    std::vector<std::int32_t> Passed() { return std::exchange(sink_, {}); }

    std::vector<std::int32_t> sink_;
};

TEST_F(CursorArbiter, TheCursorShowsOnceTheMouseMovesFourPixelsFromTheAnchor) {
    MoveTo(100, 100);
    auto core = MakeCore();  // anchors at (100.5, 100.5)
    ASSERT_TRUE(Arbiter().anchored());
    Update(true);
    EXPECT_EQ(Passed(), (std::vector<std::int32_t>{4, 0}));
    EXPECT_FALSE(Arbiter().shown());
    MoveTo(102, 102);  // squared distance 8
    Update(true);
    EXPECT_EQ(Passed(), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(Arbiter().shape(), 0);
    MoveTo(103, 103);  // squared distance 18
    Update(true);
    EXPECT_EQ(Passed(), (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(Arbiter().shown());
    EXPECT_FALSE(Arbiter().anchored());
    // The next step drops the requests object and keeps the arrow.
    Update(true);
    EXPECT_EQ(Passed(), (std::vector<std::int32_t>{1}));
    EXPECT_FALSE(Arbiter().has_requests());
    // A refresh hides it again where it is.
    Arbiter().refresh();
    Update(true);
    EXPECT_EQ(Passed(), (std::vector<std::int32_t>{4, 0}));
}

TEST_F(CursorArbiter, OutsideTheGameRectangleTheCursorStaysHidden) {
    GameViewRect = RECT{0, 40, 1280, 760};
    MoveTo(100, 100);
    auto core = MakeCore();
    MoveTo(100, 20);  // far away, but above the game rectangle
    Update(true);
    EXPECT_EQ(Passed(), (std::vector<std::int32_t>{4, 0}));
    EXPECT_TRUE(Arbiter().anchored());
    MoveTo(100, 60);
    Update(true);
    EXPECT_EQ(Passed(), (std::vector<std::int32_t>{1}));
}

TEST_F(CursorArbiter, TheNewestLiveRequestDecidesAndTheOlderOneComesBack) {
    MoveTo(100, 100);
    auto core = MakeCore();
    std::shared_ptr<std::int32_t> hand = Arbiter().request_shape(2);
    EXPECT_TRUE(Arbiter().shown());
    std::shared_ptr<std::int32_t> other = Arbiter().request_shape(3);
    Update(true);
    EXPECT_EQ(Passed(), (std::vector<std::int32_t>{3}));
    other.reset();
    Update(true);
    EXPECT_EQ(Passed(), (std::vector<std::int32_t>{2}));
    // The anchor follows the cursor while a request decides.
    MoveTo(300, 300);
    Update(true);
    EXPECT_EQ(Passed(), (std::vector<std::int32_t>{2}));
    // All released: the cursor hides where the anchor followed it to.
    hand.reset();
    Update(true);
    EXPECT_EQ(Passed(), (std::vector<std::int32_t>{4, 0}));
    MoveTo(310, 300);
    Update(true);
    EXPECT_EQ(Passed(), (std::vector<std::int32_t>{1}));
}

TEST_F(CursorArbiter, AShapeZeroRequestHidesEvenAfterTheMouseMoves) {
    MoveTo(100, 100);
    auto core = MakeCore();
    MoveTo(200, 200);
    Update(true);
    ASSERT_EQ(Passed(), (std::vector<std::int32_t>{1}));
    std::shared_ptr<std::int32_t> none = Arbiter().request_shape(0);
    EXPECT_FALSE(Arbiter().shown());
    MoveTo(400, 200);
    Update(true);
    EXPECT_EQ(Passed(), (std::vector<std::int32_t>{4, 0}));
    MoveTo(600, 200);
    Update(true);
    EXPECT_EQ(Passed(), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(Arbiter().shape(), 0);
}

TEST_F(CursorArbiter, APausedModeShowsTheArrowAndPlayHidesItWhereItPaused) {
    MoveTo(100, 100);
    auto core = MakeCore();
    Update(true);
    ASSERT_EQ(Passed(), (std::vector<std::int32_t>{4, 0}));
    MoveTo(500, 300);
    Update(false);
    EXPECT_EQ(Passed(), (std::vector<std::int32_t>{1}));
    EXPECT_FALSE(Arbiter().shown());
    Update(false);
    EXPECT_TRUE(Passed().empty());  // already the arrow
    // Play again: hidden at the last paused position until the mouse moves.
    Update(true);
    EXPECT_EQ(Passed(), (std::vector<std::int32_t>{4, 0}));
    // Not on top: nothing at all.
    MoveTo(900, 300);
    Update(true, false);
    Update(false, false);
    EXPECT_TRUE(Passed().empty());
}

TEST_F(CursorArbiter, EveryCoreSubStepUpdatesTheArbiter) {
    ActivateMainWindow();
    MoveTo(100, 100);
    core_testing::stand_in_t body("Camp");
    auto core = MakeCore();
    core->step(&body, false, 0.1);  // no time: not advancing, the arrow
    core->step(&body, false, 0.1);
    EXPECT_FALSE(Passed().empty());
    EXPECT_EQ(Arbiter().shape(), 0);
}

// --- The stack and the position ---------------------------------------------------------

TEST_F(CursorArbiter, WithoutACoreThePositionIsTheClientPointer) {
    GameViewRect = RECT{80, 0, 1360, 720};
    MoveTo(79, 10);
    tavrin::core::cursor_position_t at = Arbiter().position();
    EXPECT_EQ(at.x, 79.5f);
    EXPECT_EQ(at.y, 10.5f);
    EXPECT_FALSE(at.inside);
    MoveTo(80, 719);
    at = Arbiter().position();
    EXPECT_TRUE(at.inside);
    MoveTo(1360, 100);
    EXPECT_FALSE(Arbiter().position().inside);
}

TEST_F(CursorArbiter, TheTopLiveCoreSuppliesThePosition) {
    auto first = MakeCore();
    auto second = MakeCore();
    EXPECT_EQ(Arbiter().core_count(), 2u);
    // No mouse event yet: the cores' cursors keep what they hold.
    first->input_info().cursor.x = 1.5f;
    second->input_info().cursor.x = 2.5f;
    second->input_info().cursor.inside = true;
    EXPECT_EQ(Arbiter().position().x, 2.5f);
    EXPECT_TRUE(Arbiter().position().inside);
    EXPECT_TRUE(Arbiter().move_to_top(*first));
    EXPECT_EQ(Arbiter().position().x, 1.5f);
    // A core that is not in the stack is not moved.
    cores_.clear();
    second.reset();
    EXPECT_TRUE(Arbiter().move_to_top(*first));
    EXPECT_EQ(Arbiter().core_count(), 1u);  // the expired one went
    first.reset();
    MoveTo(5, 6);
    EXPECT_EQ(Arbiter().position().x, 5.5f);
    EXPECT_EQ(Arbiter().core_count(), 0u);
}

TEST_F(CursorArbiter, ResumeMovesTheCoreToTheTopAndRefreshes) {
    auto first = MakeCore();
    auto second = MakeCore();
    first->input_info().cursor.x = 1.5f;
    second->input_info().cursor.x = 2.5f;
    first->resume();
    EXPECT_EQ(Arbiter().position().x, 1.5f);
    EXPECT_TRUE(Arbiter().anchored());
    EXPECT_EQ(Arbiter().core_count(), 2u);
}

}  // namespace
