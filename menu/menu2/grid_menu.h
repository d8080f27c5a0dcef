#pragma once

// The grid menu: a table of selectable cells with an optional header row
// and header column, a cursor, a scrollable view that snaps to whole cells,
// optional scroll bars and four arrow buttons, and replaceable callbacks
// through which its owner reacts and customises drawing.
//
// Layout is lazy: setters only set dirty bits in `dirtyFlags`, and every
// reader (hit test, cursor move, drawing, the item accessors) brings the
// grid and the view up to date first. Every call out to a callback holds a
// shared pointer to the menu, so a callback may drop its owner's reference.
// User-interface thread, under the widgets lock.

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "base/math/d3dx_math.h"
#include "menu/menu2/control_appearances.h"
#include "menu/menu2/frame_appearance.h"
#include "menu/menu2/grid_item.h"
#include "menu/menu2/menu_font.h"
#include "menu/menu2/menu_input.h"
#include "menu/menu2/widgets.h"
#include "platform/win32_types.h"
#include "script/menus/main_frame.h"

namespace menu2 {

template <class X, class Y>
struct GridT {
    X x{};  // column; -1 the header column; below -1 a non-cell hit region
    Y y{};  // row
    friend bool operator==(const GridT&, const GridT&) = default;
};
using Cell = GridT<std::int32_t, std::int32_t>;

// Hit results below the cells.
inline constexpr std::int32_t kHitNothing = -1;
inline constexpr std::int32_t kHitThumb = -2;
inline constexpr std::int32_t kHitBeforeThumb = -3;
inline constexpr std::int32_t kHitAfterThumb = -4;
inline constexpr std::int32_t kHitArrow = -5;
inline constexpr std::int32_t kHitInside = -6;

// The automatic sentinel of sizes and positions: the smallest positive
// normal float (bit pattern 0x00800000).
inline constexpr float kAutoSize = std::numeric_limits<float>::min();

// dirtyFlags bits.
inline constexpr std::uint32_t kDirtyChrome = 0x1;
inline constexpr std::uint32_t kDirtyVBar = 0x10;
inline constexpr std::uint32_t kDirtyHBar = 0x20;
inline constexpr std::uint32_t kDirtyUpArrow = 0x100;
inline constexpr std::uint32_t kDirtyLeftArrow = 0x200;
inline constexpr std::uint32_t kDirtyDownArrow = 0x400;
inline constexpr std::uint32_t kDirtyRightArrow = 0x800;
inline constexpr std::uint32_t kDirtyChromeParts = 0xF30;
inline constexpr std::uint32_t kDirtyPosition = 0x10000;
inline constexpr std::uint32_t kDirtyGrid = 0x1000000;
inline constexpr std::uint32_t kDirtyView = 0x2000000;
inline constexpr std::uint32_t kDirtyCursor = 0x4000000;
inline constexpr std::uint32_t kDirtyGeometry = 0x8000000;
inline constexpr std::uint32_t kDirtyItemsHandedOut = 0xC000000;
inline constexpr std::uint32_t kDirtyItemsCleared = 0x7010001;

// The pointer moves this far from a press before the press counts as a drag.
inline constexpr std::int32_t kDragDistance = 4;
// Half the width of the band along a scroll bar in which a thumb drag holds.
inline constexpr float kThumbDragBand = 96.0f;
// Wheel steps closer than this in one direction do not wrap.
inline constexpr double kWheelBurstSeconds = 0.3;

class CMenu2;

// What a menu holds for its hovered or focused cell: the tooltip request
// it made, and the widget its cell-focus callback returned for `cell`.
struct focus_holder_t {
    std::uint32_t id = 0;
    Cell cell{-1, 0};
    CWidget* widget = nullptr;
    // Withdraws the request when still pending, else the shown balloon when
    // it came from the request; the holder's request is then empty.
    void reset();
    // When a widget is held and the widget container's focus is that
    // widget, the container's focus is cleared; the holder then forgets the
    // widget. Nothing with no widget held.
    void release();
    // release, then the cell becomes (-1, 0).
    void release_and_reset();
};

struct CMenu2Column {
    CMenu2Item header;
    std::deque<std::unique_ptr<CMenu2Item>> cells;  // top to bottom
};

// A chrome skin with its placement and an extra offset added to the computed
// position.
template <class Skin>
struct SChromeRecord {
    std::shared_ptr<Skin> skin;
    SPlacement placement;
    D3DXVECTOR2 offset{0.0f, 0.0f};
};

// What the layout computed (GetLayout).
struct SGridLayout {
    std::uint32_t columnCount = 0;
    std::uint32_t rowCount = 0;  // the length of the longest column
    float cellWidth = 1.0f;
    float cellHeight = 24.0f;
    D3DXVECTOR2 headerRowOrigin{0.0f, 0.0f};
    D3DXVECTOR2 headerRowCell{0.0f, 0.0f};
    D3DXVECTOR2 headerColumnOrigin{0.0f, 0.0f};
    D3DXVECTOR2 headerColumnCell{0.0f, 0.0f};
    float totalWidth = 0.0f;
    float totalHeight = 0.0f;
    float contentWidth = 0.0f;
    float contentHeight = 0.0f;
    SRectF view{};
    float viewRightInclusive = 0.0f;
    float viewBottomInclusive = 0.0f;
    std::int32_t firstColumn = 0;
    std::int32_t firstRow = 0;
    float originX = 0.0f;
    float originY = 0.0f;
    RECT cellClip{};
    RECT headerRowClip{};
    RECT headerColumnClip{};
    RECT cornerClip{};
    float cursorPixelX = 0.0f;
    float cursorPixelY = 0.0f;
};

// The pointer capture from a button press to its release.
struct SPointerCapture {
    bool onCell = false;
    Cell pressedCell{-1, -1};
    POINT pressPosition{};
    Cell pressHit{kHitNothing, 0};
    std::int32_t button = Input_MouseLeft;
    Cell pressCursor{};
    D3DXVECTOR2 pressScroll{0.0f, 0.0f};
    double repeatDeadline = 0.0;
    bool dragged = false;
};

class CMenu2 : public CWidget, public CAdvancable, public CHasChangeMouseCursor {
public:
    using OnSelect = std::function<void(CMenu2&, bool decide, const Cell* cell, bool byPointer)>;
    using OnPointer = std::function<bool(CMenu2&, POINT position, const Cell& hit, int hitKind)>;
    using OnFilter =
        std::function<Input_ID(CMenu2&, Input_ID id, bool repeat, bool byPointer, bool)>;
    using OnHitFilter = std::function<bool(CMenu2&, const Cell&, const SRectF&)>;
    using OnCursorChanged = std::function<void(CMenu2&, const Cell&)>;
    using OnScroll = std::function<void(CMenu2&, D3DXVECTOR2 target, D3DXVECTOR2 snapped)>;
    using OnFlag = std::function<void(CMenu2&, bool)>;
    using OnAdvance = std::function<void(CMenu2&, double dt)>;
    using OnDrawItem = std::function<void(const CMenu2&, const CMenu2Item::SDrawParam&)>;
    using OnItemBalloon =
        std::function<std::uint32_t(const CMenu2&, const CMenu2Item::SBalloonParam&)>;
    using OnDraw = std::function<bool(const CMenu2&, bool stencilPass)>;
    using OnDrawAfter = std::function<void(const CMenu2&, bool stencilPass)>;

