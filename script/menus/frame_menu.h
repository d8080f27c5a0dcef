#pragma once

// Frame menus: the framed, scrollable list panels of the scenario engine
// (the choice menu, message boxes, the title). Every live menu is in one menu
// list in creation order; at most one has the focus and receives the input.
// A menu reports everything that happens to it through its callback
// (events below). The frame runs UpdateMenus once per update and DrawMenus
// once per draw; the main window passes its mouse moves and its destruction
// to MenuWindowHook.
//
// Menus are made with `new` and destroyed with `delete` by their owners; a
// callback may destroy any menu (its own too), so code that called one asks
// IsLiveMenu before it touches a menu again. User-interface thread only.

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ref.h"
#include "base/text/logfont.h"
#include "device/gfx/d3d_constants.h"
#include "platform/win32_types.h"
#include "script/menus/balloon.h"

class D3DFont;
class D3DTexture;

// Position and size value meaning "centred" and "fit the content".
inline constexpr std::int32_t kMenuAuto = INT_MIN;

// Item flags.
inline constexpr std::uint32_t kItemNoHighlight = 0x2;
inline constexpr std::uint32_t kItemCentred = 0x4;
inline constexpr std::uint32_t kItemDisabled = 0x8;  // skipped by the cursor, not selectable
inline constexpr std::uint32_t kItemNotDecidable = 0x10;
inline constexpr std::uint32_t kItemRightAligned = 0x20;

// Menu flags.
inline constexpr std::uint32_t kMenuDrawn = 0x1;
inline constexpr std::uint32_t kMenuInactive = 0x2;
inline constexpr std::uint32_t kMenuHidden = 0x4;
inline constexpr std::uint32_t kMenuFreeScroll = 0x8;
inline constexpr std::uint32_t kMenuNoArrows = 0x10;
inline constexpr std::uint32_t kMenuNoThumb = 0x20;
inline constexpr std::uint32_t kMenuWrap = 0x40;
inline constexpr std::uint32_t kMenuExclusive = 0x80;
inline constexpr std::uint32_t kMenuNoEdges = 0x100;
inline constexpr std::uint32_t kMenuNoBackground = 0x200;
inline constexpr std::uint32_t kMenuPlacePointer = 0x400;
inline constexpr std::uint32_t kMenuNoInputLock = 0x800;
inline constexpr std::uint32_t kMenuPointerFollows = 0x1000;
inline constexpr std::uint32_t kMenuMovedByKeys = 0x2000;
inline constexpr std::uint32_t kMenuPageRows = 0x4000;
inline constexpr std::uint32_t kMenuClosing = 0x8000;
inline constexpr std::uint32_t kMenuBokeh = 0x20000;
inline constexpr std::uint32_t kMenuBokehActive = 0x40000;

// Events; "handled" is a non-zero callback result.
enum MenuEvent : std::int32_t {
    kMenuOpen = 0,          // handled: the menu is destroyed, Open returns null
    kMenuDecide = 1,        // row; -1 for a click deciding nothing (handled: the update stops)
    kMenuCancel = 2,        // selected row
    kMenuPointerPanel = 3,  // pointer packed x | y << 16
    kMenuPointerScroll = 4,
    kMenuPageUp = 5,  // handled: no default page move
    kMenuPageDown = 6,
    kMenuLeft = 7,
    kMenuRight = 8,
    kMenuUp = 9,  // handled: no default move
    kMenuDown = 10,
    kMenuArrowUp = 11,  // by a scroll arrow, before 9 / 10
    kMenuArrowDown = 12,
    kMenuWheel = 13,             // signed row steps; handled: no default scroll
    kMenuSelectionChanged = 14,  // new row, or -1 when the focus left
    kMenuBeforeDraw = 15,        // handled: nothing is drawn
    kMenuDrawRow = 16,           // MenuRowDraw*; handled: no default row drawing
    kMenuFrame = 17,             // per frame for the focused menu
    kMenuAfterDraw = 18,         //
    kMenuOverlay = 19,           // after all menus were drawn
    kMenuDestroyed = 20,         //
    kMenuFocusLeaving = 21,      // the menu taking the focus; handled: no 14 with -1
    kMenuFocusArriving = 22,     // selected row; handled: no 14
};

