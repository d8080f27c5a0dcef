// The grid menu's cursor, navigation and input: cursor moves that skip
// unselectable cells, wrapping moves, the key table, the pointer pipeline
// (hover, clicks, thumb drags, arrow buttons, wheel) and the pointer warp
// onto the cursor.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/cursor.h"
#include "app/settings.h"
#include "base/clock.h"
#include "base/lock.h"
#include "device/input/input_devices.h"
#include "menu/menu2/grid_menu.h"
#include "menu/menu2/menu_globals.h"
#include "platform/win32_input.h"

namespace menu2 {

namespace {

// Looked up by HeldKey in the same key table as the keyboard codes, and counted for decide but not
// for cancel.
constexpr std::uint32_t kVkPadA = 0xC3;

// Halves go away from zero, so thumb drags up and down behave alike: 2.5 gives 3 and -2.5 gives
// -3. Plain truncation after adding 0.5 would turn -2.5 into -2.
float RoundHalfAwayInput(float v) {
    return v >= 0.0f ? std::trunc(v + 0.5f) : std::trunc(v - 0.5f);
}

bool IsPress(const EventRecord& e) {
    return (e.flags & kEventPress) != 0;
}

// Compares against the whole mask, so an event carrying part of the repeat bits does not count as
// a repeat.
bool IsRepeat(const EventRecord& e) {
    return (e.flags & kEventRepeat) == kEventRepeat;
}

// Used when an input was already ended elsewhere: HandleInput leaves the flags of these ids as
// they came and marks the other ids handled. The id -1 belongs to the pointer group too.
bool IsPointerEvent(std::int32_t id) {
    return id == -1 || id == Input_MouseMove || id == Input_MouseLeft || id == Input_MouseRight ||
           id == Input_WheelUp || id == Input_WheelDown;
}

// The event lacks a position only when both coordinates hold the marker; a single matching
// coordinate is still a real point.
bool HasPointer(const EventRecord& e) {
    return e.x != kPointerInactive || e.y != kPointerInactive;
}

// Cells compare by both fields, so the row has to be 0 here as well. HitTest returns this same
// value for a miss, and the pointer code tests for it with ==.
constexpr Cell kNothing{kHitNothing, 0};

}  // namespace

// --- Cursor --------------------------------------------------------------------------

void CMenu2::RefreshCursor() {
    dirtyFlags &= ~kDirtyCursor;
    // Asking for the current cell again revalidates it: after the grid shrank or items changed,
    // SetCursor clamps the cursor into range and steps it off an unselectable cell.
    SetCursor(cursor, false);
    const SGridLayout& l = layout;
    // Measured from the first visible cell: column 3 with first column 1, cells 20 wide and origin
    // 5 gives (3 - 1) * 20 + 5 = 45.
    layout.cursorPixelX = static_cast<float>(cursor.x - l.firstColumn) * l.cellWidth + l.originX;
    layout.cursorPixelY = static_cast<float>(cursor.y - l.firstRow) * l.cellHeight + l.originY;
    const CMenu2Item* item = GetItem(cursor);
    // A cell without an item still shows the cursor; hiding takes an item that carries the flag.
    cursorVisible = showCursor && !(item && (item->itemFlags & kItemHideCursor));
    if (cursorSkin) {
        // The skin is reset after each setting that changed, and once more:
        // its pulse starts again whenever the cursor was refreshed.
        const int changes = cursorSkin->SetDrawState(!inActiveGroup || !hasFocus, DrawState());
        for (int i = 0; i < changes; ++i)
            cursorSkin->Reset();
        cursorSkin->Reset();
    }
    // SetCursor sets the bit again when it had to move the cursor, and that move is already
    // covered by the values computed above. Without this second clear the cursor would stay dirty.
    dirtyFlags &= ~kDirtyCursor;
}

// Unlike TryMoveTo, this accepts requests outside the grid: it clamps them and then searches for a
// selectable cell near by. It returns true only when the cursor ends on a different cell, and then
// the change callback has run.
bool CMenu2::SetCursor(Cell requested, bool scrollIntoView) {
    const auto self = Self();
    // The limits below come from the layout's counts, so stale ones would clamp against the
    // previous grid.
    if (dirtyFlags & kDirtyGrid)
        UpdateGrid();
    if (dirtyFlags & (kDirtyView | kDirtyPosition))
        UpdateView();
    // Raising the unsigned count to at least 1 keeps the subtraction from wrapping on an empty
    // grid, whose cursor therefore rests at (0, 0).
    const std::int32_t lastRow =
        static_cast<std::int32_t>(std::max<std::uint32_t>(layout.rowCount, 1) - 1);
    const std::int32_t lastColumn =
        static_cast<std::int32_t>(std::max<std::uint32_t>(layout.columnCount, 1) - 1);
    Cell t{std::clamp(requested.x, 0, lastColumn), std::clamp(requested.y, 0, lastRow)};

    const CMenu2Item* item = GetItem(t);
    if (item && (item->itemFlags & kItemUnselectable)) {
        // The search runs along columns only for a purely horizontal request. A vertical, diagonal
        // or unchanged request walks the rows, and an unchanged one starts downward.
        const bool alongX = requested.y == cursor.y && requested.x != cursor.x;
        const bool backwards = alongX ? requested.x < cursor.x : requested.y < cursor.y;
        std::int32_t step = backwards ? -1 : 1;
        const std::int32_t limit = alongX ? lastColumn : lastRow;
        std::int32_t& coord = alongX ? t.x : t.y;
        bool reversed = false;
        // Goes on in the direction of travel and turns round once at the edge. With the cursor on
        // row 2, a request for row 4 and rows 4 and 5 (the last) unselectable, it tries 5, leaves
        // the grid, comes back over 5 and 4 and stops at 3. If 3 is unselectable too it reaches
        // row 2 again, which counts as no move.
        do {
            coord += step;
            if (coord < 0 || coord > limit) {
                if (reversed)
                    return false;  // nothing selectable either way
                reversed = true;
                step = -step;
                continue;  // `item` is still the skipped one
            }
            // A place without an item ends the search as if it were selectable, so the cursor can
            // stand below the end of a short column.
            item = GetItem(t);
        } while (item && (item->itemFlags & kItemUnselectable));
    }
    if (t == cursor)
        return false;
    // The new state is stored before the callback runs, so the callback sees the new cursor and
    // can find the old cell in previousCursor.
    dirtyFlags |= kDirtyCursor;
    previousCursor = cursor;
    cursor = t;
    if (cursorSkin && cursorSkin->SetCell(t.x, t.y))
        cursorSkin->Reset();
    if (onCursorChanged) {
        // The copy keeps the callable alive while it runs, even if the callback assigns a new
        // onCursorChanged.
        const OnCursorChanged changed = onCursorChanged;
        changed(*this, t);
    }
    // Reads the member and not `t`, because the callback may have moved the cursor once more.
    if (scrollIntoView)
        ScrollIntoView(cursor);
    return true;
}

// Tests one exact cell, with no clamping and no search, because Move relies on a refusal to go on
// to its next candidate. The first result says that the cell may hold the cursor, the second that
// the cursor really changed; accepting the cursor's own cell gives {true, false}. The parameter
// `scrollMode` hides the member of the same name: 1 first scrolls to the column's end, 2 to the
// top, other values do neither.
std::pair<bool, bool> CMenu2::TryMoveTo(Cell cell, bool warp, bool keepScreenPosition,
                                        std::int32_t scrollMode) {
    const auto self = Self();
    if (dirtyFlags & kDirtyGrid)
        UpdateGrid();
    // As unsigned values, negative coordinates become huge, so the one upper comparison refuses
    // them as well.
    const auto cx = static_cast<std::uint32_t>(cell.x);
    const auto cy = static_cast<std::uint32_t>(cell.y);
    // Row 0 is let through when there are no rows, matching the place where SetCursor parks the
    // cursor of an empty grid. The row count is that of the longest column, so rows past a shorter
    // column's end pass too.
    const bool rowOk = cy < layout.rowCount || (cell.y == 0 && layout.rowCount == 0);
    if (!(cx < layout.columnCount) || !rowOk)
        return {false, false};
    const CMenu2Item* item = GetItem(cell);
    if (item && (item->itemFlags & kItemUnselectable))
        return {false, false};

    bool moved = false;
    if (!keepScreenPosition) {
        moved = SetCursor(cell, false);
    } else {
        // The target is read before SetCursor, whose callback may scroll the menu itself.
        const D3DXVECTOR2 target(scrollTargetX, scrollTargetY);
        const Cell old = cursor;
        moved = SetCursor(cell, false);
        // Shifts the view by as many cells as the cursor really moved, so the cursor stays at the
        // same place on screen. From row 3 to row 8 with cells 24 high, a target of 48 becomes 48
        // + 5 * 24 = 168; SetScroll then clamps it to the range.
        SetScroll(D3DXVECTOR2(target.x + static_cast<float>(cursor.x - old.x) * layout.cellWidth,
                              target.y + static_cast<float>(cursor.y - old.y) * layout.cellHeight));
    }
    if (scrollMode == 1) {
        // Converted to float before subtracting, so an empty column gives -1 and not a wrapped
        // unsigned number. Ten cells of height 24 ask for 9 * 24 = 216, which SetScroll clamps to
        // the furthest position.
        const float cells = static_cast<float>(ColumnLength(cursor.x));
        SetScroll(D3DXVECTOR2(scrollTargetX, (cells - 1.0f) * layout.cellHeight));
    } else if (scrollMode == 2) {
        SetScroll(D3DXVECTOR2(scrollTargetX, 0.0f));
    }
    // Runs even when the cursor did not move, so a key pressed at the edge still brings a cursor
    // that was scrolled away back into view.
    ScrollIntoView(cursor);
    if (warp)
        WarpPointerToCursor(true, true);
    return {true, moved};
}

// Shows what lies past the last reachable cell, such as an unselectable heading above the first
// choice. Move calls it after finding no cell to go to; it scrolls to the very edge only when no
// selectable item remains in that direction.
void CMenu2::Reveal(bool up, bool warp) {
    const std::int32_t length = static_cast<std::int32_t>(ColumnLength(cursor.x));
    const std::int32_t from = up ? 0 : cursor.y + 1;
    const std::int32_t to = up ? cursor.y : length;  // exclusive
    for (std::int32_t row = from; row < to; ++row) {
        const CMenu2Item* item = GetItem(Cell{cursor.x, row});
        if (item && !(item->itemFlags & kItemUnselectable))
            return;  // a selectable cell lies beyond: nothing to reveal
    }
    // The bottom value is negative when the content fits the view; the clamp in SetScroll takes
    // care of that.
    SetScroll(D3DXVECTOR2(scrollTargetX, up ? 0.0f : layout.totalHeight - layout.contentHeight));
    // Has to follow the scroll to the edge: when the unselectable run is taller than the view,
    // this brings the cursor back into sight.
    ScrollIntoView(cursor);
    if (warp)
        WarpPointerToCursor(true, true);
}

// Tries candidate cells in order of preference through TryMoveTo and stops at the first accepted
// one. The result says whether the cursor changed, so an accepted own cell gives false. Distances
// are 64 bits wide so that adding `n` to the cursor cannot overflow.
bool CMenu2::Move(bool vertical, bool forward, std::int64_t n, bool warp, bool keep, bool reveal,
                  bool wrap) {
    const auto self = Self();
    // A negative distance is the same move in the other direction.
    if (n < 0) {
        n = -n;
        forward = !forward;
    }
    if (dirtyFlags & kDirtyGrid)
        UpdateGrid();
    const std::int64_t count = vertical ? layout.rowCount : layout.columnCount;
    const std::int64_t r = vertical ? cursor.y : cursor.x;
    // Empty means that no candidate was accepted yet, which differs from false: a cell was
    // accepted but the cursor already stood there. The loops and the reveal step depend on that
    // difference.
    std::optional<bool> result;
    const auto attempt = [&](std::int64_t v, std::int32_t mode) {
        if (result)
            return true;
        // The places just outside, -1 and `count`, are passed on, and TryMoveTo refuses them. With
        // no rows at all, row 0 equals `count` and is accepted there.
        if (v < -1 || v > count)
            return false;  // never accepted; keeps the coordinate in range
        const auto c = static_cast<std::int32_t>(v);
        const auto [accepted, moved] =
            TryMoveTo(vertical ? Cell{cursor.x, c} : Cell{c, cursor.y}, warp, keep, mode);
        if (accepted)
            result = moved;
        return accepted;
    };
    if (!wrap) {
        if (!forward) {
            // The target is clamped to the edge first. On row 0, Up therefore lands on the
            // cursor's own cell, which is accepted without a move when it is selectable.
            const std::int64_t c0 = std::max<std::int64_t>(r - n, 0);
            attempt(c0, -1);
            for (std::int64_t v = c0 - 1; v >= 0 && !result; --v)
                attempt(v, -1);
            for (std::int64_t v = std::max<std::int64_t>(r - n + 1, 0); v <= r - 1 && !result; ++v)
                attempt(v, -1);
        } else {
            // Order of the search: the target, then the cells beyond it, then back towards the
            // cursor. From row 2 down by 3 in a grid of 10 rows it tries 5, then 6 to 9, then 4
            // and 3.
            const std::int64_t c0 = std::min<std::int64_t>(r + n, count - 1);
            attempt(c0, -1);
            for (std::int64_t v = r + n + 1; v <= count - 1 && !result; ++v)
                attempt(v, -1);
            for (std::int64_t v = std::min<std::int64_t>(r + n - 1, count - 1);
                 v >= r + 1 && !result; --v)
                attempt(v, -1);
        }
        // Reached when all the candidates were refused, for example because the rows beyond the
        // cursor are all unselectable. Horizontal moves reveal nothing.
        if (!result && reveal && vertical)
            Reveal(!forward, warp);
        return result.value_or(false);
    }
    // The mode for candidates found after wrapping: going down the view jumps to the top, going up
    // it jumps to the column's end, and sideways it is left alone.
    const std::int32_t wrapMode = vertical ? (forward ? 2 : 1) : -1;
    // With wrapping the target is not clamped, so leaving the grid is what starts the wrap. Up by
    // 1 from row 0 of 5 tries -1, which is refused, then 4, 3, 2 and 1 from the far end. The
    // search stops short of the cursor's own cell, and with nothing selectable the result is
    // false.
    if (!forward) {
        attempt(r - n, -1);
        for (std::int64_t v = std::min(r - n - 1, count - 1); v >= 0 && !result; --v)
            attempt(v, -1);
        for (std::int64_t v = count - 1; v >= r + 1 && !result; --v)
            attempt(v, wrapMode);
    } else {
        // The same going down: the target, the cells beyond it, then from row 0 up to the cell
        // before the cursor.
        attempt(r + n, -1);
        for (std::int64_t v = std::max<std::int64_t>(r + n + 1, 0); v <= count - 1 && !result; ++v)
            attempt(v, -1);
        for (std::int64_t v = 0; v <= r - 1 && !result; ++v)
            attempt(v, wrapMode);
    }
    return result.value_or(false);
}

// The plain forms stop at the edge whatever the wrap settings say. They differ only in axis and
// direction, and a negative `n` reverses them inside Move.
bool CMenu2::MoveUp(std::int32_t n, bool warp, bool keep, bool reveal) {
    return Move(true, false, n, warp, keep, reveal, false);
}
bool CMenu2::MoveDown(std::int32_t n, bool warp, bool keep, bool reveal) {
    return Move(true, true, n, warp, keep, reveal, false);
}
bool CMenu2::MoveLeft(std::int32_t n, bool warp, bool keep, bool reveal) {
    return Move(false, false, n, warp, keep, reveal, false);
}
bool CMenu2::MoveRight(std::int32_t n, bool warp, bool keep, bool reveal) {
    return Move(false, true, n, warp, keep, reveal, false);
}
// These forms ask for wrapping, but it happens only when the setting for the axis is on. Otherwise
// they act exactly like the plain ones, including the reveal step that a wrapping move leaves out.
bool CMenu2::MoveUpWrap(std::int32_t n, bool warp, bool keep, bool reveal) {
    return Move(true, false, n, warp, keep, reveal, wrapVertical);
}
bool CMenu2::MoveDownWrap(std::int32_t n, bool warp, bool keep, bool reveal) {
    return Move(true, true, n, warp, keep, reveal, wrapVertical);
}
bool CMenu2::MoveLeftWrap(std::int32_t n, bool warp, bool keep, bool reveal) {
    return Move(false, false, n, warp, keep, reveal, wrapHorizontal);
}
bool CMenu2::MoveRightWrap(std::int32_t n, bool warp, bool keep, bool reveal) {
    return Move(false, true, n, warp, keep, reveal, wrapHorizontal);
}

// The flags are in a different order from those of MoveUp and MoveDown: here `keep` comes first
// and `warp` after `wrapAllowed`. Swapping them compiles without a complaint, as they are all
// bool.
bool CMenu2::MoveY(std::int32_t delta, bool keep, bool wrapAllowed, bool warp, bool reveal) {
    const bool wrap = wrapAllowed && wrapVertical;
    if (delta > 0)
        return wrap ? MoveDownWrap(delta, warp, keep, reveal) : MoveDown(delta, warp, keep, reveal);
    // Widened before the sign changes, as the lowest 32-bit value has no positive counterpart. A
    // delta of 0 also comes here: Move tries the cursor's own cell, which scrolls it into view
    // without moving it.
    const std::int64_t n = -static_cast<std::int64_t>(delta);
    return Move(true, false, n, warp, keep, reveal, wrap);
}

bool CMenu2::MoveX(std::int32_t delta, bool keep, bool wrapAllowed, bool warp, bool reveal) {
    // The wrapping form needs `wrapHorizontal` itself.
    const bool wrap = wrapAllowed && wrapHorizontal;
    if (delta > 0)
        return wrap ? MoveRightWrap(delta, warp, keep, reveal)
                    : MoveRight(delta, warp, keep, reveal);
    const std::int64_t n = -static_cast<std::int64_t>(delta);
    return Move(false, false, n, warp, keep, reveal, wrap);
}

// OnKey passes plus or minus the number of rows, which overshoots from any row, and the clamp in
// Move turns that into the edge row. From row 4 of 10, a delta of 10 tries 9 and, when that is
// unselectable, works back through 8 to 5. The view follows the cursor, with no wrap and no
// reveal.
bool CMenu2::MoveYToEdge(std::int32_t delta, bool warp) {
    return Move(true, delta > 0, std::llabs(static_cast<long long>(delta)), warp, true, false,
                false);
}

bool CMenu2::MoveXToEdge(std::int32_t delta, bool warp) {
    return Move(false, delta > 0, std::llabs(static_cast<long long>(delta)), warp, true, false,
                false);
}

// --- Keys ------------------------------------------------------------------------------

bool CMenu2::ScrollRows(std::int32_t rows) {
    const auto self = Self();
    const D3DXVECTOR2 target = ScrollTarget();
    const float h = GetLayout().cellHeight;
    // Steps add to the scroll target: -2 rows of height 24 lower it by 48. SetScroll clamps the
    // sum and reports false when that leaves the target as it was, as at either end.
    return SetScroll(D3DXVECTOR2(target.x, target.y + static_cast<float>(rows) * h));
}

// Carries out an input after KeyPath has filtered and translated it. For moves and scrolls the
// result tells whether something changed; changing menus, decide and cancel return true in any
// case. KeyPath ignores the result.
bool CMenu2::OnKey(Input_ID id, bool repeat, bool byPointer) {
    const auto self = Self();
    // Keys pull the pointer along to the cursor. Inputs made with the pointer must not, or a click
    // on an arrow button would throw the pointer off that button.
    const bool w = !byPointer;
    if (dirtyFlags & kDirtyGrid)
        UpdateGrid();
    const auto rows = static_cast<std::int32_t>(layout.rowCount);
    const auto cols = static_cast<std::int32_t>(layout.columnCount);
    // Only the vertical inputs are diverted here. Sideways moves, menu changes, decide and cancel
    // leave this switch and are handled by the one below.
    if (scrollMode) {
        switch (id) {
            case Input_Up:
            case Input_ScrollUp:
                return ScrollRows(-1);
            case Input_Down:
            case Input_ScrollDown:
                return ScrollRows(1);
            case Input_PageUp:
                return ScrollRows(-GetPageSize().y);
            case Input_PageDown:
                return ScrollRows(GetPageSize().y);
            case Input_Top:
                // A whole grid's worth of rows is at least the distance to either end, and the
                // clamp in SetScroll does the rest.
                return ScrollRows(-std::max(rows, 1));
            case Input_Bottom:
                return ScrollRows(std::max(rows, 1));
            default:
                break;
        }
    }
    switch (id) {
        case Input_Up:
            // Only a fresh press may wrap; a held key stops at the edge and does not run round and
            // round.
            return MoveY(-1, false, !repeat, w, true);
        case Input_Down:
            return MoveY(1, false, !repeat, w, true);
        case Input_Left:
            return MoveX(-1, false, !repeat, w, true);
        case Input_Right:
            return MoveX(1, false, !repeat, w, true);
        case Input_ScrollUp:
            // The scroll and page inputs keep the cursor's place on screen and move the view along
            // with it, and they do not wrap.
            return MoveY(-1, true, false, w, true);
        case Input_ScrollDown:
            return MoveY(1, true, false, w, true);
        case Input_ScrollLeft:
            return MoveX(-1, true, false, w, true);
        case Input_ScrollRight:
            return MoveX(1, true, false, w, true);
        case Input_PageUp:
            return MoveY(-GetPageSize().y, true, false, w, true);
        case Input_PageDown:
            return MoveY(GetPageSize().y, true, false, w, true);
        case Input_PageLeft:
            return MoveX(-GetPageSize().x, true, false, w, true);
        case Input_PageRight:
            return MoveX(GetPageSize().x, true, false, w, true);
        case Input_Top:
            return MoveYToEdge(-rows, w);
        case Input_Bottom:
            return MoveYToEdge(rows, w);
        case Input_First:
            return MoveXToEdge(-cols, w);
        case Input_Last:
            return MoveXToEdge(cols, w);
        case Input_PrevMenu:
        case Input_NextMenu: {
            CWidgets& widgets = CWidgets::GetInstance();
            // Held while the widget list is reordered and its front entry is read. The sort must
            // come after the focus change and before the read, or `front` could still name the
            // former menu.
            CCriticalSectionScope lock(GetWidgetsLock());
            if (id == Input_PrevMenu)
                widgets.FocusPrevMenu(this);
            else
                widgets.FocusNextMenu(this);
            widgets.SortIfDirty();
            CWidget* front = widgets.entries.empty() ? nullptr : widgets.entries.front().item;
            if (front && front != this && w) {
                // Keeps the new front widget alive through the call below, which may run
                // callbacks, provided that it is owned by a shared pointer.
                const std::shared_ptr<CWidget> held = front->weak_from_this().lock();
                front->WarpPointer(false, true);
            }
            return true;
        }
        case Input_Decide:
            // A null cell tells the callback that the decision is about the menu as a whole and
            // not about a cell.
            ReportSelect(true, decideWithoutCell ? nullptr : &cursor, byPointer);
            return true;
        case Input_Cancel:
            ReportSelect(false, cancelWithoutCell ? nullptr : &cursor, byPointer);
            return true;
        default:
            return false;
    }
}

void CMenu2::ReportSelect(bool decide, const Cell* cell, bool byPointer) {
    const auto self = Self();
    if (!onSelect)
        return;
    // Callers pass the address of `cursor`, which the callback may change or destroy. The copy
    // keeps the reported cell steady for the whole call.
    const Cell copy = cell ? *cell : Cell{};
    // A local copy of the callable: the callback may destroy the menu.
    const OnSelect select = onSelect;
    select(*this, decide, cell ? &copy : nullptr, byPointer);
}

// Reads the current state of the devices, not the event. Without an input device object it reports
// nothing held, so a menu that requires a held key then drops its decide or cancel inputs from the
// keyboard path.
bool CMenu2::HeldKey(bool decide) const {
    const DIApplication* di = g_DIApplication;
    if (!di)
        return false;
    // The 0x80 bit marks a key or button that is down, in both tables.
    const auto key = [di](std::uint32_t vk) { return (di->keys[vk & 0xFF] & 0x80) != 0; };
    const auto pad = [di](int i) { return (di->pad.joy.rgbButtons[i] & 0x80) != 0; };
    if (decide)
        return key(VK_RETURN) || key(kVkPadA) || pad(0);
    return key(VK_ESCAPE) || key(VK_BACK) || key(VK_SPACE) || pad(1);
}

std::uint32_t CMenu2::FeedInput(Input_ID id, bool repeat, bool byPointer) {
    // The range test needs the ids from Input_Up to Input_Cancel to stay contiguous in the
    // enumeration.
    const bool key = id >= Input_Up && id <= Input_Cancel;
    const bool wheel = id == Input_WheelUp || id == Input_WheelDown;
    if (!key && !wheel)
        return 0;
    return KeyPath(id, repeat, byPointer, 0, true);
}

// The common path of keys, wheel steps and pointer actions, in this order: repeat limits, held-key
// checks, first filter, translation of the id, second filter, OnKey. Dropped inputs come back
// marked handled as well.
std::uint32_t CMenu2::KeyPath(Input_ID id, bool repeat, bool byPointer, std::uint32_t inFlags,
                              bool fed) {
    const auto self = Self();
    const std::uint32_t done = inFlags | kHandled;
    if (repeat) {
        // Repeats pass for ids from 1 to maxRepeatId. These checks see the original id; one
        // substituted by a filter later is not checked again.
        if (id < 1 || id > maxRepeatId)
            return done;
        // Holding decide fires again only on an item that asks for it, so that holding the key
        // does not run an ordinary choice many times over.
        if (id == Input_Decide) {
            const CMenu2Item* item = GetItem(cursor);
            if (!item || !(item->itemFlags & kItemRepeatDecide))
                return done;
        }
    }
    // A click arrives here as decide or cancel with no key down, so inputs made with the pointer
    // are exempt.
    if (!byPointer && id == Input_Decide && decideNeedsHeldKey && !HeldKey(true))
        return done;
    if (!byPointer && id == Input_Cancel && cancelNeedsHeldKey && !HeldKey(false))
        return done;

    bool replaced = false;
    if (onPreInput) {
        const OnFilter filter = onPreInput;
        const Input_ID r = filter(*this, id, repeat, byPointer, fed);
        // A result of 0 keeps the input and does not drop it. Returning the same id is not the
        // same as returning 0: it counts as a replacement and turns off the one-column translation
        // below.
        if (r != 0) {
            id = r;
            replaced = true;
        }
    }
    // Comes after the filter, which may have added or removed items, because the column count
    // decides the translation.
    if (dirtyFlags & kDirtyGrid)
        UpdateGrid();
    // With a single column there is nothing to move to sideways, so the sideways inputs serve as
    // vertical ones: Left and Right turn pages, and First and Last go to the top and bottom.
    if (!replaced && layout.columnCount <= 1) {
        switch (id) {
            case Input_Left:
            case Input_PageLeft:
                id = Input_PageUp;
                break;
            case Input_Right:
            case Input_PageRight:
                id = Input_PageDown;
                break;
            case Input_ScrollLeft:
                id = Input_ScrollUp;
                break;
            case Input_ScrollRight:
                id = Input_ScrollDown;
                break;
            case Input_First:
                id = Input_Top;
                break;
            case Input_Last:
                id = Input_Bottom;
                break;
            default:
                break;
        }
    }
    // The first filter saw the wheel id itself; the second one below sees the Up or Down made from
    // it here.
    if (id == Input_WheelUp || id == Input_WheelDown) {
        const double now = GetHighResolutionTime();
        const bool up = id == Input_WheelUp;
        bool drop = false;
        if (wrapVertical) {
            // The signed comparison matters for an empty grid: 0 rows give a last row of -1, so
            // the cursor counts as being at the edge.
            const bool atEdge =
                up ? cursor.y <= 0 : cursor.y >= static_cast<std::int64_t>(layout.rowCount) - 1;
            const bool sameWay = up ? lastWheelTime < 0.0 : lastWheelTime > 0.0;
            // Keeps one spin of the wheel from running past the edge and wrapping. With a downward
            // step at 10.0 s, another at 10.2 s on the last row is dropped, being 0.2 s later; one
            // at 10.6 s, 0.4 s after that, wraps.
            drop = atEdge && sameWay && now - std::fabs(lastWheelTime) <= kWheelBurstSeconds;
        }
        // Stored for dropped steps too, so the pause is measured from the latest step and a wheel
        // that keeps spinning does not wrap. The sign carries the direction.
        lastWheelTime = up ? -now : now;
        if (drop)
            return done;
        id = up ? Input_Up : Input_Down;
    }
    if (onInput) {
        const OnFilter filter = onInput;
        // As with the first filter, 0 keeps the id; a filter swallows an input by returning an id
        // that OnKey does not handle.
        const Input_ID r = filter(*this, id, repeat, byPointer, fed);
        if (r != 0)
            id = r;
    }
    OnKey(id, repeat, byPointer);
    return done;
}

// --- Pointer -------------------------------------------------------------------------------

Cell CMenu2::HitTest(D3DXVECTOR2 point, bool inside) {
    const auto self = Self();
    if (Cursor().glide.target_x != -1) {
        // The hover is looked at again once the glide is over.
        CWidgets::GetInstance().forcePointerEvent = true;
        return kNothing;
    }
    UpdateLayout();
    const SGridLayout& l = layout;
    // Right and bottom edges are exclusive, so a point on the border between two areas belongs to
    // one of them.
    if (point.x >= l.view.left && point.x < l.view.right && point.y >= l.view.top &&
        point.y < l.view.bottom) {
        // Counts whole cells from the view's corner, which works because the view begins on a cell
        // boundary. A point 50 pixels below the top, with rows 24 high and first row 5, is in row
        // 5 + 2 = 7. The value stays a double until it passes the range test, so infinities and
        // NaN are refused before the cast.
        const double column = l.firstColumn + std::trunc((point.x - l.view.left) / CellW());
        const double row = l.firstRow + std::trunc((point.y - l.view.top) / CellH());
        if (column >= 0 && column < l.columnCount && row >= 0 && row < l.rowCount) {
            const Cell c{static_cast<std::int32_t>(column), static_cast<std::int32_t>(row)};
            if (!onHitFilter) {
                return c;
            }
            const OnHitFilter filter = onHitFilter;
            // A cell refused by the filter falls through to the chrome tests, and may still count
            // as inside the menu.
            if (filter(*this, c, GetCellRect(c)))
                return c;
        }
    }
    // Has to run before the tests below, which use the placements and the shown flags.
    PlaceChrome();
    // The order is that of `arrows` and of the key table in MouseButton, as the index goes out as
    // the hit's row.
    const bool arrowShown[4] = {upArrowShown, leftArrowShown, downArrowShown, rightArrowShown};
    for (std::int32_t i = 0; i < 4; ++i) {
        if (arrowShown[i] && arrows[i].skin && arrows[i].skin->HitTest(point, arrows[i].placement))
            return Cell{kHitArrow, i};
    }
    const bool barShown[2] = {vBarShown, hBarShown};
    for (std::int32_t i = 0; i < 2; ++i) {
        if (!barShown[i] || !bars[i].skin)
            continue;
        const auto& rec = bars[i];
        if (rec.skin->HitThumb(point, rec.placement))
            return Cell{kHitThumb, i};
        if (rec.skin->HitAfter(point, rec.placement))
            return Cell{kHitAfterThumb, i};
        if (rec.skin->HitBefore(point, rec.placement))
            return Cell{kHitBeforeThumb, i};
    }
    // Only a caller that passes `inside` learns of a hit on the empty parts of the menu. Hovering
    // passes false, so those parts count as a miss.
    const bool inMenu = point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
    return inside && inMenu ? Cell{kHitInside, 0} : kNothing;
}

void CMenu2::UpdateHover(D3DXVECTOR2 point) {
    const Cell hit = HitTest(point, false);
    if (hit == hovered)
        return;
    // The old request is withdrawn before the new cell is looked at, so the tooltip held here
    // belongs to the hovered cell or to none.
    tooltip.reset();
    hovered = hit;
    // Misses and hits on the chrome have negative columns and get no balloon.
    if (hit.x < 0)
        return;
    const CMenu2Item* item = GetItem(hit);
    if (!item || !onItemBalloon)
        return;
    const SRectF r = GetCellRect(hit);
    CMenu2Item::SBalloonParam param;
    param.item = item;
    param.state = DrawState();
    param.x = r.left;
    param.y = r.top;
    param.width = r.right - r.left;
    param.height = r.bottom - r.top;
    const OnItemBalloon balloon = onItemBalloon;
    tooltip.id = balloon(*this, param);
}

// Computes cursor and scroll afresh from the state saved at the press, not from the previous
// event, so rounding does not build up over a long drag. The caller must have checked that
// `capture` is set.
std::uint32_t CMenu2::ThumbDrag(const EventRecord& event, std::uint32_t inFlags) {
    const std::uint32_t done = inFlags | kHandled | kPointerHit;
    const std::int32_t bar = capture->pressHit.y == 1 ? 1 : 0;
    const auto& rec = bars[bar];
    if (!rec.skin)
        return done;
    const float px = static_cast<float>(event.x);
    const float py = static_cast<float>(event.y);
    const SRectF barRect = rec.skin->GetBarRect(rec.placement);
    const float across = bar == 0 ? std::fabs(px - (barRect.left + barRect.right) * 0.5f)
                                  : std::fabs(py - (barRect.top + barRect.bottom) * 0.5f);
    const Cell pressCursor = capture->pressCursor;
    const D3DXVECTOR2 pressScroll = capture->pressScroll;
    // Moving too far sideways off the bar puts back the cursor and view of the press; returning to
    // the band resumes the drag. The negated test sends a NaN distance this way too.
    if (!(across <= kThumbDragBand)) {
        SetCursor(pressCursor, false);
        SetScroll(pressScroll);
        return done;
    }
    const float along = bar == 0 ? py - static_cast<float>(capture->pressPosition.y)
                                 : px - static_cast<float>(capture->pressPosition.x);
    const float length = rec.skin->length * rec.placement.scale;
    // The thumb covers the fraction `page` of the bar and can travel the rest: a bar of 200 with a
    // page of 0.25 leaves 150.
    const float travel = length - length * rec.skin->page;
    if (!(travel > 0.0f))
        return done;  // the thumb fills the bar: nothing to drag
    const float range = bar == 0 ? layout.totalHeight - layout.contentHeight
                                 : layout.totalWidth - layout.contentWidth;
    // Scales pointer travel to content travel. With 150 pixels of travel and a range of 1200,
    // dragging by 30 scrolls 240, which is 10 cells of height 24.
    float distance = along * range / travel;
    const float cell = bar == 0 ? CellH() : CellW();
    auto cells = static_cast<std::int64_t>(RoundHalfAwayInput(distance / cell));
    // Asks a filter about each cell of the drag as if a repeated key had been pressed, and
    // subtracts the refusals: if 3 of 10 steps are refused, 7 cells or 168 pixels remain. An
    // answer of 0 or the same id is consent. The whole distance is asked again on every move, so a
    // filter is called repeatedly for the same cells.
    if (onPreInput || onInput) {
        const OnFilter filter = onInput ? onInput : onPreInput;
        const Input_ID id =
            cells >= 0 ? (bar == 0 ? Input_Down : Input_Right) : (bar == 0 ? Input_Up : Input_Left);
        const std::int64_t wanted = cells >= 0 ? cells : -cells;
        std::int64_t accepted = 0;
        for (std::int64_t k = 0; k < wanted; ++k) {
            const Input_ID r = filter(*this, id, true, true, false);
            if (r == 0 || r == id)
                ++accepted;
        }
        cells = cells >= 0 ? accepted : -accepted;
        distance = static_cast<float>(cells) * cell;
    }
    // The clamp only keeps the cast to 32 bits in range; SetCursor limits the target to the grid.
    Cell target = pressCursor;
    if (bar == 0)
        target.y = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(target.y + cells, INT32_MIN / 2, INT32_MAX / 2));
    else
        target.x = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(target.x + cells, INT32_MIN / 2, INT32_MAX / 2));
    SetCursor(target, false);
    // Cursor and view move by about the same distance from where they were at the press, so the
    // cursor keeps its place on screen.
    SetScroll(bar == 0 ? D3DXVECTOR2(pressScroll.x, pressScroll.y + distance)
                       : D3DXVECTOR2(pressScroll.x + distance, pressScroll.y));
    return done;
}

