/*
 * Builds the save window and the load window: a bar of page tabs over a grid of ten slot cells,
 * with mode tabs and slot operations at the left. MakeSaveLoadWindow constructs the window, which
 * fixes the layout, then calls build, which refreshes the slot table, makes fonts and images, then
 * the menus that measure with them, and shows the first page. A page's grid is created on its
 * first visit and kept, and its cells are filled from the slot table and the thumbnail files. A
 * picked slot goes to select, which starts the save or load through the shared SystemFlows and
 * closes the window when the result is 0.
 */
#include "menu/system/save_load_window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/shell_state.h"
#include "base/lang/language_settings.h"
#include "base/log.h"
#include "base/text/grapheme.h"
#include "base/text/localized_text.h"
#include "device/text/d3d_font.h"
#include "menu/menu2/item_label.h"
#include "menu/save/save_flow.h"
#include "menu/save/save_menu.h"
#include "menu/save/save_thumbnail.h"
#include "platform/format.h"
#include "script/state/scenario_state.h"

namespace menu2 {
namespace {

// Sizes are in units of a 1024 x 576 design; at scale 1 a unit is 1.25 pixels, so the design
// covers 1280 x 720. The figures depend on one another: two cells of 360 make the grid's 720, five
// of 88 make its 440, and the bar's 24 on top gives the frame's 464. Change them together.
constexpr float kDesignWidth = 1024.0f;
constexpr float kDesignHeight = 576.0f;
constexpr float kCellUnitsW = 360.0f;
constexpr float kCellUnitsH = 88.0f;
constexpr float kGridUnitsW = 720.0f;
constexpr float kGridUnitsH = 440.0f;
constexpr float kBarUnits = 24.0f;
constexpr float kCaptionUnits = 60.0f;
constexpr float kFrameUnitsH = 464.0f;
constexpr std::uint32_t kLabelCentredFlags = 0x10000;
constexpr std::uint32_t kPageTabFlags = 0x11000;

// Sizes of the fonts in units.
constexpr float kLineFontUnits[5] = {15.0f, 12.0f, 15.0f, 12.0f, 15.0f};
constexpr float kGridFontUnits = 15.0f;
constexpr float kBarFontUnits = 16.0f;
constexpr float kMenuFontUnits = 18.0f;
constexpr float kGuideFontUnits = 22.0f;

constexpr std::uint32_t kLineText[5] = {0xFFFFFFFFu, 0xFFC0FFC0u, 0xFFFFFFFFu, 0xFFFFFF80u,
                                        0xFFFFFF80u};
constexpr std::uint32_t kLineShadow[5] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0u, 0xFF000000u};

// The text table comes first and the built-in English is the fallback, so callers never get null
// as long as they pass a built-in text.
const char16_t* WindowSaveText(std::uint32_t id, const char16_t* builtin) {
    const char16_t* text = LocalizedTextTable::get(TextTable::saveload, id);
    return text ? text : builtin;
}

const char16_t* SystemText(std::uint32_t id, const char16_t* builtin) {
    const char16_t* text = LocalizedTextTable::get(TextTable::system, id);
    return text ? text : builtin;
}

SharedFont MakeFont(std::int32_t height) {
    return CreateSharedFont(SFontRequest{height, 8, false, true, 0, 0});
}

// The returned handle takes over the reference from LoadFrameTexture and releases it. A failed
// load gives a null handle, which the size helpers below count as 0 x 0.
SkinTexture LoadImage(const char16_t* name) {
    D3DTexture* texture = LoadFrameTexture(name);
    if (!texture)
        return nullptr;
    return SkinTexture(texture, smart_ptr::releaser_t{});
}

// Width and height of a text in a font; 0, 0 without one.
std::pair<std::int32_t, std::int32_t> Extent(D3DFont* font, std::u16string_view text) {
    // A missing font, an empty text and a failed measurement give the same 0, 0, so the layout
    // goes on with a zero-sized text instead of stopping.
    if (!font || !font->shared || text.empty())
        return {0, 0};
    std::int32_t w = 0;
    std::int32_t h = 0;
    if (FAILED(D3DFont::GetTextExtent(font->shared.get(), text.data(), text.data() + text.size(),
                                      &font->scale, font->flags, &w, &h, nullptr)))
        return {0, 0};
    return {w, h};
}

float ImageWidth(const SkinTexture& t, float k) {
    return t ? static_cast<float>(t->image_width) * k : 0.0f;
}
float ImageHeight(const SkinTexture& t, float k) {
    return t ? static_cast<float>(t->image_height) * k : 0.0f;
}

any::CAny IntData(std::int32_t value) {
    return any::CAny::Scalar(any::CAny::kScalar1, static_cast<std::uint32_t>(value));
}

// Cells then keep their colour when the cursor leaves them, so colour can stand for state alone:
// chosen, plain or not pickable. Empty cells in a column are skipped.
void MatchUnfocused(CMenu2& menu) {
    for (auto& column : menu.columns)
        for (auto& item : column->cells)
            if (item)
                item->unfocusedColor = item->focusedColor;
}

// A tab's focused and unfocused colour; its grey inactive colour stays.
void SetTabColour(CMenu2Item& item, std::uint32_t colour) {
    // An unchanged colour leaves the revision alone, so the item does not count as changed.
    if (item.focusedColor == colour && item.unfocusedColor == colour)
        return;
    item.focusedColor = colour;
    item.unfocusedColor = colour;
    // The revision skips 0 when it wraps: after 0xFFFFFFFF comes 1.
    item.revision = item.revision + 1 == 0 ? 1 : item.revision + 1;
}

// The frame and cursor skins of the page bar and the page grids.
void PlainSkins(CMenu2& menu) {
    // The casts leave a menu with another kind of skin, or with none, as it is.
    if (auto* frame = dynamic_cast<CStandardFrameAppearance*>(menu.frameSkin.get())) {
        frame->cornerWidth = 18;
        frame->cornerHeight = 18;
        frame->insetLeft = kUnsetMetric;
        frame->insetTop = kUnsetMetric;
        frame->insetRight = kUnsetMetric;
        frame->insetBottom = kUnsetMetric;
        frame->changed = true;
    }
    if (auto* cursor = dynamic_cast<CStandardCursorAppearance*>(menu.cursorSkin.get())) {
        cursor->colours[1] = 0;
        cursor->colours[2] = 0;
        cursor->Reset();
    }
}

}  // namespace

