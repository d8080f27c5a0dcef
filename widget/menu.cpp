/*
 * Runs a list menu as a node of the draw and input trees, on top of a CMenu2 list that holds the
 * cells, cursor and scrolling. The list's callbacks lead back into the menu: drawing callbacks
 * paint items, background and buttons, while input and selection callbacks just queue what
 * happened. input() later replays the queued ids through the hook into the list and hands the
 * resulting events to the handlers. Requests for cursor, scroll and visibility are stored and
 * carried out by prepare(), after the layout they depend on. Each row's data sits in `rows`, and
 * its cells carry the row's number, counted from 1.
 */
#include "widget/menu.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "base/math/math_helpers.h"
#include "device/common/shell_values.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/input/input_devices.h"
#include "device/input/input_state.h"
#include "device/text/d3d_font.h"
#include "device/texture/file_texture.h"
#include "device/texture/graphic_guards.h"
#include "gamedata/tables/image_tables.h"
#include "gamedata/tables/tables.h"
#include "menu/menu2/item_label.h"
#include "menu/menu2/state_scopes.h"

namespace tavrin::widget::menu {

namespace {

// The process-wide open-menus token, held weakly: alive while an open
// menu holds it.
std::weak_ptr<std::int32_t>& open_token_slot() {
    static std::weak_ptr<std::int32_t> slot;
    return slot;
}

// The row number stored as an item's data (kind 1 scalar), or 0.
std::int32_t row_number_of(const menu2::CMenu2Item& item) {
    // Row numbers start at 1, so 0 tells row_data() that the item belongs to no row.
    if (item.userData.kind() != any::CAny::kScalar1)
        return 0;
    return static_cast<std::int32_t>(item.userData.scalar_bits());
}

std::uint32_t geometry_counter_start(std::uint32_t revision) {
    // Differs from the current revision, so the first prepare() runs the layout. Unsigned wrap
    // keeps this true for revision 0.
    return revision - 1;
}

}  // namespace

std::int32_t& menu_count() {
    static std::int32_t count = 0;
    return count;
}

// Held weakly: once the pattern's owners release it, fill_background() finds nothing and stops
// filling.
std::weak_ptr<background_pattern_t>& background_pattern() {
    static std::weak_ptr<background_pattern_t> pattern;
    return pattern;
}

std::shared_ptr<D3DFont_UserIcon> default_icon_sheet(std::int32_t height) {
    static std::mutex lock;
    static std::map<std::int32_t, std::shared_ptr<D3DFont_UserIcon>> sheets;
    // The lock covers both the lookup and the filling of a new sheet, so no caller gets a half-set
    // one. Sheets are kept per height for the life of the process.
    const std::lock_guard<std::mutex> guard(lock);
    std::shared_ptr<D3DFont_UserIcon>& sheet = sheets[height];
    if (!sheet) {
        sheet = std::make_shared<D3DFont_UserIcon>();
        sheet->cells_across = 16;
        sheet->cells_down = 16;
        sheet->cell_size = static_cast<std::uint32_t>(std::max(height, 1));
    }
    return sheet;
}

// The constructor copies this value into the menu, and stamp() puts the menu's own copy on its
// items.
std::uint32_t& default_style_stamp() {
    static std::uint32_t stamp = 0;
    return stamp;
}

std::shared_ptr<menu_t> menu_t::create(std::int32_t priority, std::int32_t size, bool two_columns,
                                       D3DXVECTOR2 position, float width, std::int32_t rows_shown,
                                       std::int32_t align_h, std::int32_t align_v,
                                       bool in_game_style) {
    std::shared_ptr<menu_t> made(new menu_t(priority, size, two_columns, position, width,
                                            rows_shown, align_h, align_v, in_game_style));
    // Done after construction because weak_from_this() gives an empty pointer until a shared_ptr
    // owns the menu. With empty pointers the handlers would do nothing.
    made->install_handlers();
    return made;
}

// Builds the list but does not register it; open() does that the first time. The starting row
// height is 120 percent of the size in integer arithmetic, so a size of 18 gives 21. A scroll
// request of NaN means that none is waiting.
menu_t::menu_t(std::int32_t priority, std::int32_t sz, bool two, D3DXVECTOR2 at, float w,
               std::int32_t shown, std::int32_t align_h, std::int32_t align_v, bool in_game_style)
    : draw::node_t(0, 0.0f),
      inputter::node_t(priority),
      two_columns(two),
      requested_position(at),
      width(w),
      actual_width(w),
      rows_shown(shown),
      size(sz),
      row_height(sz * 120 / 100),
      cached_geometry_revision(geometry_counter_start(geometry_revision)),
      scroll_request(std::numeric_limits<float>::quiet_NaN()),
      style_stamp(default_style_stamp()) {
    // Each coordinate falls back on its own, so a caller can give one and leave the other NaN.
    if (std::isnan(requested_position.x))
        requested_position.x = 640.0f;
    if (std::isnan(requested_position.y))
        requested_position.y = 360.0f;
    position = requested_position;
    horizontal = align_h;
    vertical = align_v;
    ++menu_count();
    list = std::make_shared<menu2::CMenu2>(D3DXVECTOR2(menu2::kAutoSize, menu2::kAutoSize),
                                           D3DXVECTOR2(menu2::kAutoSize, menu2::kAutoSize), nullptr,
                                           menu2::deferred_registration_t{});
    list_ptr = list.get();
    list->options = list_options;
    if (in_game_style) {
        // A missing frame skin or one of another type gives null here and is left as it is.
        if (auto* standard = dynamic_cast<menu2::CStandardFrameAppearance*>(list->frameSkin.get()))
            standard->blurredBackground = true;
    }
    if (two_columns) {
        list->SetColumnCount(2);
        list->showScrollBars = true;
    }
}

menu_t::~menu_t() {
    --menu_count();
}

void menu_t::install_handlers() {
    // The menu owns the list and the list owns these handlers, so a strong pointer in them would
    // form a cycle and neither would be destroyed. Each handler locks the weak pointer and thereby
    // keeps the menu alive while it runs.
    const std::weak_ptr<menu_t> weak = weak_from_this();
    list->onInput = [weak](menu2::CMenu2&, menu2::Input_ID id, bool repeat, bool by_pointer,
                           bool fed) -> menu2::Input_ID {
        const std::shared_ptr<menu_t> self = weak.lock();
        return self ? self->filter(id, repeat, by_pointer, fed) : menu2::Input_ID{};
    };
    list->onSelect = [weak](menu2::CMenu2&, bool decided, const menu2::Cell* cell,
                            bool by_pointer) {
        if (const std::shared_ptr<menu_t> self = weak.lock()) {
            // The handlers need the input state, which is not at hand here, so the event waits for
            // deliver_events(). A null cell is stored as row -1, for which label_of_row() gives
            // null.
            self->cursor_events.push_back(
                {decided, cell ? cell->x : -1, cell ? cell->y : -1, by_pointer});
        }
    };
    list->onDrawItem = [weak](const menu2::CMenu2&, const menu2::CMenu2Item::SDrawParam& p) {
        if (const std::shared_ptr<menu_t> self = weak.lock())
            self->draw_item(p);
    };
    list->onDraw = [weak](const menu2::CMenu2&, bool stencil_pass) {
        if (const std::shared_ptr<menu_t> self = weak.lock())
            self->fill_background(stencil_pass);
        return true;
    };
    list->onDrawAfter = [weak](const menu2::CMenu2&, bool stencil_pass) {
        // The buttons are drawn after the list and so lie over it; the stencil pass leaves them
        // out.
        if (stencil_pass)
            return;
        if (const std::shared_ptr<menu_t> self = weak.lock())
            self->draw_buttons();
    };
    if (!two_columns)
        return;
    // With two columns a row acts as one entry, so sideways input turns pages instead of changing
    // the column. Fed ids are not mapped here.
    list->onPreInput = [](menu2::CMenu2&, menu2::Input_ID id, bool, bool,
                          bool fed) -> menu2::Input_ID {
        if (fed)
            return menu2::Input_ID{};
        switch (id) {
            case menu2::Input_Left:
            case menu2::Input_PageLeft:
                return menu2::Input_PageUp;
            case menu2::Input_Right:
            case menu2::Input_PageRight:
                return menu2::Input_PageDown;
            case menu2::Input_First:
                return menu2::Input_Top;
            case menu2::Input_Last:
                return menu2::Input_Bottom;
            default:
                return menu2::Input_ID{};
        }
    };
    list->onCursorChanged = [](menu2::CMenu2& m, const menu2::Cell& cell) {
        const auto columns = static_cast<std::int32_t>(m.columns.size());
        // Keeps the cursor in the last column. If moving it calls this handler again, the column
        // already matches and the recursion ends.
        if (columns >= 2 && cell.x != columns - 1)
            m.SetCursor(menu2::Cell{columns - 1, cell.y}, false);
    };
}

std::u16string menu_t::tabbed_text(const std::u16string& text) const {
    // Breaks the text at each backtick and indents all lines but the first: "a`b" becomes "a", a
    // line break, the indent and "b". Empty parts are kept, so a trailing backtick adds a line
    // holding just the indent.
    std::u16string out;
    std::size_t start = 0;
    bool first = true;
    for (;;) {
        const std::size_t tick = text.find(u'`', start);
        const std::u16string_view part(text.data() + start,
                                       (tick == std::u16string::npos ? text.size() : tick) - start);
        if (!first) {
            out.push_back(u'\n');
            out += indent;
        }
        out += part;
        first = false;
        if (tick == std::u16string::npos)
            return out;
        start = tick + 1;
    }
}

void menu_t::draw_item(const menu2::CMenu2Item::SDrawParam& param) {
    if (!param.item)
        return;
    // The parameter is const, so the value column's font is swapped in on a copy. Without a value
    // font the cell keeps the font it came with.
    menu2::CMenu2Item::SDrawParam p = param;
    if (two_columns && p.column == 1 && value_font)
        p.font = value_font.get();
    const menu2::CMenu2Item& item = *p.item;
    const std::uint32_t colour = p.state == 0   ? item.focusedColor
                                 : p.state == 1 ? item.unfocusedColor
                                                : item.inactiveColor;
    // Header cells draw without the font's outline and layout bits.
    const bool header = p.column < 0 || p.row < 0;
    // The flags belong to the font object and not to this cell, so they are saved here and put
    // back after the label. Otherwise cells drawn later with the same font would lose those bits
    // too.
    const std::uint32_t saved = p.font ? p.font->flags : 0;
    if (header && p.font)
        p.font->flags &= ~0x807u;
    if (item.itemFlags & tabbed_flag) {
        // Lines are split just for drawing, so the item's own text keeps its backticks.
        const std::u16string text = tabbed_text(item.text);
        menu2::DrawItemLabel(p, colour, item.outlineColor, nullptr, text.c_str(),
                             static_cast<std::int32_t>(text.size()));
    } else {
        menu2::DrawItemLabel(p, colour, item.outlineColor, nullptr, item.text.c_str(),
                             static_cast<std::int32_t>(item.text.size()));
    }
    if (header && p.font)
        p.font->flags = saved;
}

void menu_t::fill_background(bool stencil_pass) {
    if (stencil_pass)
        return;
    // The locked pointer holds the pattern, and with it the texture, until the draw call is done.
    const std::shared_ptr<background_pattern_t> pattern = background_pattern().lock();
    if (!pattern || !pattern->texture || pattern->width == 0 || pattern->height == 0)
        return;
    gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
    if (!device)
        return;
    pattern->texture->ensure_loaded();
    // If the texture has not reached this state, the frame goes without a fill, and the next one
    // asks again.
    if (pattern->texture->state() != 1)
        return;
    // The list places its frame after this callback; place it now so the
    // fill covers this frame's rectangle, not the last one's.
    list->AutoSize();
    list->UpdateLayout();
    list->PlaceChrome();
    menu2::SRectF area;
    if (list->frameSkin) {
        // The frame skins give no border width here: the inner rectangle
        // as it is.
        area = list->frameSkin->GetContentRect(list->framePlacement);
    } else {
        const menu2::SGridLayout& l = list->GetLayout();
        area = l.view;
        // The view is widened to the whole grid where the grid reaches past its right or bottom
        // edge, and it is never shrunk.
        area.right = std::max(area.right, l.originX + l.totalWidth);
        area.bottom = std::max(area.bottom, l.originY + l.totalHeight);
    }
    // Written as a negated test so that NaN edges, for which comparisons are false, also end here.
    if (!(area.right > area.left && area.bottom > area.top))
        return;
    const float pw = static_cast<float>(pattern->width);
    const float ph = static_cast<float>(pattern->height);
    // Corners run clockwise from the top left, the order in which a fan of two triangles covers
    // the rectangle.
    const float xs[4] = {area.left, area.right, area.right, area.left};
    const float ys[4] = {area.top, area.top, area.bottom, area.bottom};
    textured_vertex_t v[4];
    for (int i = 0; i < 4; ++i) {
        // Direct3D 9 puts pixel centres at whole coordinates, so the quad moves by half a pixel to
        // line texels up with pixels.
        v[i].x = xs[i] - 0.5f;
        v[i].y = ys[i] - 0.5f;
        v[i].z = 0.0f;
        v[i].rhw = 1.0f;
        v[i].colour = 0xFFFFFFFFu;
        // Texture coordinates come from the screen position, not from the rectangle, so the
        // pattern keeps its size and stays fixed to the screen when the menu moves. An edge at x =
        // 300 with a pattern 200 wide gives u = 1.5.
        v[i].u = xs[i] / pw;
        v[i].v = ys[i] / ph;
    }
    const graphic::fvf_guard_t fvf(textured_vertex_fvf);
    const graphic::filter_guard_t filter(D3DTEXF_LINEAR);
    // Filled just when the pattern brings its own blending, and declared out here so that the
    // guards last until after the draw call.
    std::optional<graphic::render_state_guard_t> states[3];
    if (pattern->has_blend) {
        states[0].emplace(D3DRS_SRCBLEND, pattern->source_blend);
        states[1].emplace(D3DRS_DESTBLEND, pattern->destination_blend);
        states[2].emplace(D3DRS_BLENDOP, pattern->blend_op);
    }
    graphic::texture_guard_t bound(0);
    bound.set(pattern->texture.get());
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(textured_vertex_t));
}

