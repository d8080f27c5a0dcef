/*
 * Shows the script variables and their current values in a modeless window with its own backend
 * and dialog system. Opening builds the backend, the system on top of it and then the dialog,
 * whose initialisation reads the index and fills the list. Window messages enter through
 * WindowMessage, which passes them to the dialog system, and Procedure answers for the dialog.
 * Closing by the user has two stages: WM_CLOSE ends the dialog and hides the window, and the next
 * DialogPort call frees everything through CollectClosed.
 */
#include "shell/variable_dialog.h"

#include <algorithm>

#include "base/log.h"
#include "base/text/dialog_texts.h"
#include "platform/format.h"
#include "platform/window.h"
#include "shell/dialog_utilities.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_system;
using platform::dialog::handle;
using platform::dialog::rect;
using platform::dialog::units;
namespace style = platform::dialog::style;

// The window frame's width on each side (SM_CXFRAME, SM_CYFRAME at 96 DPI).
constexpr int kFrame = 4;
// The dialog lies in its window with a border of one pixel.
constexpr int kBorder = 1;

struct Column {
    const char16_t* title;
    int width;
};
// The position here is the column number that Init and Refresh write to: 2 is decimal and 3 is
// hexadecimal. Moving an entry means changing those calls as well. The row number is still
// inserted in column 0, though its width is 0.
constexpr Column kColumns[5] = {
    {u"No.", 0}, {u"Name", 120}, {u"Dec", 40}, {u"Hex", 80}, {u"Comment", 200},
};