// --- Layout --------------------------------------------------------------------

std::int32_t save_load_layout_t::Pixels(float units) const {
    // Rounds to the nearest pixel for values that are not negative: at unit 1.25, 18 units are
    // 22.5 and become 23. The cast cuts toward zero, so negative lengths would round differently.
    return static_cast<std::int32_t>(unit * units + 0.5f);
}

// Turns the design sizes into whole pixels once, so that the menus, frame lines and cells share
// the same edges. At scale 1 a cell is 450 x 110, the grid 900 x 550, and the frame starts at 255,
// 85 from the view's corner.
save_load_layout_t ComputeSaveLoadLayout(float scale, float view_left, float view_top,
                                         std::int32_t pages) {
    save_load_layout_t l;
    l.unit = 1.25f * scale;
    l.view_left = view_left;
    l.view_top = view_top;
    // At least one page, because the tab width below is divided by this count.
    l.pages = std::max(pages, 1);
    l.cell_width = l.Pixels(kCellUnitsW);
    l.cell_height = l.Pixels(kCellUnitsH);
    l.grid_width = l.Pixels(kGridUnitsW);
    l.grid_height = l.Pixels(kGridUnitsH);
    l.bar_height = l.Pixels(kBarUnits);
    l.caption_width = l.Pixels(kCaptionUnits);
    // Integer division: at scale 1, 900 - 75 leaves 825 pixels, which gives 82 for ten tabs and 68
    // for twelve. The remainder, 5 or 9 pixels, stays unused at the right end of the bar.
    l.tab_width = (l.grid_width - l.caption_width) / l.pages;
    l.frame_width = l.Pixels(kGridUnitsW);
    l.frame_height = l.Pixels(kFrameUnitsH);
    // The free width is split 67 to 33, which puts the frame right of the centre and leaves room
    // at its left for the title, the mode tabs and the operations.
    l.frame_left = static_cast<float>(l.Pixels((kDesignWidth - kGridUnitsW) * 0.67f)) + view_left;
    l.frame_top =
        static_cast<float>(l.Pixels((kDesignHeight - kFrameUnitsH) * 0.5f + 12.0f)) + view_top;
    l.bar_x = l.frame_left + static_cast<float>(l.caption_width);
    l.bar_y = l.frame_top - static_cast<float>(l.Pixels(4.0f));
    l.grid_x = l.frame_left;
    l.grid_y = l.frame_top + static_cast<float>(l.bar_height);
    const float h = static_cast<float>(l.cell_height);
    // The thumbnail takes 85 percent of the cell's height at a 16:9 shape, and what is left is
    // split into equal margins above and below. A 110-pixel cell gives 166 x 94 with a margin of
    // 8.
    l.thumb_height = static_cast<std::int32_t>(h * 85.0f / 100.0f + 0.5f);
    l.thumb_width = static_cast<std::int32_t>(h * (16.0f / 9.0f) * 85.0f / 100.0f + 0.5f);
    l.margin = (h - static_cast<float>(l.thumb_height)) / 2.0f;
    return l;
}

// A null text formats as an empty string. The format comes from the text table, so it goes through
// FormatOrBuiltin with "%s" as the built-in one.
std::u16string FormatPageTab(const char16_t* format, const char16_t* text) {
    const char16_t* chosen = FormatOrBuiltin(format, u"%s");
    return platform::format(chosen, std::u16string(text ? text : u""));
}

// Cuts a text to the pixel limit at a grapheme boundary, so that a surrogate pair or a combining
// mark is not split. Without a font nothing can be measured and the text comes back whole; when
// even the first grapheme is too wide the result is empty.
std::u16string FitTextPrefix(D3DFont* font, const std::u16string& text, std::int32_t limit) {
    if (!font || text.empty())
        return text;
    if (Extent(font, text).first <= limit)
        return text;
    std::int32_t best = 0;
    GRAPHEME::ForEachSegment(
        text.c_str(), static_cast<int>(text.size()), [&](const GRAPHEME::SSEGMENT& s) {
            // The whole prefix is measured again at each step rather than adding up the widths of
            // its parts. The first prefix that is too wide ends the walk, and `best` keeps the end
            // of the one before it.
            const std::u16string_view prefix(text.data(), static_cast<std::size_t>(s.end));
            if (Extent(font, prefix).first > limit)
                return false;
            best = s.end;
            return true;
        });
    return text.substr(0, static_cast<std::size_t>(best));
}

// --- Skins -------------------------------------------------------------------------

void save_load_menu_t::cursor_appearance_t::Layout() {
    // The corners lie on pixel centres, half a pixel inside the rectangle: a width of 450 gives x
    // from 0.5 to 449.5, so the outline stays inside its cell.
    const float r = std::trunc(width + 0.5f) - 0.5f;
    const float b = std::trunc(height + 0.5f) - 0.5f;
    corners = {D3DXVECTOR3(0.5f, 0.5f, 0.0f), D3DXVECTOR3(r, 0.5f, 0.0f), D3DXVECTOR3(r, b, 0.0f),
               D3DXVECTOR3(0.5f, b, 0.0f)};
}

save_load_menu_t::frame_appearance_t::frame_appearance_t(float w, float h, std::uint32_t c)
    : CStandardFrameAppearance(w, h), colour(c) {}

// --- The window ----------------------------------------------------------------------