// --- Rows ----------------------------------------------------------------------------

void menu_t::stamp(menu2::CMenu2Item& item, std::int32_t row_number) const {
    // The number stored here is the link from a cell to its row data, and row_data() reads it
    // back.
    item.stamp = style_stamp;
    item.userData = any::CAny::Scalar(any::CAny::kScalar1, static_cast<std::uint32_t>(row_number));
}

// Both items must be non-null, since they are stamped before use. In a menu with one column the
// value item is destroyed on return.
menu_t& menu_t::add_row(std::unique_ptr<menu2::CMenu2Item> label,
                        std::unique_ptr<menu2::CMenu2Item> value, any::CAny data) {
    // The data goes in first, so the new size is the row's number: the first row gets 1 and finds
    // its data at index 0.
    rows.push_back(std::move(data));
    const auto number = static_cast<std::int32_t>(rows.size());
    stamp(*label, number);
    stamp(*value, number);
    if (label->text.find(u'`') != std::u16string::npos)
        label->itemFlags |= tabbed_flag;
    else
        label->itemFlags &= ~tabbed_flag;
    // AddItem() appends to the current column, so the column is switched for each cell and the
    // caller's choice is restored afterwards.
    const std::int32_t column = list->currentColumn;
    list->currentColumn = 0;
    list->AddItem(std::move(label));
    if (two_columns) {
        list->currentColumn = 1;
        list->AddItem(std::move(value));
    }
    list->currentColumn = column;
    return *this;
}

