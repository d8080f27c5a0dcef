// Item records and the list accessors of the grid menu: the empty and the
// colourless constructors, the stamp, the current list and its count, the
// cursor cell, the view size, the focus holder and shared creation.

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "menu/menu2/control_appearances.h"
#include "menu/menu2/grid_menu.h"

namespace {

using menu_testing::GridTest;
using namespace menu2;

TEST(GridRecord, ConstructorsWithoutColourKeepWhiteAndMoveTheirSources) {
    const CMenu2Item empty;
    EXPECT_TRUE(empty.text.empty());
    EXPECT_TRUE(empty.description.empty());
    EXPECT_EQ(empty.focusedColor, 0xFFFFFFFFu);
    EXPECT_EQ(empty.unfocusedColor, 0xFFFFFFFFu);
    EXPECT_EQ(empty.inactiveColor, 0xFF7F7F7Fu);
    EXPECT_EQ(empty.stamp, 0u);
    EXPECT_EQ(empty.itemFlags, 0u);
    EXPECT_TRUE(empty.userData.empty());
    EXPECT_EQ(empty.revision, 1u);
    EXPECT_EQ(empty.labelCache, nullptr);

    std::u16string text = u"Equip";
    any::CAny data(std::u16string(u"slot"));
    // This constructor takes no colour, so the item must come out white with the dimmed white
    // 0xFF7F7F7F for the inactive state, just like the empty one. Text and data are still moved,
    // not copied.
    CMenu2Item item(0x2, std::move(text), std::move(data));
    EXPECT_EQ(item.text, u"Equip");
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(data.empty());
    ASSERT_NE(item.userData.string(), nullptr);
    EXPECT_EQ(*item.userData.string(), u"slot");
    EXPECT_EQ(item.itemFlags, 0x2u);
    EXPECT_EQ(item.focusedColor, 0xFFFFFFFFu);
    EXPECT_EQ(item.unfocusedColor, 0xFFFFFFFFu);
    EXPECT_EQ(item.inactiveColor, 0xFF7F7F7Fu);
    EXPECT_EQ(item.stamp, 0u);
    EXPECT_EQ(item.revision, 1u);

    // A nonzero stamp makes the reset by InitEmpty visible.
    item.stamp = 7;
    item.InitEmpty();
    EXPECT_EQ(item.stamp, 0u);
}

TEST(GridRecord, ColourRevisionsAndDimming) {
    EXPECT_EQ(HalfBrightness(0xFFFFFFFFu), 0xFF7F7F7Fu);
    EXPECT_EQ(HalfBrightness(0x80FFFFFFu), 0x807F7F7Fu);
    // Odd channel values show that no bit crosses into the next channel: 03, 05 and 07 become 01,
    // 02 and 03. A plain shift of the whole value would carry the low bit of 03 into its neighbour
    // and turn 05 into 82. Alpha is kept as it is.
    EXPECT_EQ(HalfBrightness(0x80030507u), 0x80010203u);

    CMenu2Item white;
    white.SetColor(0xFFFFFFFFu);
    EXPECT_EQ(white.revision, 1u);  // the present colours: no change
    // All three colours change here, the inactive one to the dimmed mark colour. SetMarkColor then
    // finds the other two already right and replaces only that dimmed value.
    white.SetColor(kMarkColour);
    EXPECT_EQ(white.revision, 4u);
    white.SetMarkColor();
    EXPECT_EQ(white.revision, 5u);  // only the inactive colour still differed
    white.SetMarkColor();
    EXPECT_EQ(white.revision, 5u);

    CMenu2Item wrapping;
    wrapping.revision = 0xFFFFFFFFu;
    wrapping.SetColor(0xFF000000u);
    EXPECT_EQ(wrapping.revision, 3u);  // 0xFFFFFFFF -> 1 -> 2 -> 3, never 0
}

TEST_F(GridTest, CurrentListFollowsTheSelectorAndCountsWithoutFlags) {
    auto menu = MakeMenu(0, 0, 200, 100);
    menu->SetColumnCount(2);
    // The three lists get different lengths, 3, 1 and 2, so a count taken from the wrong list
    // cannot pass unnoticed.
    Fill(*menu, 3);
    menu->currentColumn = 1;
    Fill(*menu, 1);
    menu->currentColumn = -1;
    Fill(*menu, 2);

    struct Case {
        std::int32_t selector;
        std::size_t count;
    };
    // Selector 5 names no column; it must act as an empty list instead of reading past the
    // columns.
    for (const Case c : {Case{0, 3}, Case{1, 1}, Case{-1, 2}, Case{5, 0}}) {
        SCOPED_TRACE(c.selector);
        menu->currentColumn = c.selector;
        menu->UpdateLayout();
        menu->dirtyFlags = 0;
        // Counting and reading the list leave the bits alone, unlike ItemAt, which marks the items
        // as handed out. Code that only looks can use these two without causing another layout.
        EXPECT_EQ(menu->CurrentItemCount(), c.count);
        EXPECT_EQ(menu->CurrentList().size(), c.count);
        EXPECT_EQ(menu->dirtyFlags, 0u);
        if (c.count > 0) {
            EXPECT_EQ(menu->CurrentList().front().get(), menu->ItemAt(0));
            EXPECT_EQ(menu->dirtyFlags, kDirtyItemsHandedOut);
        }
        // n outside 0 .. size - 1 gives null, also for huge n.
        EXPECT_EQ(menu->ItemAt(c.count), nullptr);
        // Converted to a signed index this value would become -1, so the range check has to work
        // on the unsigned number.
        EXPECT_EQ(menu->ItemAt(std::numeric_limits<std::size_t>::max()), nullptr);
    }
}

TEST_F(GridTest, ClearItemsEmptiesTheSelectedListAndResetsTheFocusHolder) {
    auto menu = MakeMenu(0, 0, 200, 100);
    Fill(*menu, 4);
    // The holder is given a cell of its own so that its return to (-1, 0) is a visible change and
    // not just the initial state.
    menu->tooltip.cell = Cell{0, 2};
    menu->dirtyFlags = 0;
    menu->ClearItems();
    EXPECT_EQ(menu->CurrentItemCount(), 0u);
    EXPECT_EQ(menu->dirtyFlags & kDirtyItemsCleared, kDirtyItemsCleared);
    EXPECT_EQ(menu->tooltip.cell, (Cell{-1, 0}));
    EXPECT_EQ(menu->tooltip.widget, nullptr);
}

// The holder may clear the container's focus only while its own widget still has it; otherwise it
// would take the focus from a widget that received it later. release drops the widget alone, and
// release_and_reset also puts the cell back to (-1, 0).
TEST_F(GridTest, FocusHolderReleasesOnlyTheWidgetItHolds) {
    auto held = MakeMenu(0, 0, 100, 100);
    auto other = MakeMenu(0, 0, 100, 100);
    CWidgets& widgets = CWidgets::GetInstance();

    // Empty holder: the container's focus stays.
    widgets.focus = other.get();
    focus_holder_t holder;
    holder.cell = Cell{2, 3};
    holder.release_and_reset();
    EXPECT_EQ(holder.cell, (Cell{-1, 0}));
    EXPECT_EQ(widgets.focus, other.get());

    // Holding a widget that is not the focus: only the holder forgets it.
    holder.widget = held.get();
    holder.release();
    EXPECT_EQ(holder.widget, nullptr);
    EXPECT_EQ(widgets.focus, other.get());

    // Holding the focused widget: the focus is cleared.
    holder.widget = other.get();
    holder.cell = Cell{1, 1};
    holder.release();
    EXPECT_EQ(widgets.focus, nullptr);
    EXPECT_EQ(holder.cell, (Cell{1, 1}));  // release keeps the cell
}

TEST_F(GridTest, SetViewSizeMarksOnlyRealChanges) {
    auto menu = MakeMenu(0, 0, 200, 100);
    menu->UpdateLayout();
    menu->dirtyFlags = 0;
    menu->SetViewSize(200, 100);
    EXPECT_EQ(menu->dirtyFlags, 0u);
    menu->SetViewSize(201, 100);
    EXPECT_EQ(menu->dirtyFlags, 0x01000001u);
    // NaN is unequal even to itself, so the comparison with the stored size finds a change on the
    // second call as well, although the same value is passed again.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int call = 0; call < 2; ++call) {
        menu->dirtyFlags = 0;
        menu->SetViewSize(nan, 100);
        EXPECT_EQ(menu->dirtyFlags, 0x01000001u) << call;
    }
    menu->SetViewSize(200, 100);
}