std::uint32_t CMenu2::PointerMove(const EventRecord& event, std::uint32_t inFlags) {
    const bool forced = (event.flags & kEventForced) != 0;
    const bool first = (inFlags & kSeenInFront) == 0;
    const D3DXVECTOR2 point(static_cast<float>(event.x), static_cast<float>(event.y));
    const bool located = HasPointer(event);
    // Only the first menu to see the pointer follows the hover, except on forced events, which
    // every menu receiving them evaluates.
    if (onItemBalloon && (first || forced)) {
        if (located) {
            UpdateHover(point);
        } else if (!(hovered == kNothing)) {
            tooltip.reset();
            hovered = kNothing;
        }
    }
    Cell hit = located ? HitTest(point, false) : kNothing;
    if (onPointer) {
        // The kind is 1 for a cell, 2 for a bar or arrow and 0 for a miss. A callback that returns
        // false ends the handling here, even during a thumb drag.
        const int kind = hit.x >= 0 ? 1 : (hit.x <= kHitThumb && hit.x >= kHitArrow ? 2 : 0);
        const OnPointer pointer = onPointer;
        if (!pointer(*this, POINT{event.x, event.y}, hit, kind))
            return inFlags;
    }
    // The drag goes on wherever the pointer is, so it must be checked before the hit is used.
    if (capture && capture->pressHit.x == kHitThumb && !forced)
        return ThumbDrag(event, inFlags);
    if (!capture || forced) {
        // A menu behind the one that saw the pointer first takes the focus
        // when the pointer is over it and not over the one in front.
        if (!(hit == kNothing) && !first && !forced && !(inFlags & kPointerHit)) {
            CWidgets& widgets = CWidgets::GetInstance();
            widgets.RaiseGroup(this);
            widgets.forcePointerEvent = true;
            hit = HitTest(point, false);
        }
        // Bars and arrows claim the pointer without moving the cursor.
        if (hit.x < kHitNothing)
            return inFlags | kPointerHit;
        if (hit.x >= 0) {
            const CMenu2Item* item = GetItem(hit);
            if (item && (item->itemFlags & kItemUnselectable))
                return inFlags;
            // A forced event comes without the player moving the pointer, so it must not pull the
            // cursor to a pointer at rest.
            if (!forced)
                SetCursor(hit, true);
            // Fetched again because the cursor callback may have replaced or removed the item.
            item = GetItem(hit);
            return item && !(item->itemFlags & kItemNoPointer) ? inFlags | kPointerHit : inFlags;
        }
        return inFlags;
    }
    std::uint32_t out = inFlags;
    // While a button is held the cursor stays put, and the pointer is claimed only over the place
    // that was pressed. The first test is needed because a press on nothing is captured as well,
    // and two misses compare equal.
    if (!(hit == kNothing) && hit == capture->pressHit) {
        const CMenu2Item* item = hit.x >= 0 ? GetItem(hit) : nullptr;
        if (!(item && (item->itemFlags & kItemNoPointer)))
            out |= kPointerHit;
    }
    // More than 4 pixels on either axis makes a drag: 4 is still a click, 5 is not. The mark stays
    // set when the pointer returns.
    if (located && (std::abs(event.x - capture->pressPosition.x) > kDragDistance ||
                    std::abs(event.y - capture->pressPosition.y) > kDragDistance))
        capture->dragged = true;
    return out;
}