// A row. The menu copies the record it is given.
struct MenuItem {
    std::uint32_t flags = 0;
    std::u16string text;  // may hold line feeds
    std::uint32_t colour = 0xFFFFFFFFu;
    std::optional<std::u16string> tooltip;
    std::int32_t value = 0;  // the owner's; the menu never reads it
    RECT extent{};           // set by AddItem: 0, 0, text width, row height
};

// The record of event 16.
struct MenuRowDraw {
    std::int32_t index = 0;
    // The row on the screen: content left, row top, text width, row height.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    const MenuItem* item = nullptr;
    MenuItem clipped;  // the item with its extent's top and bottom clipped to the content
};

class CMenu;
// (menu, event, argument, user data) -> handled. The argument is an integer,
// a MenuRowDraw* (event 16) or a CMenu* (event 21).
using MenuCallback = std::function<std::int32_t(CMenu& menu, std::int32_t event,
                                                std::intptr_t argument, void* user)>;

// The blurred background effect's state for one menu.
struct BokehHolder {
    std::shared_ptr<void> instance;
};

class CMenu {
public:
    // Fields initialised, appended to the menu list; the first menu of the
    // run reads the frame metrics.
    CMenu();
    // Leaves the list, event 20, releases textures, fonts and items, passes
    // the focus on.
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // Sets the menu up (centred x, `y`, the row height, callback, flags plus
    // kMenuPlacePointer, fitted size), sets the input lock unless `flags`
    // hold any of 0x8802, sends event 0 (handled: the menu is destroyed and
    // null returned), takes the default frame textures and the default font.
    // Does not take the focus.
    CMenu* Open(std::int32_t y, std::int32_t row_height, MenuCallback callback, void* user,
                std::uint32_t flags);
    // Copies `item` as a new row; the row's index.
    std::int32_t AddItem(const MenuItem& item);
    // The five frame textures from `path` with the digit 0..4 before the
    // extension; a missing file leaves its slot empty; null empties all.
    void SetFrame(const char16_t* path);
    // Copies the description and makes the menu font again; the creation's
    // result (no font on failure).
    HRESULT SetFont(const FontSpec& description);
    // The callback's result with the menu's user data; 0 without a callback.
    std::int32_t CallCallback(std::int32_t event, std::intptr_t argument);
    std::int32_t Notify(std::int32_t event, std::intptr_t argument) {
        return CallCallback(event, argument);
    }
    // The row at `index`, the selected row for a negative index; throws
    // std::out_of_range past the end.
    MenuItem& GetItem(std::int32_t index);
    // The row's screen rectangle (top and bottom clamped into the content
    // rectangle); the selected row for a negative index; false past the end.
    bool GetItemRect(RECT* rect, std::int32_t index) const;
    void SetFocus();
    void ReleaseFocus();
    // Moves the selection by `steps`, skipping disabled rows; false for an
    // inactive or closing menu.
    bool MoveCursor(std::int32_t steps);
    // Size, position and the panel from the content, the frame and the
    // screen.
    void UpdateLayout();
    // Draws the menu; false only when the menu font cannot be made.
    bool Draw();

    // A row height below 1 counts as 1 (a zero height would divide by zero).
    std::int32_t RowHeight() const { return row_height < 1 ? 1 : row_height; }
    // The scroll offsets allowed: 0..ScrollLimit().
    std::int32_t ScrollLimit() const;
    std::uint64_t Serial() const { return serial_; }
    std::int32_t ItemCount() const { return static_cast<std::int32_t>(items.size()); }