    // Position and size may be kAutoSize. One empty column and the standard
    // skins; the clip rectangles start as the whole back buffer of the
    // size read when the first menu of the process was made.
    CMenu2(D3DXVECTOR2 position, D3DXVECTOR2 size, OnSelect onSelect);
    // As above, outside the widget container until Register.
    CMenu2(D3DXVECTOR2 position, D3DXVECTOR2 size, OnSelect onSelect, deferred_registration_t);
    ~CMenu2() override;
    // A menu owned by a shared pointer from the start, so that its own weak
    // pointer (shared_from_this) names that owner.
    static std::shared_ptr<CMenu2> Create(D3DXVECTOR2 position, D3DXVECTOR2 size,
                                          OnSelect onSelect);

    // --- Widget -------------------------------------------------------------
    bool WantsLongCancel() const override { return static_cast<bool>(longCancel); }
    bool WarpPointer(bool immediate, bool force) override;
    void Draw(bool stencilPass) override;
    std::uint32_t HandleInput(const EventRecord& event, std::uint32_t inFlags) override;
    void OnActiveGroupChanged(bool inActiveGroup) override;
    void OnFocusChanged(bool hasFocus) override;
    // The grid menu class itself, not its subclasses.
    std::uint32_t KindTag() const override;
    void Advance(double dt) override;