save_load_menu_t::save_load_menu_t(SystemFlows& flows, bool modal_window, std::uint16_t page_code,
                                   std::int32_t window_mode, bool tabs, std::int32_t start_page,
                                   std::int32_t normal_page)
    : toplevel_menu_t(modal_window), flows_(flows) {
    // Mode 1 is the save window; any other value counts as 0, the load window.
    mode = window_mode == 1 ? 1 : 0;
    code_page = page_code;
    // The flag asked is the one of the other window: a save window needs loading to be enabled
    // before its tabs may lead there, and the reverse. Tabs asked for by the caller are usable
    // whatever the flag says.
    const bool other_allowed = GetSystemFlag(mode == 1 ? kFlagLoadEnable : kFlagSaveEnable);
    tabs_usable = tabs || (modal_window && other_allowed);
    mode_tabs_asked = tabs;
    // The two extra pages, autosaves and the suspend save, exist in the load window only, since
    // saving picks normal slots. The count must be set before the layout, which divides the bar by
    // it.
    page_count = mode == 1 ? kSaveLoadNormalPages : kSaveLoadNormalPages + 2;
    current_page = start_page;
    last_normal_page = normal_page;
    layout_ = ComputeSaveLoadLayout(static_cast<float>(Shell.ScreenScale),
                                    static_cast<float>(Shell.ContentRect.left),
                                    static_cast<float>(Shell.ContentRect.top), page_count);
}

save_load_menu_t::~save_load_menu_t() {
    // The menus call back into the window: cut them loose before it goes.
    for (auto& [page, grid] : grids_) {
        // The menus are shared objects and may outlive the window, while their handlers hold a
        // plain `this`. A handler added to one of these menus elsewhere must be cleared here too.
        grid->onSelect = nullptr;
        grid->onPreInput = nullptr;
        grid->onDrawItem = nullptr;
        grid->onDrawAfter = nullptr;
    }
    for (CMenu2* m : {frame_menu_.get(), mode_tabs_.get(), operations_.get(), &menu()}) {
        if (!m)
            continue;
        m->onDrawItem = nullptr;
        m->onDrawAfter = nullptr;
        m->onCursorChanged = nullptr;
        m->onAdvance = nullptr;
        m->onPreInput = nullptr;
        // The window's own menu keeps its onSelect: this class never sets it, as that menu's
        // decisions arrive through on_decide.
        if (m != &menu())
            m->onSelect = nullptr;
    }
}

// A name that was never loaded gives a reference to a shared null handle, so the result can be
// tested and measured without a lookup first.
const SkinTexture& save_load_menu_t::image(const char* name) const {
    static const SkinTexture none;
    auto it = images_.find(name);
    return it == images_.end() ? none : it->second;
}

std::shared_ptr<CMenu2> save_load_menu_t::page_grid(std::int32_t page) const {
    auto it = grids_.find(page);
    return it == grids_.end() ? nullptr : it->second;
}

// Returns whether the slot holds a save and copies its entry to `out`, which may be null. A slot
// outside the table is false with a blank entry, so callers need no range check of their own.
bool save_load_menu_t::slot_info(std::int32_t slot, SaveSlotInfo* out) const {
    if (slot >= 0 && slot <= kSaveLoadSuspendSlot) {
        const SaveSlotInfo& entry = flows_.Saves().Table().slots[static_cast<std::size_t>(slot)];
        if (out)
            *out = entry;
        return entry.valid;
    }
    if (out)
        *out = SaveSlotInfo{};
    return false;
}

// Decides whether a cell can be picked in the current operation mode. RefreshPage stores the
// answer in the items, so a shown page must be refreshed after the mode changes.
bool save_load_menu_t::Pickable(std::int32_t slot, bool filled) const {
    if (slot < 0 || slot > kSaveLoadSuspendSlot)
        return false;
    const bool normal = slot < kSaveLoadNormalSlots;
    const bool autosave = slot >= kSaveLoadFirstAutosave && slot < kSaveLoadSuspendSlot;
    switch (operation_mode) {
        // With no operation running, the window's own can_pick decides: the save window takes
        // empty slots, the load window does not.
        case 0: {
            SaveSlotInfo info;
            slot_info(slot, &info);
            return can_pick(slot, info);
        }
        case 1:
            // The same slots that CopySaveSlot accepts as a source: filled, and either normal or
            // autosave.
            return filled && (normal || autosave);
        case 2:
            return filled && normal;
        case 3:
            return filled && (normal || slot == kSaveLoadSuspendSlot);
        // Modes 4 and 5 take any normal slot, whether it is filled or empty.
        case 4:
        case 5:
            return normal;
        default:
            return false;
    }
}

void save_load_menu_t::MakeFonts() {
    const save_load_layout_t& l = layout_;
    for (int i = 0; i < 5; ++i)
        line_fonts_[i] = MakeFont(l.Pixels(kLineFontUnits[i]));
    grid_font_ = MakeFont(l.Pixels(kGridFontUnits));
    bar_font_ = MakeFont(l.Pixels(kBarFontUnits));
    menu_font_ = MakeFont(l.Pixels(kMenuFontUnits));
    guide_font_ = MakeFont(l.Pixels(kGuideFontUnits));
}

void save_load_menu_t::LoadImages() {
    // The layout's unit already contains the factor 1.25; dividing it out leaves the screen scale
    // by which the images are enlarged.
    const float k = layout_.unit / 1.25f;
    images_["new"] = LoadImage(u"new");
    images_["quick"] = LoadImage(u"quick");
    images_["title"] = LoadImage(mode == 1 ? u"save" : u"load");
    const SkinTexture& title = images_["title"];
    // The title's left edge, so that the image is centred halfway between the view's left side and
    // the frame.
    title_x_ = (layout_.view_left + layout_.frame_left) / 2.0f - ImageWidth(title, k) / 2.0f;
    title_y_ = layout_.view_top + static_cast<float>(layout_.Pixels(16.0f));
    images_["bin"] = LoadImage(u"bin");
    const SkinTexture& bin = images_["bin"];
    // Unlike the title's position, this is the centre of the image: its left edge is 16 pixels
    // right of the frame, and half its size is added or taken off. The gap to the frame's bottom
    // grows with the unit, 8 pixels at 1.25.
    bin_x_ = layout_.FrameRight() + 16.0f + ImageWidth(bin, k) / 2.0f;
    bin_y_ = layout_.FrameBottom() - 32.0f * (layout_.unit - 1.0f) - ImageHeight(bin, k) / 2.0f;
}

