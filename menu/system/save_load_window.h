#pragma once

// The save and load window: the save slots as a paged grid of cells (a
// thumbnail, the slot number, the title, the thumbnail's text, the save time
// and a kind label per cell), a page bar, the mode tabs ("Save", "Load",
// "Back"), the operations menu ("Copy", "Move", "Delete"), a waste bin and a
// guide line. `save_menu_t` saves into the chosen slot, `load_menu_t` loads
// it, both through the system flows. The window lays itself out in a design
// space of 1024 x 576 units over the 1280 x 720 view; one unit is 1.25 x the
// screen scale in pixels. User-interface thread only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "menu/menu2/control_appearances.h"
#include "menu/menu2/frame_appearance.h"
#include "menu/menu2/grid_menu.h"
#include "menu/menu2/menu_font.h"
#include "menu/menu2/skin_base.h"
#include "menu/save/save_format.h"
#include "menu/system/system_flows.h"
#include "menu/system/system_window.h"

namespace menu2 {

// Slot ranges.
inline constexpr std::int32_t kSaveLoadNormalSlots = 100;  // 0-99
inline constexpr std::int32_t kSaveLoadFirstAutosave = 100;
inline constexpr std::int32_t kSaveLoadAutosaves = 10;  // 100-109
inline constexpr std::int32_t kSaveLoadSuspendSlot = 110;
inline constexpr std::int32_t kSaveLoadSlotsPerPage = 10;
inline constexpr std::int32_t kSaveLoadNormalPages = 10;
inline constexpr std::int32_t kSaveLoadAutosavePage = 10;
inline constexpr std::int32_t kSaveLoadSuspendPage = 11;

// Colours of the window.
inline constexpr std::uint32_t kSaveLoadChosenColour = 0xFF7FF4FFu;
inline constexpr std::uint32_t kSaveLoadGreyColour = 0xFF808080u;
inline constexpr std::uint32_t kSaveLoadSourceFill = 0x64C0FF00u;
inline constexpr std::uint32_t kSaveLoadCurrentFill = 0x6400FFA0u;
inline constexpr std::uint32_t kSaveLoadConfirmFill = 0xA0FF0000u;
inline constexpr std::uint32_t kSaveLoadDraggedFill = 0xA0000000u;
inline constexpr std::uint32_t kSaveLoadLowerShadow = 0xFF303030u;
inline constexpr std::uint32_t kSaveLoadGuideColour = 0xFFC8FFFFu;
inline constexpr std::uint32_t kSaveLoadSaveLines = 0xFF72869Eu;
inline constexpr std::uint32_t kSaveLoadLoadLines = 0xFF9B7979u;
// An item mark no menu reads: set on cells and tabs that cannot be picked.
inline constexpr std::uint32_t kSaveLoadUnpickableMark = 0x10;

// The window's geometry in back-buffer pixels for a view of scale k whose
// top-left corner is (left, top).
struct save_load_layout_t {
    float unit = 1.25f;  // 1.25k
    float view_left = 0.0f;
    float view_top = 0.0f;
    std::int32_t pages = 10;
    std::int32_t cell_width = 0;
    std::int32_t cell_height = 0;
    std::int32_t grid_width = 0;
    std::int32_t grid_height = 0;
    std::int32_t bar_height = 0;
    std::int32_t caption_width = 0;
    std::int32_t tab_width = 0;
    std::int32_t frame_width = 0;
    std::int32_t frame_height = 0;
    float frame_left = 0.0f;
    float frame_top = 0.0f;
    float bar_x = 0.0f;
    float bar_y = 0.0f;
    float grid_x = 0.0f;
    float grid_y = 0.0f;
    std::int32_t thumb_width = 0;
    std::int32_t thumb_height = 0;
    float margin = 0.0f;