// The label flags are added, not combined with OR, so `flags` must not contain bits of
// label_flags: a bit present in both would carry into the next one.
menu_t& menu_t::add_item(const std::u16string& label, std::uint32_t flags, std::uint32_t colour,
                         any::CAny data) {
    return add_row(std::make_unique<menu2::CMenu2Item>(flags + label_flags, std::u16string(label),
                                                       colour, any::CAny()),
                   std::make_unique<menu2::CMenu2Item>(), std::move(data));
}

menu_t& menu_t::add_item_ex(std::int32_t kind, const std::u16string& label, std::uint32_t flags,
                            std::uint32_t colour, any::CAny data) {
    // Kind 1 adds the value flags, and add_item() then adds the label flags on top.
    if (kind == 1)
        flags += value_flags;
    return add_item(label, flags, colour, std::move(data));
}

// The label format is taken as given, without label_flags; just the value cell gets value_flags
// added.
menu_t& menu_t::add_item_with_value(const std::u16string& label, std::uint32_t label_format,
                                    const std::u16string& value, std::uint32_t value_format,
                                    std::uint32_t colour, any::CAny data) {
    return add_row(std::make_unique<menu2::CMenu2Item>(label_format, std::u16string(label), colour,
                                                       any::CAny()),
                   std::make_unique<menu2::CMenu2Item>(value_format + value_flags,
                                                       std::u16string(value), colour, any::CAny()),
                   std::move(data));
}