void save_load_menu_t::JoinPageBarGroup(CMenu2& m) {
    CWidgets& widgets = CWidgets::GetInstance();
    // The group and the change marks are set under one hold of the widgets' lock, so that no other
    // holder of the lock sees the new group without them.
    CCriticalSectionScope lock(GetWidgetsLock());
    m.group = menu().group;
    widgets.dirty = true;
    widgets.NoteChange();
}

// A disabled menu that serves as a picture: its skin draws the border and the grid lines, its
// single item is the page caption, and its after-draw handler paints the overlay. It takes no
// cursor, so input is left to the other menus.
void save_load_menu_t::MakeFrameMenu() {
    const save_load_layout_t& l = layout_;
    const D3DXVECTOR2 at(l.frame_left, l.frame_top);
    const D3DXVECTOR2 size(static_cast<float>(l.frame_width), static_cast<float>(l.frame_height));
    frame_menu_ = CMenu2::Create(at, size, nullptr);
    JoinPageBarGroup(*frame_menu_);
    auto frame = std::make_shared<frame_appearance_t>(
        size.x, size.y, mode == 1 ? kSaveLoadSaveLines : kSaveLoadLoadLines);
    // The divider, the row tops and the page tabs' left edges.
    const float grid_top = static_cast<float>(l.bar_height);
    // Line positions count from the frame's own corner, not from the screen. At scale 1 the rows
    // start at y 30, 140, 250, 360 and 470, and the first page tab starts at x 75.
    const float bottom = static_cast<float>(l.frame_height);
    frame->lines.push_back(
        {static_cast<float>(l.cell_width), grid_top, static_cast<float>(l.cell_width), bottom});
    for (int r = 0; r < 5; ++r) {
        const float y = grid_top + static_cast<float>(r * l.cell_height);
        frame->lines.push_back({0.0f, y, static_cast<float>(l.grid_width), y});
    }
    for (int p = 0; p < page_count; ++p) {
        const float x = static_cast<float>(l.caption_width + p * l.tab_width);
        frame->lines.push_back({x, 0.0f, x, grid_top});
    }
    frame_menu_->frameSkin = frame;
    frame_menu_->SetFont(bar_font_);
    frame_menu_->fixedCellWidth = static_cast<float>(l.caption_width);
    frame_menu_->fixedCellHeight = static_cast<float>(l.bar_height);
    auto caption = std::make_unique<CMenu2Item>(
        kLabelCentredFlags, std::u16string(WindowSaveText(28, u"Page")), 0xFFFFFFFFu, any::CAny());
    frame_menu_->AddItem(std::move(caption));
    frame_menu_->showCursor = false;
    frame_menu_->showScrollBars = false;
    frame_menu_->showArrows = false;
    frame_menu_->warpRequest = 0;
    frame_menu_->SetEnabled(false);
    frame_menu_->onDrawAfter = [this](const CMenu2& m, bool stencil) { DrawOverlay(m, stencil); };
}

// Centres a column of labels on a fixed line left of the frame, whatever the language's widest
// word is. At scale 1 with the view at 0 the line is at 255 - 67.2 - 12 = 175.8, so a widest text
// of 60 pixels starts at 145.8. The menu font must exist by now, or every text measures 0.
float save_load_menu_t::MenuColumnLeft(const std::u16string* const* texts,
                                       std::size_t count) const {
    std::int32_t widest = 0;
    for (std::size_t i = 0; i < count; ++i)
        widest = std::max(widest, Extent(menu_font_.get(), *texts[i]).first);
    return layout_.frame_left - static_cast<float>(widest) / 2.0f - 67.2f -
           48.0f * (layout_.unit - 1.0f);
}

void save_load_menu_t::MakeModeTabs() {
    const std::u16string save_text = SystemText(120, u"Save");
    const std::u16string load_text = SystemText(121, u"Load");
    const std::u16string back_text = SystemText(226, u"Back");
    const std::u16string* measured[] = {&save_text, &load_text};
    const float k = layout_.unit / 1.25f;
    const SkinTexture& title = images_["title"];
    const float left = MenuColumnLeft(measured, 2);
    // Placed below the title image, so LoadImages must have run. At scale 1 a title 40 pixels high
    // ends at 60 and the tabs start 52 lower, at 112. Without the image they line up with the
    // frame's top.
    const float top =
        title ? title_y_ + ImageHeight(title, k) + 32.0f * (1.0f + 2.5f * (layout_.unit - 1.0f))
              : layout_.frame_top;
    // A row is 1.2 times the font height, cut to whole pixels: 23 gives 27.
    const float item_h = std::trunc(1.2f * static_cast<float>(layout_.Pixels(18.0f)));
    // The width follows the labels; the height the three items.
    mode_tabs_ = CMenu2::Create(
        D3DXVECTOR2(left, top), D3DXVECTOR2(kAutoSize, 3.0f * item_h),
        [this](CMenu2&, bool decided, const Cell* cell, bool) { OnModeTabDecided(decided, cell); });
    JoinPageBarGroup(*mode_tabs_);
    mode_tabs_->SetFont(menu_font_);
    mode_tabs_->fixedCellHeight = item_h;
    struct Tab {
        const std::u16string* text;
        std::int32_t value;
    };
    // The values 1 and 0 are those of `mode`, so the tab equal to it is the window's own and gets
    // the chosen colour; 2 is Back. When the tabs are not usable both Save and Load are marked
    // unpickable, the current one included, but Back always stays open.
    for (const Tab& t : {Tab{&save_text, 1}, Tab{&load_text, 0}, Tab{&back_text, 2}}) {
        std::uint32_t colour = 0xFFFFFFFFu;
        std::uint32_t flags = kLabelCentredFlags;
        if (t.value == mode) {
            colour = kSaveLoadChosenColour;
        } else if (t.value != 2 && !tabs_usable) {
            colour = kSaveLoadGreyColour;
        }
        if (t.value != 2 && !tabs_usable)
            flags |= kSaveLoadUnpickableMark;
        mode_tabs_->AddItem(
            std::make_unique<CMenu2Item>(flags, std::u16string(*t.text), colour, IntData(t.value)));
    }
}