    // --- Model ----------------------------------------------------------------
    // The cell's item; null outside the columns, above row 0 or below the
    // column's end. Column -1 is the header column.
    CMenu2Item* GetItem(Cell cell) const;
    // n below 1 counts as 1; false (nothing changes) when a real column is
    // being filled and n would not keep it.
    bool SetColumnCount(std::int32_t n);
    // Appends to the current column (-1: the header column).
    // The added item; null (logged) when the current column does not exist.
    CMenu2Item* AddItem(std::unique_ptr<CMenu2Item> item);
    // Iterators into, and the n-th entry of, the current column's items
    // (n in 0 .. CurrentColumnSize() - 1).
    std::deque<std::unique_ptr<CMenu2Item>>::iterator ItemsBegin();
    std::deque<std::unique_ptr<CMenu2Item>>::iterator ItemsEnd();
    CMenu2Item* ItemAt(std::size_t n);
    CMenu2Item* ItemAtCell(Cell cell);
    CMenu2Item* CursorItem();
    // The cursor's item, or `defaultRecord` when there is none.
    CMenu2Item& CurrentRecord();
    std::size_t CurrentColumnSize() const;
    // The same count; sets no flag.
    std::size_t CurrentItemCount() const { return CurrentColumnSize(); }
    // The current column's list itself (the header column when
    // currentColumn is -1; an empty list when the column does not exist).
    std::deque<std::unique_ptr<CMenu2Item>>& CurrentList();
    // Sets the dirty bits of a wholesale change, releases the focus holder,
    // then destroys the current column's items, last first.
    void ClearItems();

    // --- Layout ---------------------------------------------------------------
    void SetSize(float width, float height);
    // The view size: when either component differs (NaN always does), stores
    // it and marks the grid and the widget changed.
    void SetViewSize(float w, float h) { SetSize(w, h); }
    // A menu font of kind 8 at `height` pixels (cell-cache page 256).
    void SetFontHeight(std::int32_t height);
    // The menu font, made on first use (height 20, the interface font).
    D3DFont* GetFont();
    const SGridLayout& GetLayout();
    void UpdateLayout();
    void UpdateGrid();
    void UpdateView();
    void AutoSize();
    void PlaceChrome();
    // Clamped into the scrollable range; false when the target is unchanged.
    bool SetScroll(D3DXVECTOR2 target);
    D3DXVECTOR2 ScrollTarget();
    bool SetScrollTarget(float x, float y) { return SetScroll(D3DXVECTOR2(x, y)); }
    // {columns, rows} of one page.
    Cell GetPageSize() const;
    SRectF GetCellRect(Cell cell) const;
    // Also the rectangle clipped to the view.
    SRectF GetCellRect(Cell cell, SRectF* clipped) const;
    void ScrollIntoView(Cell cell);
    void SetCursorAppearance(std::shared_ptr<CCursorAppearance> skin);