menu_t& menu_t::add_numbered_item(const std::u16string& value, std::uint32_t colour,
                                  any::CAny data) {
    // The "%d%s" text of -1 and the indent.
    std::u16string label = std::u16string(u"-1") + indent;
    return add_row(
        std::make_unique<menu2::CMenu2Item>(value_flags, std::move(label), colour, any::CAny()),
        std::make_unique<menu2::CMenu2Item>(0, std::u16string(value), colour, any::CAny()),
        std::move(data));
}

menu_t& menu_t::set_heading(const std::u16string& text, std::uint32_t colour) {
    // The second, empty item clears the heading that the value column may have had.
    return set_heading_items(std::make_unique<menu2::CMenu2Item>(
                                 heading_flags, std::u16string(text), colour, any::CAny()),
                             std::make_unique<menu2::CMenu2Item>());
}

menu_t& menu_t::set_heading_items(std::unique_ptr<menu2::CMenu2Item> label,
                                  std::unique_ptr<menu2::CMenu2Item> value) {
    // Copies the fields into the header the column already has. A null item leaves its column's
    // heading as it was, and a column the list lacks is ignored.
    auto install = [this](std::size_t column, std::unique_ptr<menu2::CMenu2Item> item) {
        if (!item || column >= list->columns.size())
            return;
        menu2::CMenu2Item& header = list->columns[column]->header;
        header.text = std::move(item->text);
        header.description = std::move(item->description);
        header.focusedColor = item->focusedColor;
        header.unfocusedColor = item->unfocusedColor;
        header.inactiveColor = item->inactiveColor;
        header.outlineColor = 0;
        header.itemFlags = item->itemFlags;
        header.stamp = style_stamp;
        // A header belongs to no row, so it must not carry a row number.
        header.userData.reset();
        // The counter skips 0 when it wraps.
        ++header.revision;
        if (header.revision == 0)
            header.revision = 1;
    };
    install(0, std::move(label));
    install(1, std::move(value));
    // Automatic just until the next prepare(): the raised geometry revision makes layout() run,
    // and it sets a fixed height if the heading has text.
    list->headerRowHeight = menu2::kAutoSize;
    list->dirtyFlags |= menu2::kDirtyGrid;
    ++geometry_revision;
    return *this;
}

menu_t& menu_t::set_icons(const std::u16string& sheet_path) {
    icon_sheet = sheet_path;
    icon_cell_size = 20;
    ++geometry_revision;
    // layout() never asks for fewer than 1 pixel, so 0 cannot match and both fonts are built
    // again. That is needed because the icon sheet is attached to a font when it is made.
    applied_pixel_size = 0;
    applied_label_style = 10;
    applied_value_style = 10;
    return *this;
}

menu_t& menu_t::restamp() {
    auto mark = [](menu2::CMenu2Item& item) {
        // Items already marked are passed over, so calling this twice does not raise their
        // revisions twice.
        if (item.stamp == restamp_value)
            return;
        item.stamp = restamp_value;
        ++item.revision;
        if (item.revision == 0)
            item.revision = 1;
    };
    for (auto& column : list->columns) {
        mark(column->header);
        for (auto& item : column->cells)
            mark(*item);
    }
    return *this;
}

menu_t& menu_t::clear_rows() {
    // ClearItems() works on the current column, hence the loop. The row data must go together with
    // the cells, because new rows are numbered from the size of `rows`.
    for (std::size_t c = 0; c < list->columns.size(); ++c) {
        list->currentColumn = static_cast<std::int32_t>(c);
        list->ClearItems();
    }
    list->currentColumn = 0;
    rows.clear();
    return *this;
}

// Takes an index from 0, unlike the numbers stored in the items. A row outside the range and a row
// with empty data both give null.
const any::CAny* menu_t::row_data(std::int32_t row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
        return nullptr;
    const any::CAny& data = rows[static_cast<std::size_t>(row)];
    return data.empty() ? nullptr : &data;
}

const any::CAny* menu_t::row_data(const menu2::CMenu2Item& item) const {
    const std::int32_t number = row_number_of(item);
    return number >= 1 ? row_data(number - 1) : nullptr;
}

void menu_t::for_each_row(const row_function_t& f) {
    if (!f || list->columns.empty())
        return;
    const auto& labels = list->columns[0]->cells;
    // Rows without data are skipped, and the walk ends when the callback returns false. It goes
    // over the live list by index, so removing rows in the callback would shift the ones still to
    // come.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        menu2::CMenu2Item& label = *labels[i];
        const any::CAny* data = row_data(label);
        if (!data)
            continue;
        menu2::CMenu2Item* value = nullptr;
        if (two_columns && list->columns.size() > 1 && i < list->columns[1]->cells.size())
            value = list->columns[1]->cells[i].get();
        if (!f(*data, label, value))
            return;
    }
}