void save_load_menu_t::MakeOperations() {
    const std::u16string copy_text = WindowSaveText(34, u"Copy");
    const std::u16string move_text = WindowSaveText(35, u"Move");
    const std::u16string delete_text = WindowSaveText(36, u"Delete");
    const std::u16string* measured[] = {&copy_text, &move_text, &delete_text};
    const float left = MenuColumnLeft(measured, 3);
    const float item_h = std::trunc(1.2f * static_cast<float>(layout_.Pixels(18.0f)));
    // Three rows measured up from the bottom, so that the operations end level with the frame.
    const float top = layout_.FrameBottom() - 3.0f * item_h;
    operations_ = CMenu2::Create(D3DXVECTOR2(left, top), D3DXVECTOR2(kAutoSize, 3.0f * item_h),
                                 [this](CMenu2&, bool decided, const Cell* cell, bool) {
                                     OnOperationDecided(decided, cell);
                                 });
    JoinPageBarGroup(*operations_);
    operations_->SetFont(menu_font_);
    operations_->fixedCellHeight = item_h;
    // The items' values follow the order of `measured`: 1 copy, 2 move, 3 delete. Reordering the
    // texts would change what a choice means.
    std::int32_t value = 1;
    for (const std::u16string* text : measured)
        operations_->AddItem(std::make_unique<CMenu2Item>(kLabelCentredFlags, std::u16string(*text),
                                                          0xFFFFFFFFu, IntData(value++)));
}

void save_load_menu_t::SetUpPageBar() {
    CMenu2& bar = menu();
    const save_load_layout_t& l = layout_;
    bar.x = l.bar_x;
    bar.y = l.bar_y;
    bar.dirtyFlags |= kDirtyPosition;
    bar.SetSize(static_cast<float>(l.tab_width * page_count), static_cast<float>(l.bar_height));
    bar.SetFont(bar_font_);
    bar.fixedCellWidth = static_cast<float>(l.tab_width);
    bar.fixedCellHeight = static_cast<float>(l.bar_height);
    bar.SetCursorAppearance(std::make_shared<cursor_appearance_t>(
        static_cast<float>(l.tab_width), static_cast<float>(l.bar_height)));
    // The window's menu already exists, so it is emptied before it gets one column for each page.
    bar.ClearItems();
    bar.SetColumnCount(page_count);
    for (std::int32_t p = 0; p < page_count; ++p) {
        std::u16string label;
        if (p < kSaveLoadNormalPages) {
            // Needs an entry for each normal page; raising the number of normal pages above ten
            // would read past the end.
            static constexpr const char16_t* kNumbers[] = {u"1", u"2", u"3", u"4", u"5",
                                                           u"6", u"7", u"8", u"9", u"10"};
            label = FormatPageTab(LocalizedTextTable::get(TextTable::saveload, 23),
                                  WindowSaveText(10 + static_cast<std::uint32_t>(p), kNumbers[p]));
        } else if (p == kSaveLoadAutosavePage) {
            label = WindowSaveText(29, u"Auto");
        } else {
            label = WindowSaveText(30, u"Suspend");
        }
        auto item =
            std::make_unique<CMenu2Item>(kPageTabFlags, std::move(label), 0xFFFFFFFFu, IntData(p));
        item->focusedColor = item->unfocusedColor = 0xFFFFFFFFu;
        item->inactiveColor = 0xFF7F7F7Fu;
        // AddItem puts an item into the current column, so the column is chosen first. Each tab
        // thus sits at cell {page, 0}, where SwitchPage looks it up.
        bar.currentColumn = p;
        bar.AddItem(std::move(item));
    }
    bar.currentColumn = 0;
    MatchUnfocused(bar);
    bar.showFrame = false;
    bar.showScrollBars = false;
    bar.showArrows = false;
    bar.warpRequest = 0;
    bar.dirtyFlags |= kDirtyChromeParts;
    PlainSkins(bar);
    if (bar.IsEnabled())
        bar.BringToFront();
}

// Sets up the look and the handlers of one page's grid. The handlers hold the page by value,
// because the grid outlives its time on screen and has to report its own page, not the one shown
// later.
void save_load_menu_t::SetUpGrid(CMenu2& grid, std::int32_t page) {
    grid.SetFont(grid_font_);
    grid.fixedCellWidth = static_cast<float>(layout_.cell_width);
    grid.fixedCellHeight = static_cast<float>(layout_.cell_height);
    grid.SetCursorAppearance(std::make_shared<cursor_appearance_t>(
        static_cast<float>(layout_.cell_width), static_cast<float>(layout_.cell_height)));
    // The frame menu behind the grid already draws the border and the lines between the cells.
    grid.showFrame = false;
    grid.showArrows = false;
    grid.wrapVertical = false;
    grid.wrapHorizontal = false;
    grid.warpRequest = 0;
    grid.dirtyFlags |= kDirtyChromeParts;
    PlainSkins(grid);
    grid.onDrawItem = [this](const CMenu2& m, const CMenu2Item::SDrawParam& p) {
        DrawCellItem(m, p);
    };
    grid.onDrawAfter = [this](const CMenu2& m, bool stencil) { DrawDraggedCell(m, stencil); };
    grid.onSelect = [this, page](CMenu2&, bool decided, const Cell* cell, bool) {
        OnSlotDecided(page, decided, cell);
    };
    grid.onPreInput = [this, page](CMenu2&, Input_ID id, bool repeat, bool byPointer, bool) {
        return OnGridInput(page, id, repeat, byPointer);
    };
}