    // --- Cursor and input -------------------------------------------------------
    bool SetCursor(Cell requested, bool scrollIntoView);
    bool SetCursor(std::int32_t column, std::int32_t row, bool scrollIntoView) {
        return SetCursor(Cell{column, row}, scrollIntoView);
    }
    // Brings the layout up to date, then the cursor cell.
    const Cell& GetCursorCell() {
        UpdateLayout();
        return cursor;
    }
    // {accepted, moved}.
    std::pair<bool, bool> TryMoveTo(Cell cell, bool warp, bool keepScreenPosition,
                                    std::int32_t scrollMode);
    bool MoveUp(std::int32_t n, bool warp, bool keepScreenPosition, bool reveal);
    bool MoveDown(std::int32_t n, bool warp, bool keepScreenPosition, bool reveal);
    bool MoveLeft(std::int32_t n, bool warp, bool keepScreenPosition, bool reveal);
    bool MoveRight(std::int32_t n, bool warp, bool keepScreenPosition, bool reveal);
    bool MoveUpWrap(std::int32_t n, bool warp, bool keepScreenPosition, bool reveal);
    bool MoveDownWrap(std::int32_t n, bool warp, bool keepScreenPosition, bool reveal);
    bool MoveLeftWrap(std::int32_t n, bool warp, bool keepScreenPosition, bool reveal);
    bool MoveRightWrap(std::int32_t n, bool warp, bool keepScreenPosition, bool reveal);
    bool MoveY(std::int32_t delta, bool keepScreenPosition, bool wrapAllowed, bool warp,
               bool reveal);
    bool MoveX(std::int32_t delta, bool keepScreenPosition, bool wrapAllowed, bool warp,
               bool reveal);
    bool MoveYToEdge(std::int32_t delta, bool warp);
    bool MoveXToEdge(std::int32_t delta, bool warp);
    bool OnKey(Input_ID id, bool repeat, bool byPointer);
    // Moves the view by `rows` whole rows (up for negative), clamped to the
    // scrollable range; the cursor stays. False when the view did not move.
    bool ScrollRows(std::int32_t rows);
    // The menu takes the player's keys now: it is visible, enabled and the
    // front widget of the container.
    bool IsActive() const { return IsVisible() && IsEnabled() && IsFront(); }
    // An input handed over by the menu's owner: the key path of a pressed
    // input with the filters' last argument true, so a filter that held
    // the raw input back lets it pass now. Ids outside Up..Cancel and the
    // wheel are ignored (0).
    std::uint32_t FeedInput(Input_ID id, bool repeat, bool byPointer);
    void ReportSelect(bool decide, const Cell* cell, bool byPointer);
    Cell HitTest(D3DXVECTOR2 point, bool inside);
    void WarpPointerToCursor(bool immediate, bool force);

    // --- Callbacks --------------------------------------------------------------
    OnSelect onSelect;
    OnPointer onPointer;
    OnFilter onPreInput;
    OnFilter onInput;
    OnHitFilter onHitFilter;
    OnCursorChanged onCursorChanged;
    OnScroll onScroll;
    OnFlag onFocusChanged;
    OnFlag onActiveGroupChanged;
    OnAdvance onAdvance;
    OnDrawItem onDrawItem;
    OnItemBalloon onItemBalloon;
    OnDraw onDraw;
    OnDrawAfter onDrawAfter;