    std::array<Ref<D3DTexture>, 5> frame;  // background, sides, top/bottom, corners, scroll parts
    std::uint32_t frame_colour = 0xFFFFFFFFu;
    FontSpec font_description{};
    std::vector<std::unique_ptr<MenuItem>> items;
    Ref<D3DFont> font;
    std::vector<Ref<D3DFont>> row_fonts;  // parallel to the items; empty: the menu font
    std::int32_t per_row_fitting = 0;
    RECT up_arrow_rect{};
    RECT down_arrow_rect{};
    RECT thumb_rect{};
    std::int32_t selected = 0;
    MenuCallback callback;
    void* user = nullptr;
    std::int32_t side_width = 0;
    std::int32_t edge_height = 0;
    std::int32_t corner_width = 0;
    std::int32_t corner_height = 0;
    std::int32_t layer = 0;
    std::int32_t up_arrow_x = 0;
    std::int32_t up_arrow_y = 0;
    std::int32_t down_arrow_x = 0;
    std::int32_t down_arrow_y = 0;
    BokehHolder bokeh;
    std::shared_ptr<void> owner;
    std::uint32_t flags = 0;
    std::int32_t x = kMenuAuto;
    std::int32_t y = kMenuAuto;
    std::int32_t requested_width = kMenuAuto;
    std::int32_t requested_height = kMenuAuto;
    std::int32_t content_width = 0;
    std::int32_t content_height = 0;
    std::int32_t row_height = 0;
    std::int32_t lines_per_row = 1;
    std::int32_t scroll = 0;
    RECT panel_rect{};
    RECT content_rect{};
    std::int32_t draw_group = 0;
    double frame_time = 0.0;
    std::int32_t wheel = 0;

private:
    bool EnsureFont();
    void DrawBackground(float s);
    void DrawEdges(float s);
    void DrawScrollParts(float s);
    bool DrawRows();
    D3DFont* RowFont(std::size_t index, std::int32_t text_width, std::int32_t text_height,
                     std::int32_t clipped_height);

    std::uint64_t serial_ = 0;
};

// A menu pointer with the serial of the menu it was taken from: a later
// menu at the same address is not the same menu.
struct MenuHandle {
    CMenu* menu = nullptr;
    std::uint64_t serial = 0;

    MenuHandle() = default;
    explicit MenuHandle(CMenu* m) : menu(m), serial(m ? m->Serial() : 0) {}
};

bool IsLiveMenu(const CMenu* menu);
bool IsLiveMenu(const MenuHandle& handle);

// What the frame menus use of their neighbours. Absent, the blurred
// background is not drawn (logged once).
struct FrameMenuNeighbours {
    // Draws the shared blurred background effect into the rectangle; the
    // holder keeps it alive for its menu.
    std::function<void(BokehHolder& holder, const RECT& rect)> draw_bokeh;
};

// The process-wide state of the frame menus, in one owner.
struct FrameMenuState {
    std::list<CMenu*> menus;  // oldest first
    CMenu* focused = nullptr;
    BalloonOwner hover_balloon;
    std::int32_t balloon_countdown = 0;  // milliseconds
    double highlight_time = 0.0;
    std::array<Ref<D3DTexture>, 5> default_frame;
    std::array<std::int32_t, 16> metrics{};
    bool metrics_read = false;
    bool input_lock = false;
    std::int32_t mouse_down_area = 0;  // 0 none, 1 up arrow, 2 down arrow, 3 thumb
    std::int32_t drag_offset = 0;
    std::uint32_t current_key = 0;
    std::uint32_t last_key = 0;
    double repeat_timer = 0.0;
    std::uint64_t next_serial = 1;
    FrameMenuNeighbours neighbours;
    bool bokeh_absence_logged = false;
};

FrameMenuState& FrameMenuGlobals();
// Deletes every menu and returns the state to program start (the metrics
// are read again by the next menu). Tests and shut-down.
void ResetFrameMenusForTesting();
// Deletes every menu (the scenario's reset and shut-down).
void DeleteAllMenus();

// The five default frame textures from `path` (digit before the
// extension); menus opened earlier keep theirs.
void SetMenuDefaultFrame(const char16_t* path);
// The default frame at start-up: "frame.png" of the image kind.
void LoadDefaultMenuFrame();
// True when every menu has kMenuHidden (also with no menus).
bool AreAllMenusHidden();
// Highlight time 0, balloon countdown "BalloonTime", hover balloon gone.
void ResetMenuBalloon();
// The pointer in the main window's back-buffer pixels when the main window
// is the active window, else (INT_MIN, INT_MIN).
POINT MenuPointer();
// On a pointer move: the menu under the pointer takes the selection and the
// focus.
void MenuHoverTest();
// WM_DESTROY releases the default frame textures; WM_MOUSEMOVE (with menus)
// asks for cursor shape 1 and runs MenuHoverTest. Returns 0.
std::intptr_t MenuWindowHook(std::uint32_t message);

// Per update: keys, pad, mouse and wheel into events and moves of the
// focused menu, and its hover balloon.
void UpdateMenus(double dt);
// Per draw: every menu in depth order, then event 19.
void DrawMenus();

// "a/b/frame.png" with digit 3 -> "a/b/frame3.png"; without an extension
// the digit goes at the end.
std::u16string FramePicturePath(const std::u16string& path, int digit);