// Builds the parts in an order they depend on: fonts before the columns that measure texts, images
// before the tabs that sit below the title, the page bar and the newest saves before the first
// page. `cell` is where the grid's cursor starts, if given.
void save_load_menu_t::build(std::optional<Cell> cell) {
    // Makes sure the slot table has been read, since the newest saves and the cells are taken from
    // it.
    UpdateSaveMenu(flows_.Saves(), nullptr);
    MakeFonts();
    for (int i = 0; i < 5; ++i) {
        text_colours_[i] = kLineText[i];
        shadow_colours_[i] = kLineShadow[i];
    }
    LoadImages();
    MakeFrameMenu();
    MakeModeTabs();
    MakeOperations();

    // The page bar is the window's own menu; its decisions come through
    // on_decide.
    CMenu2& bar = menu();
    bar.onDrawItem = [this](const CMenu2& m, const CMenu2Item::SDrawParam& p) {
        DrawPageTab(m, p);
    };
    bar.onDrawAfter = [this](const CMenu2& m, bool stencil) { DrawDraggedCell(m, stencil); };
    bar.onPreInput = [this](CMenu2&, Input_ID id, bool repeat, bool byPointer, bool) {
        return OnPageBarInput(id, repeat, byPointer);
    };
    bar.onCursorChanged = [this](CMenu2&, const Cell& cell) { OnPageHover(cell); };
    bar.onAdvance = [this](CMenu2&, double seconds) { UpdateSaveLoadWindow(seconds); };
    mode_tabs_->onPreInput = [this](CMenu2&, Input_ID id, bool repeat, bool byPointer, bool) {
        return OnModeTabsInput(id, repeat, byPointer);
    };
    operations_->onPreInput = [this](CMenu2&, Input_ID id, bool repeat, bool byPointer, bool) {
        return OnOperationsInput(id, repeat, byPointer);
    };
    mode_tabs_->onDrawItem = [](const CMenu2&, const CMenu2Item::SDrawParam& p) {
        if (!p.item)
            return;
        // State 0 is focused, 1 unfocused, and anything else draws the inactive colour.
        const std::uint32_t colour = p.state == 0   ? p.item->focusedColor
                                     : p.state == 1 ? p.item->unfocusedColor
                                                    : p.item->inactiveColor;
        DrawItemLabel(p, colour, p.item->outlineColor, nullptr, p.item->text.c_str(),
                      static_cast<std::int32_t>(p.item->text.size()));
    };
    mode_tabs_->onDrawAfter = [this](const CMenu2& m, bool stencil) {
        DrawDraggedCell(m, stencil);
    };
    operations_->onDrawItem = [this](const CMenu2& m, const CMenu2Item::SDrawParam& p) {
        DrawOperationItem(m, p);
    };
    operations_->onDrawAfter = [this](const CMenu2& m, bool stencil) {
        DrawDraggedCell(m, stencil);
    };

    for (CMenu2* m : {mode_tabs_.get(), operations_.get()}) {
        m->showScrollBars = false;
        m->showArrows = false;
        if (!m->wrapVertical) {
            m->wrapVertical = true;
            m->dirtyFlags |= kDirtyChromeParts;
        }
        if (auto* c = dynamic_cast<CStandardCursorAppearance*>(m->cursorSkin.get())) {
            c->colours[1] = 0;
            c->colours[2] = 0;
            c->Reset();
        }
    }
    operations_->warpRequest = 0;

    SetUpPageBar();

    FindNewestSaves();
    const std::int32_t last_page = page_count - 1;
    // The cast turns a negative page into a huge number, so one comparison accepts 0 to 11 and
    // treats -1 as no page given.
    const bool has_start = static_cast<std::uint32_t>(current_page) < 12u;
    std::int32_t page = has_start ? current_page : suggested_page_;
    // The save window lacks the last two pages: a start page of 11, the suspend save's, becomes 9
    // there.
    page = std::min(page, last_page);
    // SwitchPage does nothing for the page that is already current, so the first page would never
    // be made without this.
    current_page = -1;
    std::shared_ptr<CMenu2> grid = SwitchPage(page);

    if (grid) {
        // Without a given page the user starts in the grid at the suggested page, with the bar's
        // cursor on its tab. With one, the mode tabs come to the front instead if they are
        // enabled.
        if (!has_start) {
            grid->warpRequest = 1;
            if (grid->IsEnabled())
                grid->BringToFront();
            bar.SetCursor(page, 0, false);
        } else if (mode_tabs_->IsEnabled()) {
            mode_tabs_->BringToFront();
        }
        if (cell)
            grid->SetCursor(*cell, false);
    }
    guide = guide_text();
    // A shortcut key already held does not act.
    key_latches.fill(true);
}

// Finds the saves to be marked new and the page to open first. Autosaves have a contest of their
// own and never decide the page; the suspend save competes with the normal ones.
void save_load_menu_t::FindNewestSaves() {
    newest_slot = -1;
    newest_autosave = -1;
    const SaveSlotTable& table = flows_.Saves().Table();
    std::uint64_t best = 0;
    const auto consider = [&](std::int32_t s, std::int32_t* newest, std::uint64_t* time) {
        const SaveSlotInfo& info = table.slots[static_cast<std::size_t>(s)];
        if (!info.valid)
            return;
        // The first valid slot is taken even with a time of 0. After that only a later time wins,
        // so of equal times the slot considered first stays.
        if (*newest < 0 || info.time > *time) {
            *newest = s;
            *time = info.time;
        }
    };
    // Slot 0 is left out: its cell carries the quick badge, so it can neither be marked as new nor
    // decide the page.
    for (std::int32_t s = 1; s < kSaveLoadNormalSlots; ++s)
        consider(s, &newest_slot, &best);
    consider(kSaveLoadSuspendSlot, &newest_slot, &best);
    std::uint64_t best_auto = 0;
    for (std::int32_t s = kSaveLoadFirstAutosave; s < kSaveLoadSuspendSlot; ++s)
        consider(s, &newest_autosave, &best_auto);
    if (newest_slot < 0)
        suggested_page_ = 0;
    else if (newest_slot == kSaveLoadSuspendSlot)
        suggested_page_ = kSaveLoadSuspendPage;
    else
        suggested_page_ = newest_slot / kSaveLoadSlotsPerPage;
}