    // int(unit x L + 0.5).
    std::int32_t Pixels(float units) const;
    float FrameRight() const { return frame_left + static_cast<float>(frame_width); }
    float FrameBottom() const { return frame_top + static_cast<float>(frame_height); }
};
save_load_layout_t ComputeSaveLoadLayout(float scale, float view_left, float view_top,
                                         std::int32_t pages);

// One cell's record, shared by the cell item and the window's map so that a
// dragged cell can still be drawn while page grids are made again.
struct save_load_cell_t {
    struct line_t {
        std::u16string text;
        float x = 0.0f;
        float y = 0.0f;
    };
    bool enabled = false;   // the slot holds a save
    bool pickable = false;  // in the current operation mode
    std::int32_t slot = 0;
    std::int32_t style = 1;  // 1 plain, 4 the quick slot, 5 the newest
    std::array<line_t, 5> lines;
    SkinTexture thumbnail;
    bool thumbnail_flag = false;
    SkinTexture badge;
    float badge_x = 0.0f;
    float badge_y = 0.0f;
    float thumb_x = 0.0f;
    float thumb_y = 0.0f;
    // Where the cell was drawn last.
    float last_x = 0.0f;
    float last_y = 0.0f;
    float last_width = 0.0f;
    float last_height = 0.0f;
};
using save_load_cell_ptr = std::shared_ptr<save_load_cell_t>;

// The window's data apart from its menus.
struct raw_save_load_menu_t {
    std::int32_t mode = 1;  // 1 save, 0 load
    std::uint16_t code_page = 0;
    bool tabs_usable = false;
    std::int32_t page_count = 10;
    std::int32_t current_page = -1;
    std::int32_t last_normal_page = 0;
    std::int32_t newest_slot = -1;
    std::int32_t newest_autosave = -1;
    // 0 none, 1 copy source, 2 move source, 3 delete, 4 copy destination,
    // 5 move destination.
    std::int32_t operation_mode = 0;
    std::int32_t source_slot = -1;
    std::int32_t confirming_slot = -1;
    std::int32_t pending_load_slot = -1;
    // The drag: the dragged slot (-1 none), its grab offset (the cell corner
    // less the press position), the press and
    // whether the pointer has moved far enough to carry the cell.
    std::int32_t dragged_slot = -1;
    float grab_x = 0.0f;
    float grab_y = 0.0f;
    std::int32_t press_x = 0;
    std::int32_t press_y = 0;
    bool drag_moving = false;
    // The mode a drag returns to and its operation (4 copy, 5 move).
    std::int32_t drag_return_mode = 0;
    std::int32_t drag_operation = 0;
    // The press a drag may start from: remembered on its first frame.
    bool press_remembered = false;
    std::int32_t pressed_column = -1;
    std::int32_t pressed_row = -1;
    bool bin_hover = false;
    // One latch per shortcut key ("1"-"9", "0", minus, Delete): set while
    // the key is held, so a key acts on the frame it goes down.
    std::array<bool, 12> key_latches{};
    // The mode-tabs argument the window was made with.
    bool mode_tabs_asked = false;
    std::u16string guide;
};

class save_load_menu_t : public toplevel_menu_t, public raw_save_load_menu_t {
public:
    // The cursor highlight one pixel further in at the top and the left.
    class cursor_appearance_t : public CStandardCursorAppearance {
    public:
        using CStandardCursorAppearance::CStandardCursorAppearance;
        void Layout() override;
    };
    // The standard frame and the line list of the grid's divider, the row
    // tops and the page tabs, in the mode's colour.
    class frame_appearance_t : public CStandardFrameAppearance {
    public:
        frame_appearance_t(float width, float height, std::uint32_t colour);
        void Draw(const SPlacement& placement) override;
        // Line ends relative to the content's top-left corner.
        struct segment_t {
            float x0, y0, x1, y1;
        };
        std::vector<segment_t> lines;
        std::uint32_t colour;
        // The vertices of the last draw.
        std::vector<SColourVertex> vertices;
    };

    // mode: 1 save, 0 load. start_page -1: none.
    save_load_menu_t(SystemFlows& flows, bool modal, std::uint16_t code_page, std::int32_t mode,
                     bool mode_tabs, std::int32_t start_page, std::int32_t last_normal_page);
    ~save_load_menu_t() override;

    SystemWindowKind kind() const override { return SystemWindowKind::kSaveLoad; }
    std::int32_t save_load_mode() const override { return mode; }

    // The page bar's decision (and every cancel of the window).
    void on_decide(CMenu2& menu, bool decided, const GridT<int, int>* cell,
                   bool byPointer) override;
    // Creates the fonts, images and menus and opens the first page; `cell`
    // is the first page grid's cursor.
    virtual void build(std::optional<Cell> cell);
    virtual void select(std::int32_t slot) = 0;
    virtual std::u16string guide_text() const { return std::u16string(); }
    // Slots 0-110: the slot table's entry and its valid flag; otherwise an
    // empty header and false.
    virtual bool slot_info(std::int32_t slot, SaveSlotInfo* out) const;
    virtual bool can_pick(std::int32_t slot, const SaveSlotInfo& info) const = 0;

    // The current page's grid; nothing changes for the current page or one
    // not below the page count.
    std::shared_ptr<CMenu2> SwitchPage(std::int32_t page);
    void RefreshPage(CMenu2& grid, std::int32_t page);
    void FindNewestSaves();
    // The page FindNewestSaves suggests (0 without a newest slot).
    std::int32_t SuggestedPage() const { return suggested_page_; }
    // Builds the record of slot `s` again (kept in the map) and returns it.
    save_load_cell_ptr BuildCell(std::int32_t slot);
    // Whether a cell of slot `s` can be picked in the current operation
    // mode.
    bool Pickable(std::int32_t slot, bool filled) const;