void menu_t::request_decide_first() {
    // The command names row 0, so input() first has the cursor moved there and sends the decision
    // once prepare() has done so.
    commands.push_back({menu2::Input_Decide, false, false, 0});
}

void menu_t::request_cancel() {
    // Without a row the cursor stays where it is, and the id is queued as soon as no cursor
    // request is waiting.
    commands.push_back({menu2::Input_Cancel, false, false, no_row});
}

std::int32_t menu_t::top_row_for() {
    // A cursor move that is still waiting counts before the present cursor, so the answer fits the
    // position the next prepare() will set.
    std::int32_t target = cursor_row_request;
    if (target == no_row)
        target = list->GetCursorCell().y;
    else if (target < 0)
        target = static_cast<std::int32_t>(list->CurrentItemCount()) - target;
    const menu2::SGridLayout& l = list->GetLayout();
    // A cell height that is not positive becomes 1 to keep the division valid. For row 12, a view
    // of 200 and cells of 20 the result is 12 - 10 = 2; for row 3 it is -7, as nothing is clamped
    // here.
    const float h = l.cellHeight > 0.0f ? l.cellHeight : 1.0f;
    const float view = l.view.bottom - l.view.top;
    return target - SaturatingTruncate(std::nearbyint(view / h));
}

void menu_t::notify_layout() {
    list->UpdateLayout();
    if (list->onCursorChanged) {
        const menu2::Cell cell = list->GetCursorCell();
        // Called through a copy, so the callback may replace the list's handler while it runs.
        const menu2::CMenu2::OnCursorChanged moved = list->onCursorChanged;
        moved(*list, cell);
    }
}

std::int32_t menu_t::selected_row() {
    return list->GetCursorCell().y;
}

float menu_t::scroll_position() {
    // A stored request is reported as if it were already done, so a value just set reads back
    // before prepare() applies it.
    if (!std::isnan(scroll_request))
        return scroll_request;
    return list->ScrollTarget().y;
}

bool menu_t::any_open() {
    // The slot holds no ownership, so this turns false by itself when the last holder lets go of
    // the token.
    return !open_token_slot().expired();
}

void menu_t::open() {
    if (!open_token) {
        // Joins the token of the menus already open, or starts a new one if there is none. A menu
        // that already holds it keeps it.
        open_token = open_token_slot().lock();
        if (!open_token) {
            open_token = std::make_shared<std::int32_t>(0);
            open_token_slot() = open_token;
        }
    }
    if (!first_open_done_) {
        // Registration happens once, while raising the list's group happens at each call.
        first_open_done_ = true;
        list->Register();
    }
    menu2::CWidgets::GetInstance().RaiseGroup(list.get());
}

// --- Buttons -------------------------------------------------------------------------

aux_button_t::image_t menu_t::resolve_image(std::int32_t id) {
    // A negative id means no picture and gives an empty image, without a log line.
    if (id < 0)
        return {};
    for (const aux_button_t::image_t& e : image_cache_) {
        // The record is checked as well, so an unused cache slot cannot pass for a hit.
        if (e.id == id && e.record)
            return e;
    }
    const imageinf_t* record = find_imageinf(id);
    if (!record) {
        LogPrintf("menu button: image %d is not in the image table", id);
        // An unknown id is answered with the last image that was found, which is empty if there
        // has been none.
        return last_found_;
    }
    aux_button_t::image_t made;
    made.id = id;
    made.record = record;
    const std::u16string path = image_file_path(*record);
    if (!path.empty())
        made.texture = make_image_texture(path);
    // The cache is a ring: when it is full, the oldest entry makes room. A picture whose path is
    // empty is cached without a texture.
    image_cache_[image_cache_next_] = made;
    image_cache_next_ = (image_cache_next_ + 1) % image_cache_.size();
    last_found_ = made;
    return made;
}

std::array<aux_button_t::image_t, 3> menu_t::resolve_images(
    const std::array<std::int32_t, 3>& ids) {
    return {resolve_image(ids[0]), resolve_image(ids[1]), resolve_image(ids[2])};
}

menu_t& menu_t::add_close_button(const std::array<std::int32_t, 3>& ids,
                                 const std::array<float, 4>& offsets) {
    close_button = std::make_unique<aux_button_t>(std::make_unique<aux_button_t::close_traits_t>(),
                                                  resolve_images(ids), offsets);
    return *this;
}

menu_t& menu_t::add_page_buttons(const std::array<std::int32_t, 3>& left_ids,
                                 const std::array<float, 4>& left_offsets,
                                 const std::array<std::int32_t, 3>& right_ids,
                                 const std::array<float, 4>& right_offsets) {
    page_left_button = std::make_unique<aux_button_t>(
        std::make_unique<aux_button_t::left_traits_t>(), resolve_images(left_ids), left_offsets);
    page_right_button = std::make_unique<aux_button_t>(
        std::make_unique<aux_button_t::right_traits_t>(), resolve_images(right_ids), right_offsets);
    return *this;
}

void menu_t::draw_buttons() {
    if (!list->IsVisible())
        return;
    for (aux_button_t* b : {close_button.get(), page_left_button.get(), page_right_button.get()}) {
        if (!b)
            continue;
        // Placed at each draw, because the list may have moved or changed size since the last one.
        b->place(*list);
        b->draw();
    }
}