TEST_F(GridTest, CursorCellAndVisibilityFollowTheLayout) {
    auto menu = MakeMenu(0, 0, 200, 120);
    Fill(*menu, 3);
    // Only the last item asks for a hidden cursor, so moving from row 1 to row 2 switches
    // cursorVisible while showCursor, the menu's own setting, stays as it was.
    menu->ItemAt(2)->itemFlags |= kItemHideCursor;
    auto skin = std::make_shared<CStandardCursorAppearance>(10.0f, 10.0f);
    menu->SetCursorAppearance(skin);
    menu->UpdateLayout();

    // No bits: nothing runs, the skin is not reset.
    menu->dirtyFlags = 0;
    skin->time = 0.75;
    menu->UpdateLayout();
    EXPECT_EQ(skin->time, 0.75);

    EXPECT_TRUE(menu->SetCursor(0, 1, false));
    EXPECT_EQ(menu->GetCursorCell(), (Cell{0, 1}));
    EXPECT_TRUE(menu->cursorVisible);

    // A cursor refresh resets the skin.
    skin->time = 0.75;
    menu->SetCursor(0, 2, false);
    menu->CursorItem();
    EXPECT_EQ(menu->GetCursorCell(), (Cell{0, 2}));
    EXPECT_FALSE(menu->cursorVisible);  // the item hides the cursor
    EXPECT_TRUE(menu->showCursor);
    EXPECT_EQ(skin->time, 0.0);

    // The skin holds its colour still unless the menu has the focus in the
    // active layer; the state follows the draw state.
    struct Case {
        bool activeGroup;
        bool focus;
        bool steady;
        std::int32_t state;
    };
    // The layer counts before the focus: outside the active layer the state is 2 with or without
    // focus. Inside it, focus gives 0 and its absence 1. Only state 0 lets the colour move.
    for (const Case c : {Case{true, true, false, 0}, Case{true, false, true, 1},
                         Case{false, false, true, 2}, Case{false, true, true, 2}}) {
        SCOPED_TRACE(std::to_string(c.activeGroup) + std::to_string(c.focus));
        menu->inActiveGroup = c.activeGroup;
        menu->hasFocus = c.focus;
        // The two flags are written directly, so the cursor's bit must be raised or UpdateLayout
        // would leave the skin as it was.
        menu->dirtyFlags |= kDirtyCursor;
        menu->UpdateLayout();
        EXPECT_EQ(skin->steady, c.steady);
        EXPECT_EQ(skin->state, c.state);
    }

    // Clamped to the lists.
    menu->SetCursor(4, 9, false);
    EXPECT_EQ(menu->GetCursorCell(), (Cell{0, 2}));
    menu->SetCursorAppearance(nullptr);
}