    // --- Input and slot operations (menu/system/save_load_input.cpp) ---------------
    // False (nothing done) when the mode is the current one, `rebuild` is
    // false and `source` is -1. Otherwise sets the mode, the source and the
    // guide line, clears the confirming and pending-load slots, marks the
    // matching operations item, with `rebuild` forgets every cell record and
    // finds the newest saves again, and makes the current page's grid again
    // with the same cursor cell.
    bool SetOperationMode(std::int32_t mode, bool rebuild, std::int32_t source);
    // Copy, move or delete by the operation mode; `return_mode` -1 when the
    // slot was chosen by a decision, else the mode to go back to.
    void OperateOnSlot(std::int32_t slot, std::int32_t return_mode);
    // Closes this window and opens the other one (1 save, 0 load) unless
    // its system flag refuses it.
    void SwitchMode(std::int32_t target);
    void OnCancel();
    void OnSlotDecided(std::int32_t page, bool decided, const Cell* cell);
    void OnModeTabDecided(bool decided, const Cell* cell);
    void OnOperationDecided(bool decided, const Cell* cell);
    void OnPageDecided(const Cell* cell);
    void OnPageHover(const Cell& cell);
    // The menus' input filters: -1 consumed, 0 passed on.
    Input_ID OnGridInput(std::int32_t page, Input_ID id, bool repeat, bool byPointer);
    Input_ID OnPageBarInput(Input_ID id, bool repeat, bool byPointer);
    Input_ID OnModeTabsInput(Input_ID id, bool repeat, bool byPointer);
    Input_ID OnOperationsInput(Input_ID id, bool repeat, bool byPointer);
    // The shortcut keys and drag and drop, once per frame.
    void UpdateSaveLoadWindow(double seconds);
    // The picking mode of the current operation: 1 for 1 and 4, 2 for 2
    // and 5, 3 for 3, else 0.
    std::int32_t PickingMode() const;
    bool Dragging() const { return dragged_slot >= 0; }

    const save_load_layout_t& layout() const { return layout_; }
    const std::shared_ptr<CMenu2>& frame_menu() const { return frame_menu_; }
    const std::shared_ptr<CMenu2>& mode_tabs() const { return mode_tabs_; }
    const std::shared_ptr<CMenu2>& operations() const { return operations_; }
    // The page's grid, null when not made yet.
    std::shared_ptr<CMenu2> page_grid(std::int32_t page) const;
    const std::map<std::int32_t, save_load_cell_ptr>& cells() const { return cells_; }
    const SharedFont& line_font(int line) const { return line_fonts_[line]; }
    const SharedFont& guide_font() const { return guide_font_; }
    const SkinTexture& image(const char* name) const;
    // The title picture's and the bin's places (pixels).
    float title_x() const { return title_x_; }
    float title_y() const { return title_y_; }
    float bin_x() const { return bin_x_; }
    float bin_y() const { return bin_y_; }
    float guide_y() const { return guide_y_; }
    std::uint32_t line_colour(int line) const { return text_colours_[line]; }
    std::uint32_t shadow_colour(int line) const { return shadow_colours_[line]; }

    // Drawing (menu/system/save_load_draw.cpp), reachable for the tests.
    void DrawOverlay(const CMenu2& menu, bool stencilPass);
    void DrawPageTab(const CMenu2& menu, const CMenu2Item::SDrawParam& p);
    void DrawOperationItem(const CMenu2& menu, const CMenu2Item::SDrawParam& p);
    void DrawCellItem(const CMenu2& menu, const CMenu2Item::SDrawParam& p);
    // Draws the record at (x, y) of size w x h in draw state `state` with
    // the cell item's colour for that state; `dragged` for the copy at the
    // pointer.
    void DrawCellRecord(const save_load_cell_t& cell, float x, float y, float w, float h,
                        std::int32_t state, std::uint32_t item_colour, bool dragged);
    // The dragged copy, drawn by the menu that is the top of its group.
    void DrawDraggedCell(const CMenu2& menu, bool stencilPass);

protected:
    SystemFlows& flows() const { return flows_; }
    // Closes the window from one of its handlers without ending it under
    // the handler.
    void CloseFromHandler();
    // The slot of a grid cell of a page (-1 for no cell).
    static std::int32_t SlotOfCell(std::int32_t page, const Cell* cell);

private:
    void MakeFonts();
    void LoadImages();
    void MakeFrameMenu();
    void MakeModeTabs();
    void MakeOperations();
    void SetUpPageBar();
    void SetUpGrid(CMenu2& grid, std::int32_t page);
    void JoinPageBarGroup(CMenu2& menu);
    float MenuColumnLeft(const std::u16string* const* texts, std::size_t count) const;
    // Input helpers (menu/system/save_load_input.cpp).
    Input_ID Paging(Input_ID id, bool repeat, bool byPointer);
    // Turns to `page` (when it differs) with the new grid on the old grid's
    // cursor cell; the current grid.
    std::shared_ptr<CMenu2> TurnTo(std::int32_t page, bool byPointer);
    void Focus(CMenu2* menu);
    void AfterOperation(bool restore, std::int32_t return_mode, std::int32_t own_mode,
                        std::int32_t source);
    void AskDelete(std::int32_t slot, std::int32_t return_mode);
    void RunCopy(std::int32_t destination, std::int32_t source, std::int32_t return_mode);
    void RunMove(std::int32_t destination, std::int32_t source, std::int32_t return_mode);
    void ShortcutKeys();
    void DragAndDrop();
    void EndDrag(std::int32_t x, std::int32_t y, bool have_pointer);
    bool OverBin(std::int32_t x, std::int32_t y) const;