    // --- Settings ---------------------------------------------------------------
    float width;
    float height;
    bool wrapHorizontal = false;
    bool wrapVertical = false;
    // The vertical moves (Up, Down, the scroll and page inputs, Top and
    // Bottom) scroll the view by rows instead of moving the cursor: a list
    // that is read rather than chosen from.
    bool scrollMode = false;
    bool decideWithoutCell = false;
    bool cancelWithoutCell = true;
    bool decideNeedsHeldKey = false;
    bool cancelNeedsHeldKey = false;
    // Seconds; positive for a downward step, negated for an upward one.
    double lastWheelTime = 0.0;
    std::int32_t maxRepeatId = 18;
    std::shared_ptr<CLongCancel> longCancel;
    std::deque<std::unique_ptr<CMenu2Column>> columns;
    std::deque<std::unique_ptr<CMenu2Item>> headerColumn;
    std::int32_t currentColumn = 0;  // -1: the header column
    Cell cursor{0, 0};
    Cell previousCursor{0, -1};
    bool showCursor = true;
    bool showFrame = true;
    bool showScrollBars = true;
    bool vBarOnLeft = false;
    bool hBarOnTop = false;
    bool showArrows = true;
    bool cursorVisible = false;
    bool canScrollY = false;
    bool canScrollX = false;
    bool vBarShown = false;
    bool hBarShown = false;
    bool upArrowShown = false;
    bool leftArrowShown = false;
    bool downArrowShown = false;
    bool rightArrowShown = false;
    bool snapX = false;
    bool snapY = true;
    float scrollTargetX = 0.0f;
    float scrollTargetY = 0.0f;
    float scrollX = 0.0f;  // snapped
    float scrollY = 0.0f;
    float fixedCellWidth = 0.0f;  // 0: automatic
    float fixedCellHeight = 0.0f;
    float headerColumnWidth = kAutoSize;
    float headerRowHeight = kAutoSize;
    std::int32_t pageColumns = 0;  // 0: from the view
    std::int32_t pageRows = 0;
    SGridLayout layout;
    SharedFont font;
    bool fontRequested = false;  // the font was asked for once (made or not)
    // Replaces the menu font (an empty one leaves the menu without a font)
    // and marks the grid and the cells for a new layout.
    void SetFont(SharedFont f);
    // Stored for the owner that set them: option bits and the ready mark,
    // set once the owner has laid the menu out for the first time.
    std::uint32_t options = 0;
    bool ready = false;
    bool hasFocus = false;

    // --- Skins ------------------------------------------------------------------
    std::shared_ptr<CCursorAppearance> cursorSkin;
    std::shared_ptr<CFrameAppearance> frameSkin;
    SPlacement framePlacement;
    SChromeRecord<CStandardScrollBarAppearance> bars[2];  // vertical, horizontal
    SChromeRecord<CStandardButtonAppearance> arrows[4];   // up, left, down, right
    float frameScale = 1.0f;
    // The frame metrics the chrome is placed by ("mainFrame").
    SMainFrame metrics;

    // The record CurrentRecord hands out when the cursor has no item.
    CMenu2Item defaultRecord;

    // --- Input state --------------------------------------------------------------
    std::optional<SPointerCapture> capture;
    Cell hovered{kHitNothing, 0};
    focus_holder_t tooltip;

private:
    void Construct();
    std::shared_ptr<CMenu2> Self();
    float CellW() const;
    float CellH() const;
    void Snap(bool notify);
    void RefreshCursor();
    std::uint32_t ColumnLength(std::int32_t column) const;
    // One directional move: `vertical` on rows, else on columns; `forward`
    // down or right.
    bool Move(bool vertical, bool forward, std::int64_t n, bool warp, bool keepScreenPosition,
              bool reveal, bool wrap);
    void Reveal(bool up, bool warp);
    std::int32_t DrawState() const;
    // The cursor highlight and the cells of the view, then the header
    // column and row, each under its clip rectangle.
    void DrawCells(D3DFont* menuFont);
    // The cursor cell's rectangle as the cursor skin covers it, clipped to
    // the view.
    SRectF CursorRect();
    std::uint32_t PointerMove(const EventRecord& event, std::uint32_t inFlags);
    std::uint32_t ThumbDrag(const EventRecord& event, std::uint32_t inFlags);
    std::uint32_t MouseButton(const EventRecord& event, std::uint32_t inFlags);
    std::uint32_t KeyPath(Input_ID id, bool repeat, bool byPointer, std::uint32_t inFlags,
                          bool fed = false);
    void UpdateHover(D3DXVECTOR2 point);
    bool HeldKey(bool decide) const;
};

}  // namespace menu2
