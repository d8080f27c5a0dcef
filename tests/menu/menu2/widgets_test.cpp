/*
 * Checks the widget container: its order from front to back, its groups, its focus, and the walk
 * that calls widgets while the list may change. Making, raising or regrouping a widget changes the
 * container, and the tests call Refresh before reading the order. A widget lives as long as the
 * fixture's list or a local pointer owns it, so tests that need it gone drop both. The last tests
 * run whole frames or updates to follow the pointer warp, the advancables and the input reset of
 * an empty container.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/menu_fixture.h"

namespace {

using menu_testing::MenuTest;
using menu_testing::TestWidget;
using namespace menu2;

using WidgetContainer = MenuTest;

// Names from front to back. The cast holds because the entries in these tests are all made as
// TestWidget by the fixture.
std::vector<std::string> Order(CWidgets& widgets) {
    std::vector<std::string> names;
    for (const auto& e : widgets.entries)
        names.push_back(static_cast<TestWidget*>(e.item)->name);
    return names;
}

TEST_F(WidgetContainer, NewWidgetsGoToTheFrontAndTakeTheFocus) {
    auto a = Make("a");
    auto b = Make("b");
    Widgets().Refresh();
    EXPECT_EQ(Order(Widgets()), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(Widgets().focus, b.get());
    EXPECT_TRUE(b->IsFront());
    EXPECT_FALSE(a->IsFront());
    EXPECT_TRUE(b->IsTopOfGroup());
    EXPECT_FALSE(a->IsTopOfGroup());
    // The new focus starts the countdown for the pointer warp, which later frames bring down to 0.
    EXPECT_EQ(Widgets().warpCountdown, 2);
    EXPECT_EQ(a->serial, 1u);
    EXPECT_EQ(b->serial, 2u);
    EXPECT_EQ(a->dirtyFlags, 0xFFFFFFFFu);
}

TEST_F(WidgetContainer, SerialsStartAgainAtOneWhenNoWidgetIsLeft) {
    auto a = Make("a");
    auto b = Make("b");
    // Both owners of each widget have to let go. If one were left, c would get serial 3 and not 1.
    widgets_.clear();
    a.reset();
    b.reset();
    auto c = Make("c");
    EXPECT_EQ(c->serial, 1u);
}

// Adding one to 0xFFFFFFFF wraps to 0, and both the change counter and the serials step over that
// value to 1.
TEST_F(WidgetContainer, ChangeCounterSkipsZero) {
    Widgets().changeCounter = 0xFFFFFFFFu;
    Widgets().NoteChange();
    EXPECT_EQ(Widgets().changeCounter, 1u);
    EXPECT_EQ(NextSerial(0xFFFFFFFFu), 1u);
}

TEST_F(WidgetContainer, AWidgetMadeUnderAModalWindowJoinsItsGroupInFront) {
    auto base = Make("base");
    auto modal = Make("modal");
    Widgets().NewTopGroup(modal.get());
    Widgets().Refresh();
    EXPECT_GT(modal->group, base->group);
    // Nothing assigns a group to child: a new widget takes the group that is in front at that
    // moment, so it can be used while modal blocks base.
    auto child = Make("child");
    Widgets().Refresh();
    EXPECT_EQ(child->group, modal->group);
    EXPECT_EQ(Order(Widgets()), (std::vector<std::string>{"child", "modal", "base"}));
    EXPECT_TRUE(child->IsInActiveGroup());
    EXPECT_TRUE(modal->IsInActiveGroup());
    EXPECT_FALSE(base->IsInActiveGroup());
}

TEST_F(WidgetContainer, SortIsStableAndHighestGroupFirst) {
    auto a = Make("a");
    auto b = Make("b");
    auto c = Make("c");
    Widgets().Refresh();
    // c b a; raise a's group (all three share it) then give b a new top.
    Widgets().NewTopGroup(b.get());
    const std::uint32_t before = Widgets().changeCounter;
    Widgets().Sort();
    // The order was c, b, a. Only b moves, and c stays ahead of a within their shared group.
    EXPECT_EQ(Order(Widgets()), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_NE(Widgets().changeCounter, before);
    const std::uint32_t sorted = Widgets().changeCounter;
    // Marked by hand so that the second sort has a reason to look again. It finds the order right
    // and must leave the counter alone, as a change there would cancel a waiting balloon.
    Widgets().dirty = true;
    Widgets().Sort();  // in order already: no change
    EXPECT_EQ(Widgets().changeCounter, sorted);
}

TEST_F(WidgetContainer, BringToFrontRefusesADisabledWidget) {
    auto a = Make("a");
    auto b = Make("b");
    a->enabled = false;
    EXPECT_FALSE(a->BringToFront());
    EXPECT_FALSE(Widgets().BringToFront(a.get()));
    a->enabled = true;
    EXPECT_TRUE(a->BringToFront());
    Widgets().Refresh();
    EXPECT_EQ(Order(Widgets()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Widgets().focus, a.get());
}

TEST_F(WidgetContainer, EnablingAWidgetActivatesTheFrontmostEnabledOne) {
    auto a = Make("a");
    auto b = Make("b");
    // Set through the field, so disabling b does not itself bring another widget forward.
    b->enabled = false;
    a->SetEnabled(false);
    // Although b is still in front, it is disabled. The frontmost enabled widget is a, and
    // enabling it moves it ahead of b.
    a->SetEnabled(true);
    Widgets().Refresh();
    EXPECT_EQ(Order(Widgets()), (std::vector<std::string>{"a", "b"}));
}

TEST_F(WidgetContainer, RaiseGroupMovesTheWholeGroupUpAndTheWidgetToTheFront) {
    auto a = Make("a");
    auto b = Make("b");
    Widgets().NewTopGroup(b.get());
    auto c = Make("c");  // joins b's group
    Widgets().Refresh();
    // The group of b and c is on top at this point, so a's group must be lifted above it; moving a
    // within its own group would not be enough.
    Widgets().RaiseGroup(a.get());
    Widgets().Refresh();
    EXPECT_EQ(Order(Widgets()).front(), "a");
    EXPECT_GT(a->group, c->group);
    EXPECT_TRUE(a->IsInActiveGroup());
    EXPECT_FALSE(c->IsInActiveGroup());
}

// The steps follow the serials, not the order on screen. These are m1 = 1, m2 = 2, plain = 3, m3 =
// 4, m4 = 5 and other = 6. Other stays at index 0 in its higher group throughout, so the menu just
// brought forward is read at index 1.
TEST_F(WidgetContainer, FocusNextMenuWrapsAndSkipsDisabledMenusAndOtherGroups) {
    auto m1 = Make("m1", kGridMenuKind);
    auto m2 = Make("m2", kGridMenuKind);
    auto plain = Make("plain");  // not a grid menu
    auto m3 = Make("m3", kGridMenuKind);
    auto m4 = Make("m4", kGridMenuKind);
    m2->enabled = false;
    auto other = Make("other", kGridMenuKind);
    Widgets().NewTopGroup(other.get());
    Widgets().Refresh();
    Widgets().BringToFront(m4.get());  // other's group is higher: m4 stays behind it
    Widgets().Refresh();

    // From m4 (highest serial of its group) on: wraps to m1.
    Widgets().FocusNextMenu(m4.get());
    Widgets().Refresh();
    EXPECT_EQ(Order(Widgets())[1], "m1");
    // From serial 1 the search passes 2, which is disabled, and 3, which is no grid menu, and
    // stops at m3 with serial 4.
    Widgets().FocusNextMenu(m1.get());  // m2 disabled, plain not a menu
    Widgets().Refresh();
    EXPECT_EQ(Order(Widgets())[1], "m3");
    Widgets().FocusPrevMenu(m3.get());
    Widgets().Refresh();
    EXPECT_EQ(Order(Widgets())[1], "m1");
    // Going back from serial 1 wraps to 5. Serial 6 is larger but belongs to another group.
    Widgets().FocusPrevMenu(m1.get());  // wraps to the largest serial
    Widgets().Refresh();
    EXPECT_EQ(Order(Widgets())[1], "m4");
    EXPECT_EQ(Order(Widgets())[0], "other");
}

TEST_F(WidgetContainer, FocusNextMenuWithNoCandidateDoesNothing) {
    auto only = Make("only", kGridMenuKind);
    const std::uint32_t before = Widgets().changeCounter;
    Widgets().FocusNextMenu(nullptr);
    EXPECT_EQ(Widgets().changeCounter, before);
}

TEST_F(WidgetContainer, AWidgetDestroyedByItsOwnHandlerIsNotCalledAgainInTheWalk) {
    auto a = Make("a");
    auto b = Make("b");
    auto c = Make("c");
    Frame();  // drawn once, so they get input
    journal_.clear();
    // A weak pointer can watch b without keeping it alive.
    std::weak_ptr<TestWidget> weak_b = b;
    b->onInput = [this](const EventRecord&, std::uint32_t) {
        // b lets go of itself, and a new widget appears.
        widgets_.erase(widgets_.begin() + 1);
        Make("d");
        return 0u;
    };
    // Leaves the fixture's list as the last owner outside the walk, so the erase in the handler
    // really lets b go.
    b.reset();
    pointer_x_ = 99;  // one pointer event
    Frame();
    EXPECT_TRUE(weak_b.expired());
    // c and b and a each saw the event once; d was not drawn last frame.
    int seen_a = 0, seen_b = 0, seen_c = 0;
    // Counting to exactly one shows both that the change of the list does not cut the walk short
    // and that no widget is called twice.
    for (const std::string& line : journal_) {
        seen_a += line == "a input";
        seen_b += line == "b input";
        seen_c += line == "c input";
    }
    EXPECT_EQ(seen_a, 1);
    EXPECT_EQ(seen_b, 1);
    EXPECT_EQ(seen_c, 1);
}

// The walk starts at b. Making c changes the list, so it starts again from the front: c is new and
// gets visited, b is already stamped and is skipped, and a comes last. Returning false lets the
// walk go on.
TEST_F(WidgetContainer, WalkRestartsSkipStampedEntries) {
    auto a = Make("a");
    auto b = Make("b");
    std::vector<std::string> visited;
    bool added = false;
    Widgets().Walk(true, [&](CWidget* w) {
        visited.push_back(static_cast<TestWidget*>(w)->name);
        if (!added) {
            added = true;
            Make("c");
        }
        return false;
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(WidgetContainer, TheWarpComesInTheFirstFrameAfterTheFirstDraw) {
    auto a = Make("a");
    a->warpResult = true;
    // A frame updates before it draws, so the warp finds a widget that has not been drawn yet and
    // has to wait for the second frame.
    Frame();  // not drawn before this frame's update
    EXPECT_TRUE(a->warps.empty());
    Frame();
    ASSERT_EQ(a->warps.size(), 1u);
    EXPECT_FALSE(a->warps[0].first);
    EXPECT_EQ(Widgets().warpCountdown, 0);
    EXPECT_EQ(a->warpRequest, 0);
    Frame();
    EXPECT_EQ(a->warps.size(), 1u);
}

// The first frame only draws the widget. The second and third each try the warp, then the request
// drops to 0 and the fourth frame makes no further attempt.
TEST_F(WidgetContainer, TheWarpGivesUpTwoDrawnFramesLater) {
    auto a = Make("a");
    a->warpRequest = 2;
    a->warpForce = true;
    Frame();
    Frame();
    Frame();
    ASSERT_EQ(a->warps.size(), 2u);
    EXPECT_TRUE(a->warps[0].first);
    EXPECT_TRUE(a->warps[0].second);
    EXPECT_EQ(a->warpRequest, 0);
    Frame();
    EXPECT_EQ(a->warps.size(), 2u);
}

class Counter : public CAdvancable {
public:
    void Advance(double dt) override { total += dt; }
    double total = 0.0;
};

TEST_F(WidgetContainer, AdvancablesRegisterThemselvesAndAdvanceEachFrame) {
    Counter counter;
    // Refused because constructing the counter already registered it. A second entry would advance
    // it twice per update and give 1.5 below, not 0.75.
    EXPECT_FALSE(CAdvancables::GetInstance().Add(&counter));
    EXPECT_FALSE(CAdvancables::GetInstance().Add(nullptr));
    Widgets().Update(0.25);
    Widgets().Update(0.5);
    EXPECT_DOUBLE_EQ(counter.total, 0.75);
}

TEST_F(WidgetContainer, AnEmptyContainerResetsTheInputEachFrame) {
    auto a = Make("a");
    Frame();
    EXPECT_TRUE(Widgets().resetPending);
    widgets_.clear();
    a.reset();
    Frame();
    // The frame with no widgets carries out the pending reset and asks for a forced pointer event,
    // so the next widget learns the pointer's position even if it does not move.
    EXPECT_FALSE(Widgets().resetPending);
    EXPECT_TRUE(Widgets().forcePointerEvent);
}

}  // namespace