std::uint32_t CMenu2::MouseButton(const EventRecord& event, std::uint32_t inFlags) {
    const bool left = event.id == Input_MouseLeft;
    // A press that began before the menu lost the front must not complete as a click afterwards.
    if (capture && !IsFront())
        capture.reset();
    const bool withoutCell = left ? decideWithoutCell : cancelWithoutCell;
    const D3DXVECTOR2 point(static_cast<float>(event.x), static_cast<float>(event.y));
    const Cell hit = HasPointer(event) ? HitTest(point, withoutCell) : kNothing;
    const std::uint32_t taken = hit == kNothing ? inFlags : inFlags | kHandled;

    if (IsPress(event)) {
        const bool repeat = IsRepeat(event);
        if (!capture) {
            // A repeat without a capture belongs to a press that began elsewhere.
            if (repeat)
                return inFlags;
            SPointerCapture c;
            c.onCell = hit.x >= 0;
            c.pressedCell = hit.x >= 0 ? hit : Cell{-1, -1};
            c.pressPosition = POINT{event.x, event.y};
            c.pressHit = hit;
            c.button = event.id;
            // The cursor and scroll target kept here are the starting point from which ThumbDrag
            // computes each position.
            c.pressCursor = cursor;
            c.pressScroll = D3DXVECTOR2(scrollTargetX, scrollTargetY);
            c.repeatDeadline =
                GetHighResolutionTime() + (g_DIApplication ? g_DIApplication->repeat_delay : 0.0);
            // While one button is held the other is ignored, and repeats pause when the pointer
            // leaves the pressed part.
            capture = c;
        } else if (capture->button != event.id || !(capture->pressHit == hit)) {
            return inFlags;
        }
        // Arrows and the bar beside the thumb act at once, on the press and on each repeat, as the
        // matching key inputs. A press on a cell only records the capture; its decision comes with
        // the release.
        if (left) {
            Input_ID id = static_cast<Input_ID>(0);
            if (hit.x == kHitArrow) {
                static constexpr Input_ID kArrowKeys[4] = {Input_Up, Input_Left, Input_Down,
                                                           Input_Right};
                id = kArrowKeys[std::clamp(hit.y, 0, 3)];
            } else if (hit.x == kHitBeforeThumb) {
                id = hit.y == 0 ? Input_PageUp : Input_PageLeft;
            } else if (hit.x == kHitAfterThumb) {
                id = hit.y == 0 ? Input_PageDown : Input_PageRight;
            }
            if (id != 0)
                return KeyPath(id, repeat, true, inFlags);
        }
        return taken;
    }

    // A release.
    if (!capture || capture->button != event.id)
        return inFlags;
    // Copied and cleared before acting, since the callbacks run from KeyPath may close the menu
    // and must not find the press still open.
    const SPointerCapture c = *capture;
    capture.reset();
    CWidgets& widgets = CWidgets::GetInstance();
    widgets.lastPointerX = kPointerInactive;
    widgets.lastPointerY = kPointerInactive;
    // The end of a thumb drag is not a click; the cursor is just brought back into view.
    if (c.pressHit.x == kHitThumb) {
        ScrollIntoView(cursor);
        return inFlags | kHandled;
    }
    bool act = false;
    if (!withoutCell) {
        const bool wholeRows = cursorSkin && cursorSkin->DrawsWholeRows();
        // The release must be on the pressed cell and the cursor in its row. The column may differ
        // when the cursor skin covers whole rows: with the cursor at (0, 5), a click on (2, 5)
        // acts, and it is (0, 5) that gets reported.
        act = hit.x >= 0 && hit == c.pressedCell && cursor.y == hit.y &&
              (cursor.x == hit.x || wholeRows) && GetItem(cursor) != nullptr;
    } else {
        // Without a cell, a right click acts wherever it lands, even outside the menu, while a
        // left click needs a cell or the menu's own area. A press that turned into a drag does
        // neither.
        act = !c.dragged && (!left || hit.x >= 0 || hit.x == kHitInside);
    }
    if (!act)
        return taken;
    return KeyPath(left ? Input_Decide : Input_Cancel, false, true, inFlags);
}