void menu_t::reset_buttons() {
    for (aux_button_t* b : {close_button.get(), page_left_button.get(), page_right_button.get()}) {
        if (b)
            b->set_state(aux_button_t::normal);
    }
}

void menu_t::run_buttons(const state_t& state) {
    // Stays NaN when the state carries no pointer information.
    D3DXVECTOR2 point(std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::quiet_NaN());
    if (state.info)
        point = state.info->cursor.value().first;
    const DIApplication* di = g_DIApplication;
    // DirectInput marks a pressed button with the high bit of its byte.
    const bool down = di && (di->mouse_state.buttons[0] & 0x80) != 0;
    const double now = GetHighResolutionTime();
    const struct {
        aux_button_t* button;
        const handler_t* handler;
    } runs[] = {{close_button.get(), &cancel_handler},
                {page_left_button.get(), &page_left_handler},
                {page_right_button.get(), &page_right_handler}};
    for (const auto& r : runs) {
        if (!r.button)
            continue;
        r.button->place(*list);
        // The button is asked first, so it follows the pointer even when no handler is set. The
        // handler is then called through a copy, which lets it replace itself.
        if (r.button->handle_pointer(point, down, now) && *r.handler) {
            const handler_t handler = *r.handler;
            handler(state, nullptr, nullptr, false);
        }
    }
}

// --- Prepare -------------------------------------------------------------------------

void menu_t::rebuild_fonts(std::int32_t p) {
    // Stays null without a sheet path or when the path gives no file name; the fonts then use the
    // default sheet of their pixel height.
    std::shared_ptr<D3DFont_UserIcon> icons;
    if (!icon_sheet.empty()) {
        const char16_t* path = CreateFileName(GetReadKindTable(), 17, icon_sheet.c_str());
        if (path && *path)
            icons = std::make_shared<D3DFont_UserIcon>(path,
                                                       static_cast<std::uint32_t>(icon_cell_size));
        else
            LogPrintfW(u"menu: icon sheet %s gives no file name", icon_sheet.c_str());
    }
    // Both fonts are made with the same settings and differ in style alone. A font that cannot be
    // made is logged and comes back null.
    auto make = [p, &icons](std::int32_t style) {
        menu2::SFontRequest request;
        request.height = p;
        request.kind = style;
        request.variantA = false;
        request.variantB = true;
        request.creationValue = 0;
        request.flags = 0;
        menu2::SharedFont font = menu2::CreateSharedFont(request);
        if (!font) {
            LogPrintf("menu: no font of style %d at %d pixels", style, p);
        } else {
            font->flags |= 0x10C00u;
            font->user_icon = icons ? icons : default_icon_sheet(p);
        }
        return font;
    };
    // A new pixel size renews both fonts, while a new style renews just the one it concerns.
    if (p != applied_pixel_size || label_style != applied_label_style)
        list->SetFont(make(label_style));
    if (two_columns && (p != applied_pixel_size || value_style != applied_value_style))
        value_font = make(value_style);
    // Stored even if a font could not be made, so the attempt and its log line are not repeated
    // until the size, a style or the icon sheet changes.
    applied_pixel_size = p;
    applied_label_style = label_style;
    applied_value_style = value_style;
}

