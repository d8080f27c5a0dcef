// The grid menu's model and layout: columns of owned items, the grid and
// view computations, snapping, automatic sizes and the placement of the
// frame, scroll bars and arrow buttons.

#include "menu/menu2/grid_menu.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "app/shell_state.h"
#include "base/lock.h"
#include "base/log.h"
#include "device/gfx/d3d_application.h"
#include "device/text/d3d_font.h"
#include "menu/menu2/menu_globals.h"

namespace menu2 {

namespace {

// Half away from zero.
float RoundHalfAway(float v) {
    // Truncation cuts toward zero, so the half is added with the sign of the value: 2.5 gives 3
    // and -2.5 gives -3.
    return v >= 0.0f ? std::trunc(v + 0.5f) : std::trunc(v - 0.5f);
}

bool IsAuto(float v) {
    return v == kAutoSize;
}

struct BackBuffer {
    std::int32_t width;
    std::int32_t height;
};

// Starts from the shell's screen size and takes the Direct3D size only when both of its dimensions
// are set, so width and height come from the same source.
BackBuffer CurrentBackBuffer() {
    BackBuffer b{Shell.ScreenWidth, Shell.ScreenHeight};
    if (g_D3DApplication) {
        const auto& pp = g_D3DApplication->present_parameters;
        if (pp.BackBufferWidth > 0 && pp.BackBufferHeight > 0) {
            b.width = static_cast<std::int32_t>(pp.BackBufferWidth);
            b.height = static_cast<std::int32_t>(pp.BackBufferHeight);
        }
    }
    return b;
}

// Limits are tested while the value is still a float, which keeps the cast within integer range.
// With a limit of 640, -5 gives 0, 639.9 gives 639 and 700 gives 640.
std::int32_t ClipEdge(float v, std::int32_t limit) {
    if (!(v > 0.0f))
        return 0;  // also NaN
    if (v >= static_cast<float>(limit))
        return limit;
    return static_cast<std::int32_t>(v);
}

RECT ClipRect(float left, float top, float right, float bottom, const BackBuffer& b) {
    return RECT{ClipEdge(left, b.width), ClipEdge(top, b.height), ClipEdge(right, b.width),
                ClipEdge(bottom, b.height)};
}

// The measured extent is multiplied by the font's horizontal scale. A missing font, empty text or
// failed measurement counts as 0, so it cannot widen a column in AutoSize.
float TextWidth(D3DFont* font, const std::u16string& text) {
    if (!font || !font->shared || text.empty())
        return 0.0f;
    std::int32_t w = 0;
    std::int32_t h = 0;
    const char16_t* begin = text.data();
    if (FAILED(D3DFont::GetTextExtent(font->shared.get(), begin, begin + text.size(), &font->scale,
                                      font->flags, &w, &h, nullptr)))
        return 0.0f;
    return static_cast<float>(w) * font->scale.x;
}

std::deque<std::unique_ptr<CMenu2Item>>& NoItems() {
    static std::deque<std::unique_ptr<CMenu2Item>> none;
    none.clear();
    return none;
}

}  // namespace

// --- Tooltip holder ----------------------------------------------------------------

void focus_holder_t::reset() {
    if (id == 0)
        return;
    CWidgets& widgets = CWidgets::GetInstance();
    CCriticalSectionScope lock(GetWidgetsLock());
    // The holder's balloon may still be a request or already be on show. The id is compared in
    // both cases, so a balloon that has since been put up under another id stays.
    if (widgets.balloonRequest && widgets.balloonRequest->id == id) {
        widgets.balloonRequest.reset();
    } else if (widgets.balloon && widgets.balloonId == id) {
        widgets.balloon.reset();
        widgets.balloonId = 0;
    }
    id = 0;
}

// Gives up the focus only if it still belongs to the held widget; a focus that has moved on is
// left alone. The remembered cell is kept, and release_and_reset is the variant that forgets it
// too.
void focus_holder_t::release() {
    if (!widget)
        return;
    CWidgets& widgets = CWidgets::GetInstance();
    {
        CCriticalSectionScope lock(GetWidgetsLock());
        if (widgets.focus == widget)
            widgets.focus = nullptr;
    }
    widget = nullptr;
}

void focus_holder_t::release_and_reset() {
    release();
    cell = Cell{-1, 0};
}

// --- Construction ------------------------------------------------------------------

std::shared_ptr<CMenu2> CMenu2::Create(D3DXVECTOR2 position, D3DXVECTOR2 size, OnSelect select) {
    std::shared_ptr<CMenu2> menu(new CMenu2(position, size, std::move(select)));
    return menu;
}

CMenu2::CMenu2(D3DXVECTOR2 position, D3DXVECTOR2 size, OnSelect select)
    : CWidget(position.x, position.y),
      onSelect(std::move(select)),
      width(size.x),
      height(size.y),
      metrics(GetMainFrame()) {
    Construct();
}

CMenu2::CMenu2(D3DXVECTOR2 position, D3DXVECTOR2 size, OnSelect select, deferred_registration_t)
    : CWidget(position.x, position.y, deferred_registration_t{}),
      onSelect(std::move(select)),
      width(size.x),
      height(size.y),
      metrics(GetMainFrame()) {
    Construct();
}

void CMenu2::Construct() {
    // There is one column from the start, and SetColumnCount keeps at least one as well.
    columns.push_back(std::make_unique<CMenu2Column>());
    MenuGlobals& g = Globals();
    // The first menu records the back buffer size in the globals and later menus reuse it. It only
    // seeds the clip rectangles, which UpdateView replaces with ones cut to the current back
    // buffer.
    if (g.firstMenuBackBufferWidth <= 0 || g.firstMenuBackBufferHeight <= 0) {
        const BackBuffer b = CurrentBackBuffer();
        g.firstMenuBackBufferWidth = b.width;
        g.firstMenuBackBufferHeight = b.height;
    }
    const RECT whole{0, 0, g.firstMenuBackBufferWidth, g.firstMenuBackBufferHeight};
    layout.cellClip = whole;
    layout.headerRowClip = whole;
    layout.headerColumnClip = whole;
    layout.cornerClip = whole;

    frameSkin = std::make_shared<CStandardFrameAppearance>(0.0f, 0.0f);
    cursorSkin = std::make_shared<CStandardCursorAppearance>(0.0f, 0.0f);
    // Index 0 is the vertical bar and index 1 the horizontal one; PlaceChrome relies on this
    // order.
    for (std::int32_t i = 0; i < 2; ++i) {
        bars[i].skin = std::make_shared<CStandardScrollBarAppearance>(
            i, 0.0f, D3DXVECTOR2(0.0f, 0.0f), std::array<float, 4>{-2.0f, 0.25f, -2.0f, 0.25f});
    }
    // The arrow order is up, left, down, right, the same as in the shown and bits tables of
    // PlaceChrome.
    for (std::int32_t i = 0; i < 4; ++i)
        arrows[i].skin = std::make_shared<CStandardButtonAppearance>(i);
    onDrawItem = CMenu2Item::CDefaultDraw{};
    onItemBalloon = CMenu2Item::CDefaultBalloon{};
}

CMenu2::~CMenu2() {
    // Withdraws a balloon that was asked for by this menu, so it does not outlive the items it
    // describes.
    tooltip.reset();
}

std::shared_ptr<CMenu2> CMenu2::Self() {
    // Locking the weak pointer yields null instead of throwing when no shared_ptr owns the menu,
    // for example while it is being constructed or destroyed.
    return std::static_pointer_cast<CMenu2>(weak_from_this().lock());
}

std::uint32_t CMenu2::KindTag() const {
    // The exact dynamic type is compared, so a class derived from CMenu2 reports 0 unless it
    // overrides this.
    return typeid(*this) == typeid(CMenu2) ? kGridMenuKind : 0;
}

void CMenu2::Advance(double dt) {
    if (onAdvance) {
        // The handler may drop the last outside reference to the menu or assign a new onAdvance.
        // The local shared pointer keeps the menu alive, and the copied function object keeps the
        // running code from being destroyed under itself.
        const auto self = Self();
        const OnAdvance advance = onAdvance;
        advance(*this, dt);
    }
}

float CMenu2::CellW() const {
    // The fallback of 1 keeps the divisions in Snap and UpdateView valid while no layout has been
    // computed yet.
    return layout.cellWidth > 0.0f ? layout.cellWidth : 1.0f;
}

float CMenu2::CellH() const {
    return layout.cellHeight > 0.0f ? layout.cellHeight : 1.0f;
}

// --- Model ---------------------------------------------------------------------------

CMenu2Item* CMenu2::GetItem(Cell cell) const {
    // Column -1 addresses the header column, so it passes this test, while negative rows are
    // refused before the casts to size_t could turn them into huge indexes. The menu keeps
    // ownership of the item returned.
    if (cell.x < -1 || cell.y < 0)
        return nullptr;
    const std::deque<std::unique_ptr<CMenu2Item>>* list = nullptr;
    if (cell.x == -1) {
        list = &headerColumn;
    } else {
        if (static_cast<std::size_t>(cell.x) >= columns.size())
            return nullptr;
        list = &columns[static_cast<std::size_t>(cell.x)]->cells;
    }
    if (static_cast<std::size_t>(cell.y) >= list->size())
        return nullptr;
    return (*list)[static_cast<std::size_t>(cell.y)].get();
}

std::uint32_t CMenu2::ColumnLength(std::int32_t column) const {
    if (column == -1)
        return static_cast<std::uint32_t>(headerColumn.size());
    if (column < 0 || static_cast<std::size_t>(column) >= columns.size())
        return 0;
    return static_cast<std::uint32_t>(columns[static_cast<std::size_t>(column)]->cells.size());
}

// Refuses a count that would remove the current column: with column 2 current, 3 is accepted and 2
// is not. Counts below 1 are treated as 1. Columns are dropped from the end and take their items
// with them.
bool CMenu2::SetColumnCount(std::int32_t n) {
    n = std::max(n, 1);
    if (currentColumn >= 0 && n <= currentColumn)
        return false;
    const auto count = static_cast<std::size_t>(n);
    if (count != columns.size()) {
        dirtyFlags |= kDirtyGrid;
        while (columns.size() < count)
            columns.push_back(std::make_unique<CMenu2Column>());
        while (columns.size() > count)
            columns.pop_back();
    }
    return true;
}

// Appends to the current column, where -1 means the header column. The menu becomes the owner and
// the returned pointer is only borrowed. If there is no such column, the item is destroyed on
// return and the caller gets null, so a pointer saved before the call must not be used.
CMenu2Item* CMenu2::AddItem(std::unique_ptr<CMenu2Item> item) {
    if (!item)
        return nullptr;
    std::deque<std::unique_ptr<CMenu2Item>>* list = nullptr;
    if (currentColumn == -1)
        list = &headerColumn;
    else if (currentColumn >= 0 && static_cast<std::size_t>(currentColumn) < columns.size())
        list = &columns[static_cast<std::size_t>(currentColumn)]->cells;
    if (!list) {
        LogPrintf("menu: no column %d to add an item to", currentColumn);
        return nullptr;
    }
    list->push_back(std::move(item));
    dirtyFlags |= kDirtyGrid | kDirtyItemsHandedOut;
    return list->back().get();
}

std::deque<std::unique_ptr<CMenu2Item>>::iterator CMenu2::ItemsBegin() {
    dirtyFlags |= kDirtyItemsHandedOut;
    if (currentColumn == -1)
        return headerColumn.begin();
    if (currentColumn >= 0 && static_cast<std::size_t>(currentColumn) < columns.size())
        return columns[static_cast<std::size_t>(currentColumn)]->cells.begin();
    return NoItems().begin();
}

std::deque<std::unique_ptr<CMenu2Item>>::iterator CMenu2::ItemsEnd() {
    dirtyFlags |= kDirtyItemsHandedOut;
    if (currentColumn == -1)
        return headerColumn.end();
    if (currentColumn >= 0 && static_cast<std::size_t>(currentColumn) < columns.size())
        return columns[static_cast<std::size_t>(currentColumn)]->cells.end();
    return NoItems().end();
}

// Looks in the current column without refreshing the layout, unlike ItemAtCell and CursorItem,
// which bring the layout up to date first. An index past the end gives null.
CMenu2Item* CMenu2::ItemAt(std::size_t n) {
    dirtyFlags |= kDirtyItemsHandedOut;
    if (n >= CurrentColumnSize())
        return nullptr;
    return GetItem(Cell{currentColumn, static_cast<std::int32_t>(n)});
}

CMenu2Item* CMenu2::ItemAtCell(Cell cell) {
    UpdateLayout();
    dirtyFlags |= kDirtyItemsHandedOut;
    return GetItem(cell);
}

CMenu2Item* CMenu2::CursorItem() {
    UpdateLayout();
    dirtyFlags |= kDirtyItemsHandedOut;
    return GetItem(cursor);
}

// Hands out the menu's own defaultRecord when no item is under the cursor, so callers need no null
// test. Values written to that record stay in it and are seen by the next caller without an item.
CMenu2Item& CMenu2::CurrentRecord() {
    CMenu2Item* item = CursorItem();
    return item ? *item : defaultRecord;
}

std::size_t CMenu2::CurrentColumnSize() const {
    return ColumnLength(currentColumn);
}

std::deque<std::unique_ptr<CMenu2Item>>& CMenu2::CurrentList() {
    if (currentColumn == -1)
        return headerColumn;
    if (currentColumn >= 0 && static_cast<std::size_t>(currentColumn) < columns.size())
        return columns[static_cast<std::size_t>(currentColumn)]->cells;
    return NoItems();
}

void CMenu2::ClearItems() {
    dirtyFlags |= kDirtyItemsCleared;
    // The tooltip is withdrawn and its remembered cell forgotten before the items go, because both
    // may refer to an item about to be destroyed.
    tooltip.reset();
    tooltip.release_and_reset();
    if (currentColumn == -1) {
        // Items are removed one by one from the back, so each destructor runs while the items
        // before it still exist. Only the current column is emptied; the column itself stays.
        while (!headerColumn.empty())
            headerColumn.pop_back();
        headerColumn.shrink_to_fit();
    } else if (currentColumn >= 0 && static_cast<std::size_t>(currentColumn) < columns.size()) {
        auto& cells = columns[static_cast<std::size_t>(currentColumn)]->cells;
        while (!cells.empty())
            cells.pop_back();
        cells.shrink_to_fit();
    }
}

// --- Sizes and font ------------------------------------------------------------------

void CMenu2::SetSize(float w, float h) {
    if (w != width || h != height) {
        width = w;
        height = h;
        dirtyFlags |= kDirtyGrid | kDirtyChrome;
    }
}

void CMenu2::SetFont(SharedFont f) {
    font = std::move(f);
    // Set even when the new font is null, so that GetFont does not replace an explicit null with
    // its default font. UpdateGrid then falls back to a cell height of 24 unless a fixed height is
    // given.
    fontRequested = true;
    dirtyFlags |= kDirtyGrid | kDirtyChrome;
}

void CMenu2::SetFontHeight(std::int32_t pixels) {
    SFontRequest request;
    request.height = pixels;
    request.kind = 8;
    request.variantA = false;
    request.variantB = false;
    request.creationValue = 256;
    request.flags = 0;
    font = CreateSharedFont(request);
    fontRequested = true;
    dirtyFlags |= kDirtyGrid | kDirtyChrome;
}

D3DFont* CMenu2::GetFont() {
    if (!font && !fontRequested) {
        // Marked before the attempt, so the default font is tried once; if creation yields null,
        // later calls return null without trying again.
        fontRequested = true;
        font = CreateSharedFont(SFontRequest{20, 7, false, true, 0, 0});
    }
    return font.get();
}

// --- Layout --------------------------------------------------------------------------

const SGridLayout& CMenu2::GetLayout() {
    UpdateLayout();
    return layout;
}

// The order matters because each stage can raise the flag of the next: a changed grid dirties the
// view and the cursor, and a moved view dirties the cursor. The grid gets one repeat if it became
// dirty again during its own pass; a further change waits for the next call instead of looping
// here.
void CMenu2::UpdateLayout() {
    if (dirtyFlags & kDirtyGrid) {
        UpdateGrid();
        if (dirtyFlags & kDirtyGrid)
            UpdateGrid();
    }
    if (dirtyFlags & (kDirtyView | kDirtyPosition))
        UpdateView();
    if (dirtyFlags & kDirtyCursor)
        RefreshCursor();
}

void CMenu2::UpdateGrid() {
    // Cleared before the work, so a change raised during the pass is still pending afterwards.
    dirtyFlags &= ~kDirtyGrid;
    SGridLayout& l = layout;
    const SGridLayout before = l;

    l.columnCount = static_cast<std::uint32_t>(columns.size());
    std::uint32_t rows = 0;
    bool headerRow = false;
    for (const auto& column : columns) {
        // The row count is that of the longest column; shorter columns simply have no item in the
        // lower rows. The header column does not take part in this count.
        rows = std::max(rows, static_cast<std::uint32_t>(column->cells.size()));
        headerRow = headerRow || !column->header.text.empty();
    }
    l.rowCount = rows;
    bool headerCol = false;
    for (const auto& item : headerColumn)
        headerCol = headerCol || (item && !item->text.empty());

    const float columnsOrOne = static_cast<float>(std::max<std::uint32_t>(l.columnCount, 1));
    float headerWidth = 0.0f;
    // A fixed header width comes off the menu width first and the columns share the rest: width
    // 320, header 80 and 3 columns give a content width of 240 and cells of 80.
    if (headerColumnWidth > 0.0f && !IsAuto(headerColumnWidth)) {
        headerWidth = headerColumnWidth;
        l.contentWidth = std::max(width - headerWidth, 0.0f);
        l.cellWidth =
            fixedCellWidth > 0.0f ? fixedCellWidth : std::max(l.contentWidth / columnsOrOne, 1.0f);
    } else {
        // Without a fixed width the header column is one more equal slot, but only if one of its
        // items has text. Width 320 with 3 columns gives 4 slots of 80 with header text, and 3
        // slots of about 106.7 without.
        const float slots =
            static_cast<float>(std::max<std::uint32_t>(l.columnCount + (headerCol ? 1u : 0u), 1));
        l.cellWidth = fixedCellWidth > 0.0f ? fixedCellWidth : std::max(width / slots, 1.0f);
        headerWidth = headerCol ? l.cellWidth : 0.0f;
        l.contentWidth = std::max(width - headerWidth, 0.0f);
    }

    if (fixedCellHeight > 0.0f && !IsAuto(fixedCellHeight))
        l.cellHeight = fixedCellHeight;
    else if (D3DFont* f = GetFont())
        l.cellHeight = FontHeight(f);
    else
        l.cellHeight = 24.0f;
    float headerHeight = 0.0f;
    if (headerRowHeight > 0.0f && !IsAuto(headerRowHeight))
        headerHeight = headerRowHeight;
    else if (headerRow)
        headerHeight = l.cellHeight;
    l.contentHeight = std::max(height - headerHeight, 0.0f);

    l.headerColumnCell = D3DXVECTOR2(headerWidth, l.cellHeight);
    l.headerRowCell = D3DXVECTOR2(l.cellWidth, headerHeight);
    // The totals are never smaller than the content area, so a short grid has a scroll range of 0
    // and not a negative one. Ten rows of 20 in a content height of 150 give a total of 200 and a
    // range of 50.
    l.totalWidth = std::max(columnsOrOne * l.cellWidth, l.contentWidth);
    l.totalHeight = std::max(
        static_cast<float>(std::max<std::uint32_t>(l.rowCount, 1)) * l.cellHeight, l.contentHeight);
    // Truncating means that an overhang of less than one pixel, often just rounding from the
    // division above, does not make the menu scrollable.
    canScrollX = std::trunc(l.totalWidth - l.contentWidth) > 0.0f;
    canScrollY = std::trunc(l.totalHeight - l.contentHeight) > 0.0f;

    dirtyFlags |= kDirtyGeometry;
    // View, cursor and chrome are recomputed only if a resulting size or count differs. Edits that
    // leave the grid as it was, such as adding to a column shorter than the longest, stop here.
    const bool changed = before.columnCount != l.columnCount || before.rowCount != l.rowCount ||
                         before.cellWidth != l.cellWidth || before.cellHeight != l.cellHeight ||
                         before.totalWidth != l.totalWidth || before.totalHeight != l.totalHeight ||
                         before.contentWidth != l.contentWidth ||
                         before.contentHeight != l.contentHeight ||
                         !(before.headerColumnCell == l.headerColumnCell) ||
                         !(before.headerRowCell == l.headerRowCell);
    if (changed)
        dirtyFlags |= kDirtyView | kDirtyCursor | kDirtyChromeParts;
}

// Derives the drawn scroll position from the target, rounded to whole cells on a snapping axis and
// to whole pixels otherwise. With cells of 20, a target of 45 is 2.25 cells and gives 40. The
// target itself is left as it is, so small scroll steps add up until they reach the next cell.
void CMenu2::Snap(bool notify) {
    const float sx =
        snapX ? RoundHalfAway(scrollTargetX / CellW()) * CellW() : RoundHalfAway(scrollTargetX);
    const float sy =
        snapY ? RoundHalfAway(scrollTargetY / CellH()) * CellH() : RoundHalfAway(scrollTargetY);
    if (sx == scrollX && sy == scrollY)
        return;
    scrollX = sx;
    scrollY = sy;
    dirtyFlags |= kDirtyView | kDirtyCursor | kDirtyChromeParts;
    // The cells move even if the pointer stands still, so a pointer event is asked for to find out
    // what is now under it.
    CWidgets::GetInstance().forcePointerEvent = true;
    // The position and flags are already stored, so the handler sees the new state. As in Advance,
    // the menu and the function object are held for the length of the call.
    if (notify && onScroll) {
        const auto self = Self();
        const OnScroll scrolled = onScroll;
        scrolled(*this, D3DXVECTOR2(scrollTargetX, scrollTargetY), D3DXVECTOR2(scrollX, scrollY));
    }
}

// Stores the target clamped to the scroll range and lets Snap derive the drawn position. The
// result tells whether the target changed, not whether anything moved: with snapped cells of 20,
// going from 40 to 45 returns true although the drawn position stays at 40.
bool CMenu2::SetScroll(D3DXVECTOR2 target) {
    // The clamp below uses the totals and the scroll flags, so a pending grid change has to be
    // worked in first.
    if (dirtyFlags & kDirtyGrid)
        UpdateGrid();
    const auto clampTo = [](float v, float range) {
        // NaN is caught here because std::clamp would pass it through. The upper bound is kept at
        // 0 or more since std::clamp requires it not to be below the lower one.
        if (std::isnan(v))
            return 0.0f;
        return std::clamp(v, 0.0f, std::max(range, 0.0f));
    };
    const float x = canScrollX ? clampTo(target.x, layout.totalWidth - layout.contentWidth) : 0.0f;
    const float y =
        canScrollY ? clampTo(target.y, layout.totalHeight - layout.contentHeight) : 0.0f;
    if (x == scrollTargetX && y == scrollTargetY)
        return false;
    scrollTargetX = x;
    scrollTargetY = y;
    Snap(true);
    return true;
}

D3DXVECTOR2 CMenu2::ScrollTarget() {
    if (dirtyFlags & kDirtyGrid)
        UpdateGrid();
    if (dirtyFlags & (kDirtyView | kDirtyPosition))
        UpdateView();
    return D3DXVECTOR2(scrollTargetX, scrollTargetY);
}

void CMenu2::UpdateView() {
    if (dirtyFlags & kDirtyPosition)
        dirtyFlags |= kDirtyChromeParts;
    // Setting the old target again clamps it to a range that may have shrunk, for example after
    // items were removed.
    SetScroll(D3DXVECTOR2(scrollTargetX, scrollTargetY));
    Snap(true);  // the cell size may have changed under an unchanged target
    // Cleared only after Snap, because Snap raises the view flag itself and would otherwise leave
    // the view dirty after every scroll.
    dirtyFlags &= ~(kDirtyView | kDirtyPosition);

    SGridLayout& l = layout;
    const std::int32_t oldRow = l.firstRow;
    const std::int32_t oldColumn = l.firstColumn;
    const float oldX = l.originX;
    const float oldY = l.originY;
    // Adding half a cell before truncating skips a leading cell once half of it is scrolled away:
    // with cells of 20, a scroll of 29 gives index 1 and 30 gives 2. Negative and NaN results give
    // 0, and the cap is the count itself, so the index can be one past the last cell.
    const auto first = [](float scroll, float cell, std::uint32_t count) {
        const float v = std::trunc(scroll / cell + 0.5f);
        if (!(v > 0.0f))
            return 0;
        return static_cast<std::int32_t>(std::min(v, static_cast<float>(count)));
    };
    l.firstRow = first(scrollY, CellH(), l.rowCount);
    l.firstColumn = first(scrollX, CellW(), l.columnCount);
    const float hc = width - l.contentWidth;
    const float hr = height - l.contentHeight;
    // The origin is the screen position of the first visible cell, not of the grid's start. With x
    // 100, a header of 80, a scroll of 30, cells of 20 and first column 2, it is 100 + 80 - 30 +
    // 40 = 190.
    l.originX = x + hc - scrollX + static_cast<float>(l.firstColumn) * l.cellWidth;
    l.originY = y + hr - scrollY + static_cast<float>(l.firstRow) * l.cellHeight;
    l.headerRowOrigin = D3DXVECTOR2(l.originX, y);
    l.headerColumnOrigin = D3DXVECTOR2(x, l.originY);
    l.view = SRectF{x + hc, y + hr, x + width, y + height};
    l.viewRightInclusive = l.view.right - 1.0f;
    l.viewBottomInclusive = l.view.bottom - 1.0f;
    const BackBuffer b = CurrentBackBuffer();
    // Four clip areas meet at the view's top left corner: the cells, the header row above them,
    // the header column beside them and the corner. Each is cut to the back buffer.
    l.cellClip = ClipRect(l.view.left, l.view.top, l.view.right, l.view.bottom, b);
    l.headerRowClip = ClipRect(l.view.left, y, l.view.right, l.view.top, b);
    l.headerColumnClip = ClipRect(x, l.view.top, l.view.left, l.view.bottom, b);
    l.cornerClip = ClipRect(x, y, l.view.left, l.view.top, b);

    dirtyFlags |= kDirtyGeometry;
    if (oldRow != l.firstRow || oldColumn != l.firstColumn || oldX != l.originX ||
        oldY != l.originY)
        dirtyFlags |= kDirtyCursor;
}

// Page sizes set by the owner win for each axis; otherwise the number of whole cells that fit is
// used, at least 1. A content width of 240 with cells of 50 gives 4.
Cell CMenu2::GetPageSize() const {
    const auto fit = [](float content, float cell) {
        if (!(cell > 0.0f))
            return 1;
        const float n = std::trunc(content / cell);
        // The cap is the largest float below 2^31, so the cast cannot overflow.
        return n >= 1.0f ? static_cast<std::int32_t>(std::min(n, 2147483520.0f)) : 1;
    };
    if (pageColumns > 0 && pageRows > 0)
        return Cell{pageColumns, pageRows};
    return Cell{pageColumns > 0 ? pageColumns : fit(layout.contentWidth, layout.cellWidth),
                pageRows > 0 ? pageRows : fit(layout.contentHeight, layout.cellHeight)};
}

// Works from the stored layout without refreshing it, so pending changes must be applied with
// UpdateLayout first. The cell is not checked against the grid, and the rectangle may lie partly
// or wholly outside the view.
SRectF CMenu2::GetCellRect(Cell cell) const {
    SRectF r;
    r.left =
        x + (width - layout.contentWidth) - scrollX + static_cast<float>(cell.x) * layout.cellWidth;
    r.top = y + (height - layout.contentHeight) - scrollY +
            static_cast<float>(cell.y) * layout.cellHeight;
    r.right = r.left + layout.cellWidth;
    r.bottom = r.top + layout.cellHeight;
    return r;
}

SRectF CMenu2::GetCellRect(Cell cell, SRectF* clipped) const {
    const SRectF r = GetCellRect(cell);
    if (clipped) {
        const SRectF& v = layout.view;
        clipped->left = std::max(r.left, v.left);
        clipped->top = std::max(r.top, v.top);
        // Right and bottom are held at or beyond left and top, so a cell outside the view yields
        // an empty rectangle and not an inverted one: a cell from 60 to 80 in a view from 100 to
        // 200 becomes 100 to 100.
        clipped->right = std::max(clipped->left, std::min(r.right, v.right));
        clipped->bottom = std::max(clipped->top, std::min(r.bottom, v.bottom));
    }
    return r;
}

void CMenu2::ScrollIntoView(Cell cell) {
    const SRectF r = GetCellRect(cell);
    const SRectF& v = layout.view;
    float tx = scrollTargetX;
    float ty = scrollTargetY;
    // The target moves by just the overhang, and one of up to a pixel is ignored so rounding
    // causes no scrolling. A cell from 190 to 210 in a view ending at 200 adds 10. The leading
    // edge is tested first, so it wins when a cell is larger than the view.
    if (r.left + 1.0f < v.left)
        tx -= v.left - r.left;
    else if (r.right - 1.0f > v.right)
        tx += r.right - v.right;
    if (r.top + 1.0f < v.top)
        ty -= v.top - r.top;
    else if (r.bottom - 1.0f > v.bottom)
        ty += r.bottom - v.bottom;
    SetScroll(D3DXVECTOR2(tx, ty));
}

// Replaces each size or position still set to automatic with a measured one. The order is needed:
// the header sizes are added into width and height, and those are used to centre the menu. The
// results overwrite the automatic marker, so later item changes do not resize the menu.
void CMenu2::AutoSize() {
    D3DFont* f = GetFont();
    const float fontHeight = f ? FontHeight(f) : 24.0f;
    if (IsAuto(headerColumnWidth)) {
        float widest = 0.0f;
        for (const auto& item : headerColumn) {
            if (item)
                widest = std::max(widest, TextWidth(f, item->text));
        }
        headerColumnWidth = widest;
        dirtyFlags |= kDirtyGrid | kDirtyChrome;
    }
    if (IsAuto(headerRowHeight)) {
        bool any = false;
        for (const auto& column : columns)
            any = any || !column->header.text.empty();
        headerRowHeight = any ? fontHeight : 0.0f;
        dirtyFlags |= kDirtyGrid | kDirtyChrome;
    }
    if (IsAuto(width)) {
        float widest = 0.0f;
        for (const auto& column : columns) {
            widest = std::max(widest, TextWidth(f, column->header.text));
            for (const auto& item : column->cells) {
                if (item)
                    widest = std::max(widest, TextWidth(f, item->text));
            }
        }
        // Adding 0.9 before truncating rounds most fractions up and leaves whole values alone:
        // 120.3 becomes 121 and 120 stays 120.
        width = std::trunc(widest + headerColumnWidth + 0.9f);
        dirtyFlags |= kDirtyGrid | kDirtyChrome;
    }
    if (IsAuto(height)) {
        std::size_t longest = headerColumn.size();
        for (const auto& column : columns)
            longest = std::max(longest, column->cells.size());
        height = std::trunc(fontHeight * static_cast<float>(longest) + headerRowHeight + 0.9f);
        dirtyFlags |= kDirtyGrid | kDirtyChrome;
    }
    if (IsAuto(x) || IsAuto(y)) {
        // Centres on the current back buffer with the final size: 1280 pixels and a width of 400
        // give 440.
        const BackBuffer b = CurrentBackBuffer();
        if (IsAuto(x))
            x = std::trunc((static_cast<float>(b.width) - width) * 0.5f + 0.5f);
        if (IsAuto(y))
            y = std::trunc((static_cast<float>(b.height) - height) * 0.5f + 0.5f);
        dirtyFlags |= kDirtyPosition;
    }
}

// --- Chrome -----------------------------------------------------------------------------

void CMenu2::PlaceChrome() {
    // The layout comes first since it can raise the chrome flags tested below. The frame is then
    // handled before the bars and arrows, because their placement uses the frame's scale.
    UpdateLayout();
    const SGridLayout& l = layout;
    if (dirtyFlags & kDirtyChrome) {
        dirtyFlags &= ~kDirtyChrome;
        const float oldScale = frameScale;
        if (showFrame && frameSkin) {
            frameSkin->SetSize(width, height);
            const float fx = RoundHalfAway(x);
            const float fy = RoundHalfAway(y);
            // The placement is invalidated only if its rounded position really moved, so moves of
            // a fraction of a pixel cost nothing.
            if (framePlacement.x != fx || framePlacement.y != fy) {
                framePlacement.x = fx;
                framePlacement.y = fy;
                framePlacement.Invalidate();
            }
            frameScale = frameSkin->scale;
        } else {
            frameScale = frameSkin ? frameSkin->scale : 1.0f;
        }
        if (frameScale != oldScale)
            dirtyFlags |= kDirtyChromeParts;
    }
    if (!(dirtyFlags & kDirtyChromeParts))
        return;

    bool anyCells = false;
    for (const auto& column : columns)
        anyCells = anyCells || !column->cells.empty();
    // Vertical controls need at least one cell in some column, while horizontal ones are also
    // allowed for several empty columns.
    const bool v = l.contentHeight > 0.0f && anyCells;
    const bool h = l.contentWidth > 0.0f && (v || columns.size() > 1);
    vBarShown = showScrollBars && v && canScrollY;
    hBarShown = showScrollBars && h && canScrollX;
    upArrowShown = leftArrowShown = downArrowShown = rightArrowShown = false;
    if (showArrows && IsInActiveGroup()) {
        // An arrow shows while at least one pixel can still be scrolled its way.
        upArrowShown = v && canScrollY && scrollY >= 1.0f;
        downArrowShown = v && canScrollY && l.totalHeight - l.contentHeight - scrollY >= 1.0f;
        leftArrowShown = h && canScrollX && scrollX >= 1.0f;
        rightArrowShown = h && canScrollX && l.totalWidth - l.contentWidth - scrollX >= 1.0f;
        // With wrapping, movement continues past either end, so one visible arrow brings its
        // opposite along.
        if (wrapHorizontal && (leftArrowShown || rightArrowShown))
            leftArrowShown = rightArrowShown = true;
        if (wrapVertical && (upArrowShown || downArrowShown))
            upArrowShown = downArrowShown = true;
    }

    const float s = frameSkin ? frameSkin->scale : 1.0f;
    const auto M = [this](int i) {
        return static_cast<float>(metrics.values[static_cast<std::size_t>(i)]);
    };
    const float hr = height - l.contentHeight;
    const float hc = width - l.contentWidth;
    // The probe carries only the current scale; the skins are asked for their rectangles with it
    // to learn their sizes, not their positions.
    SPlacement probe;
    probe.scale = frameScale;
    probe.alpha = 1.0f;
    const auto place = [this](SPlacement& p, float px, float py) {
        if (p.x != px || p.y != py || p.scale != frameScale) {
            p.x = px;
            p.y = py;
            p.scale = frameScale;
            p.Invalidate();
        }
    };
    const auto layoutSkin = [](CAppearance& skin) {
        if (skin.changed) {
            // Cleared before Layout runs, so a change raised by Layout itself is not lost.
            skin.changed = false;
            skin.Layout();
        }
    };
    const auto setBar = [](CStandardScrollBarAppearance& bar, float length, float page,
                           std::int32_t position) {
        if (bar.length != length || bar.minimum != 0 || bar.maximum != 1000 || bar.page != page ||
            bar.position != position) {
            bar.length = length;
            bar.minimum = 0;
            bar.maximum = 1000;
            bar.page = page;
            bar.position = position;
            bar.changed = true;
        }
    };
    // Maps the scroll onto the bar's 0 to 1000 scale: 30 in a range of 120 gives 250. The clamp
    // also covers a snapped position that was rounded past the end of the range.
    const auto barPosition = [](float scroll, float range) {
        if (!(range > 0.0f))
            return 0;
        const float p = std::trunc(scroll * 1000.0f / range);
        return static_cast<std::int32_t>(std::clamp(p, 0.0f, 1000.0f));
    };
    const float safeScale = frameScale != 0.0f ? frameScale : 1.0f;

    float bw = 0.0f;
    float bh = 0.0f;
    if (vBarShown && bars[0].skin) {
        auto& rec = bars[0];
        const SRectF r = rec.skin->GetBarRect(probe);
        // The thickness is measured even if the bar itself is not dirty, because the arrow
        // positions below depend on it.
        bw = r.right - r.left;
        if (dirtyFlags & kDirtyVBar) {
            // The thickness is taken off the length and the result divided by the scale, since the
            // skin is given its length unscaled: a content height of 240, a thickness of 16 and a
            // scale of 2 give 112.
            const float length = std::trunc((l.contentHeight - bw) / safeScale);
            const float page = std::clamp(
                l.totalHeight > 0.0f ? l.contentHeight / l.totalHeight : 1.0f, 0.0f, 1.0f);
            setBar(*rec.skin, length, page, barPosition(scrollY, l.totalHeight - l.contentHeight));
            float bx = M(6) * s + width + bw;
            // Mirrors the offset across the menu's width: 310 on a menu 300 wide becomes -10, the
            // same distance outside the left edge.
            if (vBarOnLeft)
                bx = width - bx;
            place(rec.placement, RoundHalfAway(bx + x + rec.offset.x + 0.5f),
                  RoundHalfAway(M(7) * s + hr + std::trunc(bw / 2.0f) + y + rec.offset.y));
            layoutSkin(*rec.skin);
        }
    }
    if (hBarShown && bars[1].skin) {
        auto& rec = bars[1];
        const SRectF r = rec.skin->GetBarRect(probe);
        bh = r.bottom - r.top;
        if (dirtyFlags & kDirtyHBar) {
            // Same steps as for the vertical bar with the axes exchanged; here the offset is
            // mirrored across the height to put the bar on top.
            const float length = std::trunc((l.contentWidth - bh) / safeScale);
            const float page =
                std::clamp(l.totalWidth > 0.0f ? l.contentWidth / l.totalWidth : 1.0f, 0.0f, 1.0f);
            setBar(*rec.skin, length, page, barPosition(scrollX, l.totalWidth - l.contentWidth));
            float by = M(6) * s + height + bh;
            if (hBarOnTop)
                by = height - by;
            place(rec.placement,
                  RoundHalfAway(M(7) * s + hc + std::trunc(bh / 2.0f) + x + rec.offset.x),
                  RoundHalfAway(by + y + rec.offset.y + 0.5f));
            layoutSkin(*rec.skin);
        }
    }

    const float hx = std::trunc(width / 2.0f);
    const float hy = std::trunc(height / 2.0f);
    // Half the thickness of each visible bar, used to shift the arrows; a hidden bar shifts
    // nothing.
    const float vb = vBarShown ? bw / 2.0f : 0.0f;
    const float hb = hBarShown ? bh / 2.0f : 0.0f;
    const bool shown[4] = {upArrowShown, leftArrowShown, downArrowShown, rightArrowShown};
    const std::uint32_t bits[4] = {kDirtyUpArrow, kDirtyLeftArrow, kDirtyDownArrow,
                                   kDirtyRightArrow};
    for (int i = 0; i < 4; ++i) {
        auto& rec = arrows[i];
        if (!shown[i] || !(dirtyFlags & bits[i]) || !rec.skin)
            continue;
        const SRectF r = rec.skin->GetRect(probe);
        const float w = r.right - r.left;
        const float ah = r.bottom - r.top;
        const float ox = rec.offset.x;
        const float oy = rec.offset.y;
        float px = 0.0f;
        float py = 0.0f;
        // Each arrow is anchored to the middle of its side and moved outward by half its own size.
        // The down arrow also clears the horizontal bar, and both side arrows shift right by half
        // the vertical bar.
        switch (i) {
            case 0:
                px = x + ox + M(8) * s + hx;
                py = y + oy + M(9) * s - ah / 2.0f;
                break;
            case 2:
                px = x + ox + M(10) * s + hx;
                py = y + height + oy + M(11) * s + ah / 2.0f + hb;
                break;
            case 1:
                px = x + ox + M(12) * s - w / 2.0f + vb;
                py = y + oy + M(13) * s + hy;
                break;
            default:
                px = x + width + ox + M(14) * s + w / 2.0f + vb;
                py = y + oy + M(15) * s + hy;
                break;
        }
        place(rec.placement, RoundHalfAway(px), RoundHalfAway(py));
        layoutSkin(*rec.skin);
    }
    // Cleared last, because the bar and arrow sections above still test their own bits.
    dirtyFlags &= ~kDirtyChromeParts;
}

void CMenu2::SetCursorAppearance(std::shared_ptr<CCursorAppearance> skin) {
    if (skin == cursorSkin)
        return;
    cursorSkin = std::move(skin);
    dirtyFlags |= kDirtyView | kDirtyCursor | kDirtyGeometry;
    if (cursorSkin) {
        // A new skin knows nothing of the menu yet, so it is given the current cell size, draw
        // state and cursor cell at once. A null skin is accepted and skips this.
        cursorSkin->SetSize(layout.cellWidth, layout.cellHeight);
        cursorSkin->SetDrawState(!inActiveGroup || !hasFocus, DrawState());
        if (cursorSkin->SetCell(cursor.x, cursor.y))
            cursorSkin->Reset();
    }
}

// Gives the state numbers documented for SDrawParam. The group is tested first, so a menu outside
// the active group reports 2 even if hasFocus is set.
std::int32_t CMenu2::DrawState() const {
    if (!inActiveGroup)
        return 2;
    return hasFocus ? 0 : 1;
}

}  // namespace menu2