std::uint32_t CMenu2::HandleInput(const EventRecord& event, std::uint32_t inFlags) {
    const auto self = Self();
    // Another widget has finished with this input, so a press under way here is abandoned.
    if (inFlags & kHandledEnd) {
        capture.reset();
        return IsPointerEvent(event.id) ? inFlags : inFlags | kHandled;
    }
    switch (event.id) {
        case Input_MouseMove:
            return PointerMove(event, inFlags);
        case Input_MouseLeft:
        case Input_MouseRight:
            return MouseButton(event, inFlags);
        case Input_WheelUp:
        case Input_WheelDown:
            if (!IsPress(event))
                return inFlags;
            // Passed on as a pointer action, so the pointer is not warped to the cursor at each
            // wheel step.
            return KeyPath(static_cast<Input_ID>(event.id), IsRepeat(event), true, inFlags);
        default:
            break;
    }
    if (event.id < Input_Up || event.id > Input_Cancel)
        return inFlags;
    if (!IsPress(event))
        return inFlags;  // key releases do nothing
    return KeyPath(static_cast<Input_ID>(event.id), IsRepeat(event), false, inFlags);
}

// --- Warp, focus and layers -------------------------------------------------------------

SRectF CMenu2::CursorRect() {
    SRectF clipped;
    SRectF r = GetCellRect(cursor, &clipped);
    if (cursorSkin && cursorSkin->DrawsWholeRows()) {
        // A skin that covers whole rows stretches the rectangle over the row; top and bottom
        // remain those of the cell.
        r.left = layout.originX;
        r.right = layout.view.right;
        clipped.left = std::max(r.left, layout.view.left);
        // Keeps the right edge from falling left of the left edge when nothing of the row is
        // visible.
        clipped.right = std::max(clipped.left, std::min(r.right, layout.view.right));
    }
    return clipped;
}