// Works in the order its values depend on each other: fonts, row height, list size, the list's own
// layout, then the position, which needs the final width and height for the alignment.
void menu_t::layout(const draw::context_t& context, float scale_x, float scale_y) {
    const double scaled_p = std::nearbyint(static_cast<double>(size) * scale_y);
    // A size of 20 at scale 1.5 gives 30 pixels. NaN and results below 1 become 1.
    const std::int32_t p = std::isnan(scaled_p) ? 1 : std::max(SaturatingTruncate(scaled_p), 1);
    if (p != applied_pixel_size || label_style != applied_label_style ||
        value_style != applied_value_style)
        rebuild_fonts(p);
    // Repeated at each layout, since newly made fonts do not carry the menu's format switch yet.
    for (D3DFont* font : {list->font.get(), value_font.get()}) {
        if (!font)
            continue;
        if (format_switch)
            font->flags |= 0x2000000u;
        else
            font->flags &= ~0x2000000u;
        font->flags &= ~0x7u;
    }

    // `row_height` is in unscaled units and `h` in pixels. With size 20, spacing 120 and 30 pixels
    // they are 24 and 36.
    row_height = size * spacing / 100;
    const std::int32_t h = spacing * p / 100;
    const bool heading = !list->columns.empty() && !list->columns[0]->header.text.empty();
    // A negative number of shown rows means as many as the list has. Ten rows of 36 with a heading
    // make 360 + 36 = 396.
    const std::int32_t r =
        rows_shown >= 0 ? rows_shown : static_cast<std::int32_t>(list->CurrentItemCount());
    std::int32_t total = r * h;
    if (heading) {
        total += h;
        list->headerRowHeight = static_cast<float>(h);
    }
    const float H = static_cast<float>(total);

    float W = 0.0f;
    if (!std::isnan(width)) {
        const double scaled_w = std::nearbyint(static_cast<double>(scale_x) * width);
        W = static_cast<float>(std::isnan(scaled_w) ? 0 : SaturatingTruncate(scaled_w));
        // Rounded down so that two columns never exceed the total: a width of 401 gives 200 each.
        const float column = two_columns ? std::floor(W / 2.0f) : W;
        list->fixedCellWidth = column;
        list->fixedCellHeight = static_cast<float>(h);
        list->SetSize(W, H);
    } else if (two_columns) {
        D3DFont* lf = list->font.get();
        D3DFont* vf = value_font ? value_font.get() : lf;
        auto extent = [](D3DFont* f, const std::u16string& text) {
            // A missing font, an empty text and a failed measurement all count as width 0.
            if (!f || text.empty())
                return 0;
            std::int32_t w = 0;
            std::int32_t hh = 0;
            if (FAILED(D3DFont::GetTextExtent(f->shared.get(), text.data(),
                                              text.data() + text.size(), &f->scale, f->flags, &w,
                                              &hh, nullptr)))
                return 0;
            return w;
        };
        // One row height separates label and value. A label of 80, a value of 90 and a gap of 30
        // need 200, and the widest row decides.
        const std::int32_t gap = h;
        std::int32_t widest = 0;
        static const std::deque<std::unique_ptr<menu2::CMenu2Item>> none;
        const auto& labels = list->columns.empty() ? none : list->columns[0]->cells;
        const auto& values = list->columns.size() > 1 ? list->columns[1]->cells : none;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const std::int32_t v = i < values.size() ? extent(vf, values[i]->text) : 0;
            widest = std::max(widest, extent(lf, labels[i]->text) + gap + v);
        }
        if (heading)
            widest = std::max(widest, extent(lf, list->columns[0]->header.text));
        W = static_cast<float>(widest);
        list->fixedCellWidth = std::floor(W * 0.5f);
        list->fixedCellHeight = static_cast<float>(h);
        list->SetSize(W, H);
    } else {
        list->fixedCellHeight = static_cast<float>(h);
        // With one column and no given width, the list finds its own width, which is read back
        // after UpdateLayout() below.
        list->SetSize(menu2::kAutoSize, H);
    }

    list->UpdateLayout();
    // Called once the grid is up to date and before the position is worked out, so the width read
    // below includes what the hook changed in the layout.
    if (layout_hook) {
        const layout_hook_t hook = layout_hook;
        hook(*list);
    }
    if (std::isnan(width) && !two_columns)
        W = list->GetLayout().view.right - list->GetLayout().view.left;

    const D3DXMATRIXA16* m = context.matrix ? context.matrix.get() : nullptr;
    float x = position.x;
    float y = position.y;
    if (m) {
        // The point is multiplied as a row vector, as Direct3D does. W and H are already in
        // pixels, so the alignment is applied after the transform.
        x = position.x * m->_11 + position.y * m->_21 + m->_41;
        y = position.x * m->_12 + position.y * m->_22 + m->_42;
    }
    // 0 centres, 1 puts the right edge at the position, and other values keep the left edge there.
    // At x = 640 with a width of 400, centring gives 440.
    if (horizontal == 0)
        x -= W / 2.0f;
    else if (horizontal == 1)
        x -= W;
    if (vertical == 0)
        y -= H / 2.0f;
    else if (vertical == 1 || vertical == 2)
        y -= H;
    list->x = std::nearbyint(x);
    list->y = std::nearbyint(y);
    list->dirtyFlags |= menu2::kDirtyPosition;
    // A display scale that is not positive counts as 1. A width of 600 pixels at a display scale
    // of 1.5 is reported as 400.
    const float ds = DisplayScale > 0.0f ? DisplayScale : 1.0f;
    actual_width = std::nearbyint(W / ds);
}

// The steps build on each other: layout first, then the scroll position, then the cursor, and last
// the scrolling that brings the cursor into view.
void menu_t::prepare(const draw::context_t& context) {
    const D3DXMATRIXA16* m = context.matrix ? context.matrix.get() : nullptr;
    D3DXVECTOR3 scale{1.0f, 1.0f, 1.0f};
    D3DXVECTOR3 translation{0.0f, 0.0f, 0.0f};
    if (m) {
        // The length of each matrix row is its scale, which a rotation does not change.
        scale.x = std::sqrt(m->_11 * m->_11 + m->_12 * m->_12 + m->_13 * m->_13);
        scale.y = std::sqrt(m->_21 * m->_21 + m->_22 * m->_22 + m->_23 * m->_23);
        scale.z = std::sqrt(m->_31 * m->_31 + m->_32 * m->_32 + m->_33 * m->_33);
        translation = D3DXVECTOR3(m->_41, m->_42, m->_43);
    }
    const auto differs = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
        // Negated equality, so NaN counts as a difference and the layout runs again.
        return !(a.x == b.x && a.y == b.y && a.z == b.z);
    };
    if (differs(scale, cached_scale) || differs(translation, cached_translation)) {
        cached_scale = scale;
        cached_translation = translation;
        ++geometry_revision;
    }
    if (cached_geometry_revision != geometry_revision) {
        cached_geometry_revision = geometry_revision;
        layout(context, scale.x, scale.y);
    }
    if (!std::isnan(scroll_request)) {
        list->SetScroll(D3DXVECTOR2(list->ScrollTarget().x, scroll_request));
        scroll_request = std::numeric_limits<float>::quiet_NaN();
        // Raised just from 0, so a value set by others is not overwritten. 1 and 2 lead to
        // scrolling below; other values are left in place and hold it back.
        if (visibility_request == 0)
            visibility_request = 1;
    }
    if (cursor_row_request != no_row) {
        std::int32_t row = cursor_row_request;
        if (row < 0)
            row = static_cast<std::int32_t>(list->CurrentItemCount()) - row;
        std::int32_t column = two_columns ? 1 : 0;
        if (cursor_hook) {
            const cursor_hook_t hook = cursor_hook;
            hook(*list, column, row);
        } else {
            list->SetCursor(menu2::Cell{column, row}, false);
        }
        if (visibility_request == 0)
            visibility_request = 1;
        // Clearing the request also tells input() that a command waiting for this row may go on.
        cursor_row_request = no_row;
    }
    if (visibility_request == 1 || visibility_request == 2) {
        list->ScrollIntoView(list->GetCursorCell());
        visibility_request = 0;
    }
    if (first_prepare) {
        first_prepare = false;
        // Starts a menu with two columns in the last one, the column onCursorChanged keeps to
        // later, without changing the row.
        if (two_columns) {
            const auto columns = static_cast<std::int32_t>(list->columns.size());
            list->SetCursor(menu2::Cell{columns - 1, list->GetCursorCell().y}, false);
        }
        list->ready = true;
    }
}