TEST(GridRecord, StandardCursorSkinAdvancesWhileRegistered) {
    {
        CStandardCursorAppearance skin(8.0f, 4.0f);
        EXPECT_EQ(skin.time, 0.0);
        EXPECT_EQ(skin.colours[0], 0xFF0000A0u);
        // The top byte is alpha, so the second and third colours start fully transparent.
        EXPECT_EQ(skin.colours[1] >> 24, 0u);
        EXPECT_EQ(skin.colours[2] >> 24, 0u);
        EXPECT_EQ(skin.blendMode, 2);
        for (const SColourVertex& v : skin.vertices)
            EXPECT_EQ(v.rhw, 1.0f);
        // The skin enters the registry when it is constructed and leaves it when destroyed, so no
        // call here registers it. Two steps of 0.5 add up to exactly 1.0 in binary, which allows
        // the exact comparison.
        CAdvancables::GetInstance().AdvanceAll(0.5);
        CAdvancables::GetInstance().AdvanceAll(0.5);
        EXPECT_EQ(skin.time, 1.0);
    }
    // Gone from the registry: advancing finds nothing to touch.
    CAdvancables::GetInstance().AdvanceAll(0.5);
}

// The smallest concrete advancable; its base class does the registering and removing that the next
// test looks at.
class Stepper : public CAdvancable {
public:
    void Advance(double dt) override { total += dt; }
    double total = 0.0;
};

TEST(GridRecord, DestroyingAnUnregisteredAdvancableChangesNothing) {
    CAdvancables& registry = CAdvancables::GetInstance();
    auto stepper = std::make_unique<Stepper>();
    // Removed by hand first, and the counter and size are read only afterwards, so any change seen
    // later comes from the destructor alone.
    registry.Remove(stepper.get());
    const std::uint32_t counter = registry.changeCounter;
    const std::size_t size = registry.entries.size();
    stepper.reset();
    EXPECT_EQ(registry.changeCounter, counter);
    EXPECT_EQ(registry.entries.size(), size);

    // A registered one leaves with one step of the counter.
    auto registered = std::make_unique<Stepper>();
    const std::uint32_t before = registry.changeCounter;
    registered.reset();
    // Creation has already moved the counter before it is read, so destruction accounts for
    // exactly one step, and the size returns to what it was.
    EXPECT_EQ(registry.changeCounter, NextSerial(before));
    EXPECT_EQ(registry.entries.size(), size);
}

TEST(GridRecord, SharedCreationPointsTheMenusOwnWeakPointerAtItsOwner) {
    auto menu = CMenu2::Create(D3DXVECTOR2(0, 0), D3DXVECTOR2(100, 50), nullptr);
    ASSERT_NE(menu, nullptr);
    // The weak pointer is only filled when a shared pointer owns the menu; otherwise lock would
    // give null. The count of 1 shows that Create keeps no second owner, so the menu dies with the
    // caller's pointer.
    EXPECT_EQ(menu->weak_from_this().lock().get(), static_cast<CWidget*>(menu.get()));
    EXPECT_EQ(menu.use_count(), 1);
}

}  // namespace