void CMenu2::WarpPointerToCursor(bool immediate, bool force) {
    const auto self = Self();
    // Cleared before the early return, so a request that the setting turns down does not stay
    // pending.
    warpRequest = 0;
    const bool autoMove = Settings.CursorAutoMove != 0;
    if (!force && !autoMove)
        return;
    // Size, layout and chrome have to be current, in this order, before the cursor's rectangle can
    // be trusted as a target.
    AutoSize();
    UpdateLayout();
    PlaceChrome();
    const SRectF r = CursorRect();
    // Aims near the bottom right corner so that the pointer does not cover the text: for x from
    // 100 to 300 the target is 294, and for y from 48 to 72 it is 69. In a cell narrower than 12
    // pixels the middle is used, as 6 pixels from the right would lie left of it.
    const float cx = std::max((r.left + r.right) * 0.5f, r.right - 6.0f);
    const float cy = std::clamp((r.top + r.bottom) * 0.5f, r.bottom - 3.0f, r.bottom - 1.0f);
    const POINT target{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy)};
    // A forced warp with the setting off jumps and does not glide. The jump also cancels a glide
    // under way, which would otherwise go on moving the pointer and keep HitTest reporting
    // nothing.
    if (immediate || (force && !autoMove)) {
        SetPointerPosition(target);
        CancelCursorGlide();
    } else {
        StartCursorGlide(target);
    }
}

bool CMenu2::WarpPointer(bool immediate, bool force) {
    WarpPointerToCursor(immediate, force);
    return true;
}

void CMenu2::OnActiveGroupChanged(bool active) {
    const auto self = Self();
    // The cursor skin's state depends on the active group, so it is marked here and RefreshCursor
    // applies it at the next layout update.
    dirtyFlags |= kDirtyCursor | kDirtyChromeParts;
    if (onActiveGroupChanged) {
        const OnFlag callback = onActiveGroupChanged;
        callback(*this, active);
    }
}

void CMenu2::OnFocusChanged(bool focused) {
    const auto self = Self();
    if (hasFocus != focused) {
        hasFocus = focused;
        dirtyFlags |= kDirtyCursor;
    }
    // Called even when the focus state is unchanged, whereas the cursor is refreshed only on a
    // real change. `hasFocus` already holds the new value at this point.
    if (onFocusChanged) {
        const OnFlag callback = onFocusChanged;
        callback(*this, focused);
    }
}

}  // namespace menu2
