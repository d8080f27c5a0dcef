#pragma once

// The menu widget: a grid menu (menu2::CMenu2) as a node of a mode. As a
// draw node it sizes and places its list from a font size, a row count and
// an alignment around a position; as an inputter node it hands the mode's
// per-step input to the list and turns the list's cursor events into calls
// of its own callbacks inside the input step, never while the list itself
// is processing. Rows carry arbitrary user data. One column (labels) or two
// (labels and values). Owned by a shared pointer (menu_t::create).
// User-interface thread only.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/any.h"
#include "base/math/d3dx_math.h"
#include "base/noncopyable.h"
#include "core/draw_node.h"
#include "core/inputter.h"
#include "menu/menu2/grid_menu.h"
#include "widget/menu_button.h"
#include "widget/widget_base.h"

struct D3DFont_UserIcon;

namespace tavrin::graphic {
class file_texture_t;
}

namespace tavrin::widget::menu {

// The process-wide count of live menus.
std::int32_t& menu_count();

// The cursor row request meaning "none".
inline constexpr std::int32_t no_row = static_cast<std::int32_t>(0x80000000u);

// Label flags added by the rows.
inline constexpr std::uint32_t label_flags = 0x10000;
inline constexpr std::uint32_t value_flags = 0x20000;
inline constexpr std::uint32_t heading_flags = 0x1001A;
// Item flag of a label with backtick-separated parts.
inline constexpr std::uint32_t tabbed_flag = 0x40000000;
// The stamp every item gets by restamp.
inline constexpr std::uint32_t restamp_value = 0xFF000000u;
// The options the menu sets on its list.
inline constexpr std::uint32_t list_options = 0x1;

class menu_t : public draw::node_t,
               public inputter::node_t,
               public std::enable_shared_from_this<menu_t>,
               public writable_position_t<menu_t>,
               public writable_align_t<menu_t> {
public:
    using state_t = inputter::state_t;
    using input_hook_t =
        std::function<bool(const state_t&, menu2::CMenu2&, menu2::Input_ID&, bool&, bool&)>;
    using layout_hook_t = std::function<void(menu2::CMenu2&)>;
    using cursor_hook_t = std::function<void(menu2::CMenu2&, std::int32_t&, std::int32_t&)>;
    using handler_t =
        std::function<bool(const state_t&, menu2::CMenu2Item*, const any::CAny*, bool)>;
    using row_function_t =
        std::function<bool(const any::CAny&, menu2::CMenu2Item&, menu2::CMenu2Item*)>;

    struct queued_input_t {
        std::int32_t id = 0;
        bool repeat = false;
        bool by_pointer = false;
    };
    struct cursor_event_t {
        bool decided = false;
        std::int32_t column = -1;
        std::int32_t row = -1;
        bool by_pointer = false;
    };
    struct command_t {
        std::int32_t id = 0;
        bool repeat = false;
        bool by_pointer = false;
        std::int32_t row = no_row;
    };

    // Position coordinates that are NaN become (640, 360); a NaN width is
    // automatic; a negative `rows_shown` shows every row of the list.
    static std::shared_ptr<menu_t> create(std::int32_t priority, std::int32_t size,
                                          bool two_columns, D3DXVECTOR2 position, float width,
                                          std::int32_t rows_shown, std::int32_t align_h,
                                          std::int32_t align_v, bool in_game_style = false);
    ~menu_t() override;

    // --- Rows (each returns the menu) ------------------------------------------------
    menu_t& add_item(const std::u16string& label, std::uint32_t flags, std::uint32_t colour,
                     any::CAny data);
    // `kind` 1 right-aligns the label; 0 is add_item.
    menu_t& add_item_ex(std::int32_t kind, const std::u16string& label, std::uint32_t flags,
                        std::uint32_t colour, any::CAny data);
    menu_t& add_item_with_value(const std::u16string& label, std::uint32_t label_format,
                                const std::u16string& value, std::uint32_t value_format,
                                std::uint32_t colour, any::CAny data);
    // A row labelled with the "%d%s" text of -1 and the indent.
    menu_t& add_numbered_item(const std::u16string& value, std::uint32_t colour, any::CAny data);
    menu_t& set_heading(const std::u16string& text, std::uint32_t colour);
    menu_t& set_heading_items(std::unique_ptr<menu2::CMenu2Item> label,
                              std::unique_ptr<menu2::CMenu2Item> value);
    menu_t& set_icons(const std::u16string& sheet_path);
    menu_t& restamp();
    // Removes every row of the list and the row data.
    menu_t& clear_rows();

    // The user data of a 0-based row, or of an item by its row number; null
    // when the row has none (also for items of other owners).
    const any::CAny* row_data(std::int32_t row) const;
    const any::CAny* row_data(const menu2::CMenu2Item& item) const;
    // Every row with user data in order, until `f` answers false.
    void for_each_row(const row_function_t& f);

    void request_decide_first();
    void request_cancel();
    std::int32_t top_row_for();
    void notify_layout();
    // The text a label with backtick-separated parts is drawn as: the first
    // part unchanged, each later part on a line of its own after the indent.
    std::u16string tabbed_text(const std::u16string& text) const;
    // The list's item drawer: tabbed labels in parts, value cells in the
    // value font, header cells with the font's flags 0x807 cleared for the
    // draw and restored afterwards.
    void draw_item(const menu2::CMenu2Item::SDrawParam& p);
    // The list's background: the shared pattern over the frame's inner
    // rectangle (without a frame skin, the union of the view and the
    // cells), tiled in screen pixels. Nothing in the stencil pass or while
    // no pattern lives.
    void fill_background(bool stencil_pass);
    std::int32_t selected_row();
    float scroll_position();
    void request_cursor_row(std::int32_t row) { cursor_row_request = row; }
    void request_scroll(float y) { scroll_request = y; }
    void request_visibility(std::int32_t mode) { visibility_request = mode; }

    // The auxiliary buttons from up to three image ids (normal, hover,
    // pressed; -1 none) and offsets from their anchor in virtual units
    // (left, top, right, bottom). An id missing from the image table falls
    // back to the last image found.
    menu_t& add_close_button(const std::array<std::int32_t, 3>& ids,
                             const std::array<float, 4>& offsets);
    menu_t& add_page_buttons(const std::array<std::int32_t, 3>& left_ids,
                             const std::array<float, 4>& left_offsets,
                             const std::array<std::int32_t, 3>& right_ids,
                             const std::array<float, 4>& right_offsets);

    // Takes the open-menus token, registers the list with the widget
    // container on the first call, and gives the list the focus.
    void open();
    // Whether some live menu holds the open-menus token.
    static bool any_open();

    // --- Nodes ------------------------------------------------------------------------
    void prepare(const draw::context_t& context) override;
    void draw(const draw::context_t& context) override;
    void input(state_t& state) override;

    // --- Callbacks --------------------------------------------------------------------
    input_hook_t input_hook;
    layout_hook_t layout_hook;
    cursor_hook_t cursor_hook;
    handler_t decide_handler;
    handler_t cancel_handler;
    handler_t page_left_handler;
    handler_t page_right_handler;

    // --- State ------------------------------------------------------------------------
    const bool two_columns;
    menu2::SharedFont value_font;  // two-column menus only
    D3DXVECTOR2 requested_position;
    float width;
    float actual_width;
    std::int32_t rows_shown;
    std::int32_t size;
    std::int32_t spacing = 120;
    std::int32_t row_height;
    std::uint32_t cached_geometry_revision;
    std::int32_t cursor_row_request = no_row;
    float scroll_request;
    std::int32_t visibility_request = 0;
    std::int32_t label_style = 8;
    std::int32_t value_style = 1;
    std::int32_t applied_label_style = 10;
    std::int32_t applied_value_style = 10;
    std::int32_t applied_pixel_size = 0;
    bool first_prepare = true;
    bool format_switch = false;
    D3DXVECTOR3 cached_scale{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 cached_translation{0.0f, 0.0f, 0.0f};
    std::deque<queued_input_t> input_queue;
    std::deque<cursor_event_t> cursor_events;
    std::deque<command_t> commands;
    std::shared_ptr<std::int32_t> open_token;
    std::u16string indent = u"  ";
    std::u16string icon_sheet;
    std::int32_t icon_cell_size = 0;
    std::vector<any::CAny> rows;
    std::uint32_t style_stamp;
    std::unique_ptr<aux_button_t> close_button;
    std::unique_ptr<aux_button_t> page_left_button;
    std::unique_ptr<aux_button_t> page_right_button;
    std::shared_ptr<menu2::CMenu2> list;
    menu2::CMenu2* list_ptr = nullptr;

private:
    menu_t(std::int32_t priority, std::int32_t size, bool two_columns, D3DXVECTOR2 position,
           float width, std::int32_t rows_shown, std::int32_t align_h, std::int32_t align_v,
           bool in_game_style);
    void install_handlers();
    menu_t& add_row(std::unique_ptr<menu2::CMenu2Item> label,
                    std::unique_ptr<menu2::CMenu2Item> value, any::CAny data);
    void stamp(menu2::CMenu2Item& item, std::int32_t row_number) const;
    void rebuild_fonts(std::int32_t pixels);
    void layout(const draw::context_t& context, float scale_x, float scale_y);
    menu2::Input_ID filter(menu2::Input_ID id, bool repeat, bool by_pointer, bool fed);
    void deliver_events(const state_t& state);
    menu2::CMenu2Item* label_of_row(std::int32_t row);
    aux_button_t::image_t resolve_image(std::int32_t id);
    std::array<aux_button_t::image_t, 3> resolve_images(const std::array<std::int32_t, 3>& ids);
    void draw_buttons();
    void reset_buttons();
    void run_buttons(const state_t& state);
    bool first_open_done_ = false;
    std::array<aux_button_t::image_t, 4> image_cache_;
    std::size_t image_cache_next_ = 0;
    aux_button_t::image_t last_found_;
};

// The shared background pattern of the menus: a texture tiled in screen
// pixels behind every menu's cells, with optional blend states. Held by
// whoever made it; the menus only draw it while it lives.
struct background_pattern_t {
    std::shared_ptr<graphic::file_texture_t> texture;
    std::uint32_t width = 0;  // pattern size in pixels
    std::uint32_t height = 0;
    bool has_blend = false;
    std::uint32_t source_blend = 0;       // render state 19
    std::uint32_t destination_blend = 0;  // render state 20
    std::uint32_t blend_op = 0;           // render state 171
};
std::weak_ptr<background_pattern_t>& background_pattern();

// The icon sheet of menu fonts without their own: one per font height,
// 16 x 16 cells, made on first use under a lock.
std::shared_ptr<D3DFont_UserIcon> default_icon_sheet(std::int32_t height);

// The default style stamp of new menus.
std::uint32_t& default_style_stamp();

}  // namespace tavrin::widget::menu