void menu_t::draw(const draw::context_t&) {
    // While some menu holds the open token, this node draws nothing, even if this menu is not the
    // one that is open.
    if (any_open() || !list->IsVisible())
        return;
    menu2::CStateScope2D scope(true);
    list->Draw(false);
}

// --- Input ---------------------------------------------------------------------------

menu2::Input_ID menu_t::filter(menu2::Input_ID id, bool repeat, bool by_pointer, bool fed) {
    const menu2::Input_ID drop = static_cast<menu2::Input_ID>(-1);
    // With pad triggers in use, an id is dropped without being queued while one of the pad buttons
    // listed for it is held. Pointer input is exempt.
    if (input_info::pad_triggers() != 0 && !by_pointer) {
        const DIApplication* di = g_DIApplication;
        const auto down = [di](int b) { return di && (di->pad.joy.rgbButtons[b] & 0x80) != 0; };
        if ((id == menu2::Input_PageUp && down(4)) || (id == menu2::Input_PageDown && down(5)) ||
            (id == menu2::Input_Decide && (down(0) || down(3))) ||
            (id == menu2::Input_Cancel && (down(1) || down(2))))
            return drop;
    }
    if (fed)
        return menu2::Input_ID{};
    input_queue.push_back({id, repeat, by_pointer});
    return drop;
}

menu2::CMenu2Item* menu_t::label_of_row(std::int32_t row) {
    if (list->columns.empty() || row < 0)
        return nullptr;
    auto& cells = list->columns[0]->cells;
    return static_cast<std::size_t>(row) < cells.size() ? cells[static_cast<std::size_t>(row)].get()
                                                        : nullptr;
}

void menu_t::deliver_events(const state_t& state) {
    // With no handler to receive them, events are dropped, so they do not pile up and reach a
    // handler set later.
    if (!decide_handler && !cancel_handler) {
        cursor_events.clear();
        return;
    }
    while (!cursor_events.empty()) {
        // Copied and removed before the call, so the handler may cause new events or clear the
        // queue.
        const cursor_event_t e = cursor_events.front();
        cursor_events.pop_front();
        menu2::CMenu2Item* label = label_of_row(e.row);
        // Label and data are both null when the event's row is not in the list, so handlers must
        // accept null.
        const any::CAny* data = label ? row_data(*label) : nullptr;
        const handler_t handler = e.decided ? decide_handler : cancel_handler;
        if (handler)
            handler(state, label, data, e.by_pointer);
    }
}

void menu_t::input(state_t& state) {
    // A handler may release the last outside reference, so this one keeps the menu alive until the
    // function returns.
    const std::shared_ptr<menu_t> keep = shared_from_this();
    if (!state.input_enabled) {
        // Input that arrived while input was disabled is discarded instead of acting later.
        // Waiting commands are kept.
        input_queue.clear();
        cursor_events.clear();
        return;
    }
    if (!input_queue.empty()) {
        reset_buttons();
        // Events left from before count as used input and are delivered first, which keeps them
        // ahead of the ids below.
        bool used = !cursor_events.empty();
        deliver_events(state);
        while (!input_queue.empty()) {
            queued_input_t in = input_queue.front();
            input_queue.pop_front();
            auto id = static_cast<menu2::Input_ID>(in.id);
            if (input_hook) {
                // The hook can put another id in place; 0 keeps the present one. Returning true
                // marks the input as used, but the id is still fed to the list.
                menu2::Input_ID replaced = id;
                const input_hook_t hook = input_hook;
                if (hook(state, *list, replaced, in.repeat, in.by_pointer))
                    used = true;
                if (replaced != 0)
                    id = replaced;
            }
            list->FeedInput(id, in.repeat, in.by_pointer);
            if (!cursor_events.empty())
                used = true;
            // Delivered after each id, so handlers see the list as that id left it and not as
            // later ids change it.
            deliver_events(state);
        }
        if (used)
            state.input_enabled = false;
        return;
    }
    if (!commands.empty()) {
        reset_buttons();
        command_t& c = commands.front();
        // A command with a row takes several calls: the first passes the row to prepare(), a later
        // one queues the id once the cursor has moved, and the one after that feeds it. The row is
        // erased from the command so that the move is asked for once.
        if (c.row != no_row) {
            cursor_row_request = c.row;
            c.row = no_row;
        } else if (cursor_row_request == no_row) {
            input_queue.push_back({c.id, c.repeat, c.by_pointer});
            commands.pop_front();
        }
        return;
    }
    // Reached just when neither queued ids nor commands are waiting, so keys take precedence over
    // the buttons.
    run_buttons(state);
}

}  // namespace tavrin::widget::menu