// Shows a page and returns its grid. For the current page, or one out of range, nothing changes
// and the current grid comes back, which is null before the first switch.
std::shared_ptr<CMenu2> save_load_menu_t::SwitchPage(std::int32_t page) {
    if (page == current_page || page < 0 || page >= page_count)
        return page_grid(current_page);
    CMenu2& bar = menu();
    if (auto old = page_grid(current_page)) {
        // The old grid is hidden and disabled but kept, since all grids share one place on the
        // screen and must not take input together.
        old->visible = false;
        old->SetEnabled(false);
        if (CMenu2Item* tab = bar.GetItem(Cell{current_page, 0}))
            SetTabColour(*tab, 0xFFFFFFFFu);
    }
    current_page = page;
    if (page < kSaveLoadNormalPages)
        last_normal_page = page;
    std::shared_ptr<CMenu2> grid = page_grid(page);
    // Filled only when it is created. A later visit shows the kept cells as they are, so a change
    // to a slot has to be followed by RefreshPage for its grid.
    if (!grid) {
        const save_load_layout_t& l = layout_;
        grid = CMenu2::Create(
            D3DXVECTOR2(l.grid_x, l.grid_y),
            D3DXVECTOR2(static_cast<float>(l.grid_width), static_cast<float>(l.grid_height)),
            nullptr);
        SetUpGrid(*grid, page);
        JoinPageBarGroup(*grid);
        grids_[page] = grid;
        RefreshPage(*grid, page);
    }
    grid->visible = true;
    grid->SetEnabled(true);
    if (CMenu2Item* tab = bar.GetItem(Cell{page, 0}))
        SetTabColour(*tab, kSaveLoadChosenColour);
    return grid;
}

// Makes the ten cells of a page anew, reading the thumbnails of its filled slots from disk. Slots
// run down the first column and then the second. The items have no text, because the cell record
// they carry holds everything that is drawn.
void save_load_menu_t::RefreshPage(CMenu2& grid, std::int32_t page) {
    grid.ClearItems();
    grid.SetColumnCount(2);
    for (std::int32_t column = 0; column < 2; ++column) {
        grid.currentColumn = column;
        for (std::int32_t row = 0; row < 5; ++row) {
            const std::int32_t slot = page * kSaveLoadSlotsPerPage + column * 5 + row;
            save_load_cell_ptr record = BuildCell(slot);
            const std::uint32_t colour = record->pickable ? 0xFFFFFFFFu : kSaveLoadGreyColour;
            const std::uint32_t flags = record->pickable ? 0u : kSaveLoadUnpickableMark;
            grid.AddItem(std::make_unique<CMenu2Item>(flags, std::u16string(), colour,
                                                      any::CAny::Object(record)));
        }
    }
    grid.currentColumn = 0;
    MatchUnfocused(grid);
}

// Gathers what a cell shows and works out positions relative to its corner. The record is shared
// between `cells_` and the grid's item, and building a slot again replaces the entry in `cells_`.
save_load_cell_ptr save_load_menu_t::BuildCell(std::int32_t slot) {
    auto cell = std::make_shared<save_load_cell_t>();
    cell->slot = slot;
    cells_[slot] = cell;
    const save_load_layout_t& l = layout_;
    const float u = l.unit;
    const float k = u / 1.25f;
    const float W = static_cast<float>(l.cell_width);
    const float H = static_cast<float>(l.cell_height);
    const float tw = static_cast<float>(l.thumb_width);
    const float th = static_cast<float>(l.thumb_height);
    const float m = l.margin;
    cell->thumb_x = W - tw - m;
    cell->thumb_y = m;
    // The suspend page has ten cells but just one slot, so the others end here: disabled, not
    // pickable and without text.
    if (slot > kSaveLoadSuspendSlot)
        return cell;  // a blank cell: nothing shown, never picked

    SaveSlotInfo info;
    cell->enabled = slot_info(slot, &info);
    cell->pickable = Pickable(slot, cell->enabled);
    // Slot 0 is tested first and so is never shown as new.
    if (slot == 0)
        cell->style = 4;
    else if (slot == newest_slot || slot == newest_autosave)
        cell->style = 5;

    // Players count from 1: slot 0 reads "001" and slot 47 "048".
    cell->lines[0].text = platform::format(u"%03d", slot + 1);
    if (cell->enabled) {
        D3DTexture* texture = nullptr;
        bool flag = false;
        std::u16string text;
        // The result is not needed: a missing or damaged thumbnail leaves the texture null and the
        // text empty, and a good record without a texture still gives its flag and text.
        LoadThumbnail(slot, code_page, &texture, &flag, &text);
        if (texture)
            cell->thumbnail = SkinTexture(texture, smart_ptr::releaser_t{});
        cell->thumbnail_flag = flag;
        cell->lines[1].text = std::u16string(info.header.Title());
        // At scale 1 this is 450 - 15 - 166 - 16, or 253 pixels. The message starts at x 23, so it
        // ends at 276 at the latest, exactly at the thumbnail's left edge.
        const std::int32_t limit = static_cast<std::int32_t>(W - 12.0f * u - tw - 2.0f * m + 0.5f);
        cell->lines[2].text = FitTextPrefix(line_fonts_[2].get(), text, limit);
        cell->lines[3].text = FormatSaveTime(info.time);
    } else {
        cell->lines[1].text = WindowSaveText(22, u"No data");
        cell->lines[3].text = WindowSaveText(21, u"");
    }
    if (!cell->thumbnail) {
        auto it = images_.find("thumbnail_empty");
        // Loaded when the first cell needs it and shared from then on. A failed load is stored as
        // well, so it is not tried again for every cell.
        if (it == images_.end())
            it = images_.emplace("thumbnail_empty", LoadImage(u"thumbnail_empty")).first;
        cell->thumbnail = it->second;
    }
    if (cell->style == 4 || cell->style == 5) {
        cell->badge = image(cell->style == 4 ? "quick" : "new");
        // Words take the place of a badge whose image could not be loaded.
        if (!cell->badge)
            cell->lines[4].text =
                cell->style == 4 ? WindowSaveText(26, u"Quick") : WindowSaveText(27, u"New");
    }
    cell->badge_x = m;
    // The badge's bottom edge is level with the thumbnail's.
    cell->badge_y = m + th - ImageHeight(cell->badge, k);

    const float f15 = static_cast<float>(l.Pixels(15.0f));
    const float f12 = static_cast<float>(l.Pixels(12.0f));
    const float p30 = static_cast<float>(l.Pixels(30.0f));
    const float p12 = static_cast<float>(l.Pixels(12.0f));
    const auto size = [&](int line) {
        const auto e = Extent(line_fonts_[line].get(), cell->lines[line].text);
        return std::pair<float, float>(static_cast<float>(e.first), static_cast<float>(e.second));
    };
    cell->lines[0].x = m;
    // The number uses the larger font, so it is raised by the difference of the two heights, 19 -
    // 15 = 4 pixels at scale 1, to line up at the bottom with the title beside it.
    cell->lines[0].y = 2.0f * m - (f15 - f12) - 3.5f * u;
    cell->lines[1].x = m + p30;
    cell->lines[1].y = 2.0f * m - 3.5f * u;
    cell->lines[2].x = m + p12;
    cell->lines[2].y = 2.75f * u + ((H - m) - 2.0f * m) / 2.0f - 3.5f * u;
    const auto [w3, h3] = size(3);
    // The time is aligned to the right and ends one margin before the thumbnail: at scale 1 its
    // right edge is 268 and the thumbnail starts at 276.
    cell->lines[3].x = W - tw - 2.0f * m - w3;
    cell->lines[3].y = 7.0f * u + (H - m) - h3 - 3.5f * u;
    const auto [w4, h4] = size(4);
    (void)w4;
    cell->lines[4].x = f15 / 2.0f + m;
    cell->lines[4].y = (f15 - f12) + (H - m) - h4 + 2.5f * (u - 1.0f) - 3.5f * u;
    return cell;
}