// Makes one UTF-16 unit from each byte without a code page, which is exact for ASCII names.
std::u16string Wide(const std::string& narrow) {
    return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace

// Defined here because the header only declares it. The destructor of VariableDialog must come
// after this definition, since unique_ptr needs the complete type to delete it.
struct VariableDialog::FontState {
    explicit FontState(dialog_system& system) : holder(system) {}
    DialogFontHolder holder;
};

platform::dialog::dialog_template VariableListTemplate() {
    platform::dialog::dialog_template t;
    t.number = 129;
    t.caption = u"Value List";
    t.units = units(0, 0, 283, 168);
    // The caption and the thick frame are its window's own.
    t.style = style::visible | style::system_menu | style::thick_frame;
    t.font_points = 9.0f;
    t.controls = {
        control_template{kVariableList, control_kind::list_view, units(0, 0, 283, 168),
                         style::visible | style::tab_stop | style::report |
                             style::single_selection | style::edit_labels | style::no_sort_header,
                         u""},
    };
    return t;
}

VariableDialog::VariableDialog(VariableDialogConfig config) : config_(std::move(config)) {}

VariableDialog::~VariableDialog() {
    Close();
}

// Tears down in order of dependence. The windows go first, while system_ is still set, because
// Procedure ignores messages without it and would skip its WM_DESTROY work. The font holder was
// built on the system and the system on the backend, so they are released in that order. A second
// call finds everything null and does nothing.
void VariableDialog::Close() {
    for (handle h : {dialog_, closed_}) {
        if (system_ && system_->is_window(h))
            system_->destroy_window(h);
    }
    dialog_ = nullptr;
    closed_ = nullptr;
    font_.reset();
    system_.reset();
    backend_.reset();
}

// Frees a list the user has closed. It is called at the start of the DialogPort methods and not
// from WindowMessage, which may still be running inside the system that Close deletes.
void VariableDialog::CollectClosed() {
    if (closed_)
        Close();
}

// Does nothing while a list is open. Each failure is left with no dialog, so a later call tries
// again from the start.
void VariableDialog::OpenVariableDialog() {
    CollectClosed();
    if (dialog_)
        return;
    const platform::dialog::dialog_template t = VariableListTemplate();
    const platform::dialog::font_ptr font =
        config_.template_font ? config_.template_font(t.font_points) : nullptr;
    if (!font || !config_.make_window) {
        LogPrintfW(u"%s: %s", u"CreateDialogParamW", u"the variable list cannot be shown");
        return;
    }
    // Dialog units become pixels: a horizontal unit is a quarter of the font's average width, a
    // vertical one an eighth of its height. With a font 6 wide and 13 high, 283 by 168 units give
    // 424 by 273 pixels, and the border makes the client area 426 by 275.
    const int width = t.units.width() * font->average_width() / 4 + 2 * kBorder;
    const int height = t.units.height() * font->height() / 8 + 2 * kBorder;
    // The lower right of the work area.
    const rect area = config_.work_area ? config_.work_area() : rect{0, 0, 1280, 720};
    // With the fallback area of 1280 by 720 and a client area of 426 by 275, the corner is at 846,
    // 437.
    const platform::dialog::point at{area.right - 2 * kFrame - width,
                                     area.bottom - 2 * kFrame - height};
    // The procedure keeps `this`, so the window must not outlive this object; the destructor calls
    // Close for that reason.
    backend_ = config_.make_window(
        t.caption, {width, height}, at,
        [this](void* window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
            return WindowMessage(window, message, wparam, lparam);
        });
    if (!backend_) {
        LogPrintfW(u"%s: %s", u"CreateDialogParamW", u"the variable list's window cannot be made");
        return;
    }
    platform::dialog::dialog_options options;
    options.template_font = config_.template_font;
    options.dpi_scale = config_.dpi_scale;
    // Must be set before create_dialog, because Procedure returns at once without it and the list
    // would never be filled.
    system_ = std::make_unique<dialog_system>(*backend_, std::move(options));
    dialog_ = system_->create_dialog(
        t, nullptr,
        [this](handle dialog, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
            return Procedure(dialog, message, wparam, lparam);
        },
        0);
    if (!dialog_) {
        Close();
        return;
    }
    system_->present();
}

// Asking also frees a list closed earlier, so this is more than a plain query.
bool VariableDialog::VariableDialogOpen() {
    CollectClosed();
    return dialog_ != nullptr;
}

void VariableDialog::RefreshVariableDialog() {
    CollectClosed();
    if (!system_ || !dialog_)
        return;
    system_->send_message(dialog_, kRefreshVariables, 0, 0);
    system_->present_if_needed();
}

std::intptr_t VariableDialog::WindowMessage(void* window, std::uint32_t message,
                                            std::uintptr_t wparam, std::intptr_t lparam) {
    // Messages that arrive while make_window is still running find backend_ null and are dropped
    // here.
    if (!system_ || !backend_ || window != backend_->input_window())
        return 0;
    platform::window::message m;
    m.window = window;
    m.id = message;
    m.wparam = wparam;
    m.lparam = lparam;
    // Input is offered to the dialog system first. Handling it may close the dialog, so nothing
    // below relies on dialog_ without testing it.
    if (system_->translate_input(m)) {
        system_->present_if_needed();
        return 0;
    }
    switch (message) {
        case WM_CLOSE:
            if (dialog_)
                system_->send_message(dialog_, WM_CLOSE, 0, 0);
            return 0;
        case WM_SIZE:
            // A minimised window leaves the dialog at its last size. Otherwise the border is taken
            // off each side, so a client width of 426 gives a dialog of 424; the lower bound of 0
            // covers a client area smaller than the border.
            if (dialog_ && wparam != SIZE_MINIMIZED) {
                const platform::dialog::size client = backend_->screen_size();
                system_->size_window(dialog_, {std::max(0, client.width - 2 * kBorder),
                                               std::max(0, client.height - 2 * kBorder)});
                system_->present();
            }
            return 0;
        case WM_DPICHANGED:
            if (dialog_)
                system_->send_message(dialog_, WM_DPICHANGED, wparam, lparam);
            system_->present_if_needed();
            return 0;
        case WM_PAINT:
            system_->present();
            return 0;
        default:
            return 0;
    }
}

std::intptr_t VariableDialog::Procedure(handle dialog, std::uint32_t message, std::uintptr_t wparam,
                                        std::intptr_t) {
    if (!system_)
        return 0;
    switch (message) {
        case WM_INITDIALOG:
            Init(dialog);
            return 0;
        case kRefreshVariables:
            Refresh(dialog);
            return 1;
        case WM_SIZE: {
            const rect client = system_->client_rect(dialog);
            system_->size_window(system_->item(dialog, kVariableList),
                                 {client.width(), client.height()});
            return 0;
        }
        case WM_DPICHANGED:
            if (font_)
                font_->holder.apply_size(wparam, true, false);
            return 0;
        case WM_CLOSE:
            // Mend: the list is destroyed, not only ended and hidden, so a
            // closed list leaves no window behind each time it opens again.
            system_->end_dialog(dialog, 0);
            // Clearing dialog_ makes the list count as closed at once, while closed_ keeps the
            // handle for Close to destroy later.
            dialog_ = nullptr;
            closed_ = dialog;
            if (backend_ && backend_->input_window())
                platform::window::show_window(backend_->input_window(), SW_HIDE);
            return 1;
        case WM_DESTROY:
            entries_.clear();
            if (font_)
                font_->holder.reset();
            return 1;
        default:
            return 0;
    }
}

// Fills the list once per opening. `dialog` is used instead of dialog_, which is assigned only
// after create_dialog returns. Rows are added in the order of entries_, and Refresh depends on row
// i showing entry i.
void VariableDialog::Init(handle dialog) {
    dialog_system& system = *system_;
    DialogTarget target(system, dialog);
    const FontSpec description = ApplyDialogText(&target, "129");
    font_ = std::make_unique<FontState>(system);
    font_->holder.apply(dialog, description, false, true);

    entries_.clear();
    entries_ = ParseVariableIndex(ReadVariableIndexText(), VariableIndexMarker());

    // Its window lies at the lower right of the work area; the dialog fills
    // it inside its border.
    system.move_window(dialog, {kBorder, kBorder});
    system.set_text(dialog, u"Value List");

    const handle list = system.item(dialog, kVariableList);
    for (int i = 0; i < 5; ++i)
        system.list_insert_column(list, i, kColumns[i].title, kColumns[i].width);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const int row = system.list_insert_row(list, static_cast<int>(i),
                                               platform::format(u"%d", static_cast<int>(i)));
        // Without a value_of function the value shown is 0.
        const std::int32_t value = config_.value_of ? config_.value_of(entries_[i].name) : 0;
        system.list_set_text(list, row, 1, Wide(entries_[i].name));
        system.list_set_text(list, row, 2, platform::format(u"%d", value));
        // Eight digits with leading zeros show the 32 bits as they are: 255 gives 000000ff and -1
        // gives ffffffff.
        system.list_set_text(list, row, 3, platform::format(u"%08x", value));
        system.list_set_text(list, row, 4, entries_[i].comment);
    }
    const rect client = system.client_rect(dialog);
    system.size_window(list, {client.width(), client.height()});

    // The game keeps the activation and its input.
    if (config_.activate_main_window && backend_)
        config_.activate_main_window(*backend_);
    system.send_message(dialog, kRefreshVariables, 0, 0);
    system.show(dialog, true);
}

// Rewrites only the two value columns, since names and comments stay as read at opening. After
// WM_DESTROY has emptied entries_ the loop has nothing to do.
void VariableDialog::Refresh(handle dialog) {
    dialog_system& system = *system_;
    const handle list = system.item(dialog, kVariableList);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::int32_t value = config_.value_of ? config_.value_of(entries_[i].name) : 0;
        system.list_set_text(list, static_cast<int>(i), 2, platform::format(u"%d", value));
        system.list_set_text(list, static_cast<int>(i), 3, platform::format(u"%08x", value));
    }
}

}  // namespace shell