    SystemFlows& flows_;
    save_load_layout_t layout_;
    std::int32_t suggested_page_ = 0;
    std::array<SharedFont, 5> line_fonts_;
    SharedFont grid_font_;
    SharedFont bar_font_;
    SharedFont menu_font_;
    SharedFont guide_font_;
    std::array<std::uint32_t, 5> text_colours_{};
    std::array<std::uint32_t, 5> shadow_colours_{};
    std::map<std::string, SkinTexture> images_;
    float title_x_ = 0.0f;
    float title_y_ = 0.0f;
    float bin_x_ = 0.0f;
    float bin_y_ = 0.0f;
    float guide_y_ = 0.0f;
    std::shared_ptr<CMenu2> frame_menu_;
    std::shared_ptr<CMenu2> mode_tabs_;
    std::shared_ptr<CMenu2> operations_;
    std::map<std::int32_t, std::shared_ptr<CMenu2>> grids_;
    std::map<std::int32_t, save_load_cell_ptr> cells_;
};

class save_load_menu2_t : public save_load_menu_t {
public:
    using save_load_menu_t::save_load_menu_t;
};

class save_menu_t final : public save_load_menu2_t {
public:
    save_menu_t(SystemFlows& flows, bool modal, std::uint16_t code_page, bool mode_tabs,
                std::int32_t start_page, std::int32_t last_normal_page)
        : save_load_menu2_t(flows, modal, code_page, 1, mode_tabs, start_page, last_normal_page) {}
    void select(std::int32_t slot) override;
    bool can_pick(std::int32_t slot, const SaveSlotInfo& info) const override;
    // The save's answer: 0 closes the window, anything else clears the
    // confirming slot.
    void OnSaved(SAVELOAD_RESULT result);
};

class load_menu_t final : public save_load_menu2_t {
public:
    load_menu_t(SystemFlows& flows, bool modal, std::uint16_t code_page, bool mode_tabs,
                std::int32_t start_page, std::int32_t last_normal_page)
        : save_load_menu2_t(flows, modal, code_page, 0, mode_tabs, start_page, last_normal_page) {}
    void select(std::int32_t slot) override;
    bool can_pick(std::int32_t slot, const SaveSlotInfo& info) const override;
    // The load's answer: 0 closes the session's windows as leaving,
    // anything else clears the pending load slot.
    void OnLoaded(SAVELOAD_RESULT result);
};

// Makes a save or load window of an order (made by a shared pointer and
// built without a cell); null for a system-menu order.
std::shared_ptr<save_load_menu_t> MakeSaveLoadWindow(SystemFlows& flows,
                                                     const SystemWindowOrder& order,
                                                     std::optional<Cell> cell = std::nullopt);

// The delete question (B 42: slot + 1, title) and the copy question
// (B 43: source + 1, its title, destination + 1, its title) with the typed
// formatter; a language text whose conversions differ gives way to the
// built-in text. Cut to 1024 characters.
std::u16string FormatDeleteQuestion(const char16_t* text, std::int32_t slot,
                                    const std::u16string& title);
std::u16string FormatCopyQuestion(const char16_t* text, std::int32_t source,
                                  const std::u16string& source_title, std::int32_t destination,
                                  const std::u16string& destination_title);

// A page tab's label: `format` (B 23, "%s") applied to `text` with the
// typed formatter; a format whose conversions differ from "%s" gives way to
// it.
std::u16string FormatPageTab(const char16_t* format, const char16_t* text);

// The longest prefix of `text`, cut between graphemes, whose width in
// `font` is at most `limit` pixels (the whole text without a font).
std::u16string FitTextPrefix(D3DFont* font, const std::u16string& text, std::int32_t limit);

}  // namespace menu2