// The reverse of the order in RefreshPage: page 2, column 1, row 3 is slot 20 + 5 + 3 = 28. No
// cell, or one outside the 2 x 5 grid, gives -1. The slot may still lie past the suspend save on
// the last page.
std::int32_t save_load_menu_t::SlotOfCell(std::int32_t page, const Cell* cell) {
    if (!cell || cell->x < 0 || cell->x > 1 || cell->y < 0 || cell->y > 4)
        return -1;
    return page * kSaveLoadSlotsPerPage + cell->x * 5 + cell->y;
}

void save_load_menu_t::CloseFromHandler() {
    // Closing can drop the last owner of the window while one of its own handlers is still
    // running; this reference keeps it alive until the function returns.
    const std::shared_ptr<toplevel_menu_t> keep = weak_from_this().lock();
    select(-1);
}

// --- Save and load -------------------------------------------------------------------

void save_menu_t::select(std::int32_t slot) {
    // A negative slot means that nothing was chosen, and the window just closes.
    if (slot < 0) {
        toplevel_menu_t::close(false);
        return;
    }
    // Set before the call, so that OnSaved can clear it even if the answer comes at once.
    confirming_slot = slot;
    // The answer may come after the window is gone. A weak reference lets the callback notice that
    // and do nothing, and it does not keep a closed window alive.
    std::weak_ptr<toplevel_menu_t> weak = weak_from_this();
    flows().SaveAndNotify(slot, 0, modal, 0, 0, [weak](SAVELOAD_RESULT result) {
        if (auto self = std::dynamic_pointer_cast<save_menu_t>(weak.lock()))
            self->OnSaved(result);
    });
}

// An empty slot is as good as a filled one for saving, so the entry is not looked at; autosave and
// suspend slots are refused.
bool save_menu_t::can_pick(std::int32_t slot, const SaveSlotInfo&) const {
    return slot >= 0 && slot < kSaveLoadNormalSlots;
}

void save_menu_t::OnSaved(SAVELOAD_RESULT result) {
    // Anything but 0 means that no save was made: the window stays open and ready for another
    // choice.
    if (result != 0) {
        confirming_slot = -1;
        return;
    }
    // Held because either way of closing may release the window while this method is still running
    // in it.
    const std::shared_ptr<toplevel_menu_t> keep = weak_from_this().lock();
    if (modal)
        flows().CloseSessionWindows(false);
    else
        toplevel_menu_t::close(false);
}

void load_menu_t::select(std::int32_t slot) {
    if (slot < 0) {
        toplevel_menu_t::close(false);
        return;
    }
    pending_load_slot = slot;
    // Weak for the same reason as in the save window: the load may be answered when this window no
    // longer exists.
    std::weak_ptr<toplevel_menu_t> weak = weak_from_this();
    load_and_notify_t options;
    options.code_page = code_page;
    options.quiet_special_slots = false;
    flows().LoadAndNotify(
        slot, 0, modal, 0, 0,
        [weak](SAVELOAD_RESULT result) {
            if (auto self = std::dynamic_pointer_cast<load_menu_t>(weak.lock()))
                self->OnLoaded(result);
        },
        options);
}

// Needs a save in the slot, but takes autosaves and the suspend save besides the normal ones.
bool load_menu_t::can_pick(std::int32_t slot, const SaveSlotInfo& info) const {
    return info.valid && slot >= 0 && slot <= kSaveLoadSuspendSlot;
}

void load_menu_t::OnLoaded(SAVELOAD_RESULT result) {
    if (result != 0) {
        pending_load_slot = -1;
        return;
    }
    const std::shared_ptr<toplevel_menu_t> keep = weak_from_this().lock();
    // A finished load closes the session's windows whether or not this one is modal, unlike a
    // save, which does so just for a modal window.
    flows().CloseSessionWindows(true);
}

// Makes the window an order asks for, complete with its first page; null for an order of another
// kind.
std::shared_ptr<save_load_menu_t> MakeSaveLoadWindow(SystemFlows& flows,
                                                     const SystemWindowOrder& order,
                                                     std::optional<Cell> cell) {
    const std::uint16_t code_page = GetLocalizeInfo()->codepage;
    std::shared_ptr<save_load_menu_t> window;
    switch (order.kind) {
        case SystemWindowOrderKind::kSaveMenu:
            window = std::make_shared<save_menu_t>(flows, order.modal, code_page, order.mode_tabs,
                                                   order.start_page, order.last_normal_page);
            break;
        case SystemWindowOrderKind::kLoadMenu:
            window = std::make_shared<load_menu_t>(flows, order.modal, code_page, order.mode_tabs,
                                                   order.start_page, order.last_normal_page);
            break;
        default:
            return nullptr;
    }
    // Kept out of the constructor because the first page's cells ask can_pick, which the save and
    // load classes define; while the base class is being constructed the call would not reach
    // them.
    window->build(cell);
    return window;
}

}  // namespace menu2
