// The dialog system's windows: making them from templates, their procedure
// chains and messages, their tree, geometry, fonts and timers.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/dialog/dialog_backend.h"
#include "platform/dialog/dialog_system_impl.h"
#include "platform/window.h"

namespace platform::dialog {

// Its address, not its value, is the mark that make_window puts beside the built-in procedure.
const char kBuiltinProcedure = 0;

namespace {

double steady_seconds() {
    // The origin is set at the first call, so times start near zero; the steady clock does not
    // jump when the system time is changed.
    static const auto origin = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
}

font_ptr default_template_font(float points) {
    font_request request;
    // At least one pixel, so a tiny point size still gives a font. A size above the limit of
    // dialog_font::create gives null, and make_dialog then fails.
    request.em_pixels = std::max(1, points_to_pixels(points));
    return dialog_font::create(request);
}

// MulDiv of the window system: a * b / c rounded half away from zero.
int mul_div(int a, int b, int c) {
    if (c == 0)
        return 0;
    // The product is formed in double, so it cannot overflow int. For example 50 * 7 / 4 = 87.5
    // becomes 88.
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

}  // namespace

std::string to_string(const trace_entry& e) {
    char line[128];
    std::snprintf(line, sizeof line, "%d 0x%04x %llu %lld", e.dialog, e.message,
                  static_cast<unsigned long long>(e.wparam), static_cast<long long>(e.lparam));
    return line;
}

dialog_system::dialog_system(backend& shown_on, dialog_options options)
    : backend_(shown_on), options_(std::move(options)), impl_(std::make_unique<impl>()) {
    // The clock and font functions are filled in here when missing, so later code calls them
    // without checking. The scale function may stay unset, which dpi_scale handles.
    if (!options_.clock)
        options_.clock = steady_seconds;
    if (!options_.template_font)
        options_.template_font = default_template_font;
}

// The list is read afresh each turn, since destroying a dialog also removes the top-level windows
// it owns.
dialog_system::~dialog_system() {
    // Every window still open goes, newest first, with its WM_DESTROY.
    while (!top_levels_.empty())
        destroy_window(top_levels_.back());
}

double dialog_system::now() const {
    return options_.clock();
}

float dialog_system::dpi_scale() const {
    const float scale = options_.dpi_scale ? options_.dpi_scale() : 1.0f;
    // A zero or negative scale, or one that is not a number, fails this test and becomes 1.
    return scale > 0.0f ? scale : 1.0f;
}

// The map owns the state, so the pointer holds while other windows are added but dies with its own
// window. After a call that can run a procedure, look the handle up again.
window_state* dialog_system::find(handle window) {
    if (!window)
        return nullptr;
    const auto it = impl_->windows.find(window);
    return it == impl_->windows.end() ? nullptr : it->second.get();
}

const window_state* dialog_system::find(handle window) const {
    if (!window)
        return nullptr;
    const auto it = impl_->windows.find(window);
    return it == impl_->windows.end() ? nullptr : it->second.get();
}

const window_state* dialog_system::state(handle window) const {
    return find(window);
}

bool dialog_system::is_window(handle window) const {
    return find(window) != nullptr;
}

void dialog_system::mark_changed() {
    impl_->dirty = true;
}

// --- Making windows ------------------------------------------------------------

handle dialog_system::make_window(control_kind kind, std::int32_t id, std::uint32_t style,
                                  rect bounds, std::u16string_view text, handle parent,
                                  handle owner) {
    // Each dialog window has a twin on the platform's queue, whose handle it shares. Posted
    // messages and timers arrive there and are passed into the same procedure chain as sent ones.
    handle h = platform::window::create_message_window(
        [this](void* w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
            // The queue's own WM_DESTROY comes after the dialog system has
            // forgotten the window.
            return find(w) ? send_message(w, m, wp, lp) : 0;
        });
    auto s = std::make_unique<window_state>();
    s->self = h;
    s->parent = parent;
    // An owner is kept for top-level windows alone; destroy_window uses it to take owned windows
    // along.
    s->owner = parent ? nullptr : owner;
    s->kind = kind;
    s->id = id;
    s->style = style;
    s->bounds = bounds;
    s->text = std::u16string(text);
    // The style bits set these two flags once. Later changes go through enable and show, not
    // through set_style.
    s->enabled = (style & style::disabled) == 0;
    s->visible = (style & style::visible) != 0;
    s->procedure = window_procedure{
        &kBuiltinProcedure,
        [this](handle w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
            return builtin(w, m, wp, lp);
        }};
    // A child starts with its parent's font and goes last among the children. A window without a
    // parent goes to the back of top_levels_, in front of the others on screen.
    if (window_state* p = find(parent)) {
        s->font = p->font;
        p->children.push_back(h);
    } else {
        top_levels_.push_back(h);
    }
    impl_->windows.emplace(h, std::move(s));
    mark_changed();
    return h;
}

// Four horizontal units make one average character width and eight vertical units one font height.
// With a font 7 wide and 15 high, 50 by 14 units become 88 by 26 pixels. Without a font both bases
// are 1.
rect dialog_system::map_units(const font_ptr& font, rect units) const {
    const int bx = font ? font->average_width() : 1;
    const int by = font ? font->height() : 1;
    return {mul_div(units.left, bx, 4), mul_div(units.top, by, 8), mul_div(units.right, bx, 4),
            mul_div(units.bottom, by, 8)};
}

rect dialog_system::map_dialog_rect(handle dialog, rect units) const {
    const window_state* s = find(dialog);
    // Uses the font the dialog was made with, so a later set_font does not change the mapping.
    return map_units(s && s->dialog ? s->dialog->template_font : nullptr, units);
}

// Builds the dialog and its controls, then sends WM_INITDIALOG. It returns null when no font can
// be made or when the dialog is destroyed during initialisation, so callers must check.
handle dialog_system::make_dialog(const dialog_template& t, handle parent, procedure_fn procedure,
                                  std::intptr_t param, bool modal) {
    font_ptr font = options_.template_font(t.font_points);
    if (!font)
        return nullptr;
    const rect box = map_units(font, t.units);
    const int width = box.width();
    const int height = box.height();
    // The child style counts only if the parent exists. Otherwise the dialog becomes a top-level
    // window and the given handle is its owner.
    const bool child = (t.style & style::child) != 0 && find(parent);
    rect bounds{box.left, box.top, box.left + width, box.top + height};
    // Centres on the parent's outer frame if there is one, else on the screen: 646 by 504 pixels
    // on a screen of 1280 by 720 give x = 634 / 2 = 317 and y = 216 / 2 = 108.
    if (!child && (t.style & style::centre)) {
        rect area{0, 0, backend_.screen_size().width, backend_.screen_size().height};
        if (find(parent))
            area = window_rect(parent);
        const int x = area.left + (area.width() - width) / 2;
        const int y = area.top + (area.height() - height) / 2;
        bounds = {x, y, x + width, y + height};
    }
    handle h = make_window(control_kind::dialog, 0, t.style, bounds, t.caption,
                           child ? parent : nullptr, child ? nullptr : parent);
    window_state* s = find(h);
    s->font = font;
    s->dialog = std::make_unique<dialog_data>();
    s->dialog->number = t.number;
    // Held by a shared pointer so that dialog_default can keep the function alive while it runs,
    // even if it destroys this dialog.
    s->dialog->procedure = std::make_shared<procedure_fn>(std::move(procedure));
    s->dialog->modal = modal;
    s->dialog->template_font = font;
    // A modal dialog is shown whatever its template style says, since the caller waits for an
    // answer to it.
    if (modal)
        s->visible = true;
    handle first_stop = nullptr;
    for (const control_template& c : t.controls) {
        const rect r = map_units(font, c.units);
        handle ch = make_window(c.kind, c.id, c.style, r, c.text, h, nullptr);
        window_state* cs = find(ch);
        cs->font = font;
        if (c.kind == control_kind::combo_box) {
            // A drop-down list's template height is the height of the
            // field with its list; the field itself is one line.
            const int field = font->height() + 8;
            // The list keeps room for at least three rows. With a font 15 high the field is 23; a
            // template height of 60 leaves 37, less than 3 * 17 = 51, so the list gets 51.
            cs->combo.list_height = std::max(r.height() - field, 3 * (font->height() + 2));
            cs->bounds.bottom = cs->bounds.top + field;
        }
        if (!first_stop && (c.style & style::tab_stop) && cs->visible && cs->enabled)
            first_stop = ch;
    }
    // Sent once the controls exist, so the procedure can find and fill them. The first control
    // able to take the focus goes along in wparam.
    const std::intptr_t init =
        send_message(h, WM_INITDIALOG, reinterpret_cast<std::uintptr_t>(first_stop), param);
    window_state* after = find(h);
    if (!after)
        return nullptr;  // destroyed by its own initialisation
    // A true answer leaves the focus to the system: the first control that
    // takes it, unless the procedure put it elsewhere in the dialog.
    if (init != 0 && first_stop && is_window(first_stop)) {
        const handle f = focus_;
        // A focus the procedure has set inside this dialog stays. A focus still in another dialog
        // is moved here.
        if (!f || top_level(f) != top_level(h))
            set_focus(first_stop);
    }
    return h;
}

handle dialog_system::create_dialog(const dialog_template& t, handle parent, procedure_fn procedure,
                                    std::intptr_t param) {
    return make_dialog(t, parent, std::move(procedure), param, false);
}

handle dialog_system::create_control(handle parent, control_kind kind, std::int32_t id,
                                     std::uint32_t style, rect bounds, std::u16string_view text,
                                     handle after) {
    if (!find(parent))
        return nullptr;
    const handle h = make_window(kind, id, style, bounds, text, parent, nullptr);
    window_state* p = find(parent);
    // make_window has put the new control last. If "after" is a child of the same parent, the
    // control is moved directly behind it; otherwise it stays last.
    const auto at = std::find(p->children.begin(), p->children.end(), after);
    if (after && at != p->children.end()) {
        std::erase(p->children, h);
        // Searched again because the erase has invalidated the earlier iterator.
        const auto place = std::find(p->children.begin(), p->children.end(), after);
        p->children.insert(place + 1, h);
    }
    return h;
}

void dialog_system::set_id(handle window, std::int32_t id) {
    if (window_state* s = find(window))
        s->id = id;
}

// Stores the bits and asks for a repaint. The visible and enabled flags do not follow.
void dialog_system::set_style(handle window, std::uint32_t style) {
    if (window_state* s = find(window)) {
        s->style = style;
        invalidate(window, false);
    }
}

// --- Destroying ------------------------------------------------------------------

void dialog_system::destroy_window(handle window) {
    window_state* s = find(window);
    if (!s)
        return;
    // Windows it owns go first (its tooltips), then it gets WM_DESTROY,
    // then its children, innermost last.
    std::vector<handle> owned;
    // The owned windows are collected first, since destroying one changes the list being walked.
    for (handle top : top_levels_) {
        if (const window_state* t = find(top); t && t->owner == window)
            owned.push_back(top);
    }
    for (handle o : owned)
        destroy_window(o);
    // Done while the windows still exist, so the one holding the capture can be told that it has
    // lost it.
    if (capture_ && (capture_ == window || top_level(capture_) == window))
        release_capture();
    send_message(window, WM_DESTROY, 0, 0);
    s = find(window);
    if (!s)
        return;  // destroyed from its own WM_DESTROY
    // A copy, because each destroyed child removes itself from this window's own list.
    const std::vector<handle> children = s->children;
    for (handle c : children)
        destroy_window(c);
    // The children's procedures have run since the last lookup and may have destroyed this window,
    // so the old pointer cannot be used.
    s = find(window);
    if (!s)
        return;
    if (focus_ == window)
        focus_ = nullptr;
    if (capture_ == window)
        capture_ = nullptr;
    if (impl_->close_pressed == window)
        impl_->close_pressed = nullptr;
    if (window_state* p = find(s->parent)) {
        std::erase(p->children, window);
    } else {
        std::erase(top_levels_, window);
    }
    // Other windows may still name this handle, as a dialog's remembered control or a tooltip's
    // tool. These references are cleared so that nothing looks up a dead window.
    for (auto& [h, other] : impl_->windows) {
        if (other->dialog && other->dialog->focus == window)
            other->dialog->focus = nullptr;
        if (other->tip.tool == window)
            other->tip.tool = nullptr;
    }
    // The state goes before the queue's window does: the WM_DESTROY which that raises then finds
    // no window here and is not delivered a second time.
    impl_->windows.erase(window);
    platform::window::destroy_window(window);
    mark_changed();
}

// Searches from the front, so of two dialogs with the same number the upper one is found. Dialogs
// that are children of another are not searched.
handle dialog_system::find_dialog(std::int32_t number) const {
    for (auto it = top_levels_.rbegin(); it != top_levels_.rend(); ++it) {
        const window_state* s = find(*it);
        if (s && s->dialog && s->dialog->number == number)
            return *it;
    }
    return nullptr;
}

// --- Messages --------------------------------------------------------------------

std::intptr_t dialog_system::send_message(handle window, std::uint32_t message,
                                          std::uintptr_t wparam, std::intptr_t lparam) {
    // An unknown or destroyed window answers 0, so callers may send to a handle without checking
    // it first.
    const window_state* s = find(window);
    if (!s || !s->procedure)
        return 0;
    // Set for each message, since a procedure may change what is shown. The price is a redraw even
    // after messages that changed nothing.
    mark_changed();
    // The chain may change while it runs.
    const window_procedure head = s->procedure;
    return head.call(window, message, wparam, lparam);
}

bool dialog_system::post_message(handle window, std::uint32_t message, std::uintptr_t wparam,
                                 std::intptr_t lparam) {
    if (!find(window))
        return false;
    return platform::window::post_message(window, message, wparam, lparam);
}

window_procedure dialog_system::procedure(handle window) const {
    const window_state* s = find(window);
    return s ? s->procedure : window_procedure{};
}

// Returns the earlier procedure, which the new one can pass messages on to through call_procedure.
// An empty result means that nothing was replaced, because the window is unknown or the new
// procedure is empty.
window_procedure dialog_system::set_procedure(handle window, window_procedure procedure) {
    window_state* s = find(window);
    if (!s || !procedure)
        return {};
    window_procedure previous = std::move(s->procedure);
    s->procedure = std::move(procedure);
    return previous;
}

std::intptr_t dialog_system::call_procedure(const window_procedure& procedure, handle window,
                                            std::uint32_t message, std::uintptr_t wparam,
                                            std::intptr_t lparam) {
    return procedure ? procedure.call(window, message, wparam, lparam) : 0;
}

void dialog_system::set_driver(std::function<void()> driver) {
    impl_->driver = std::move(driver);
}

void dialog_system::set_trace(std::function<void(const trace_entry&)> trace) {
    impl_->trace = std::move(trace);
}

void dialog_system::trace_dialog_message(const window_state& dialog, std::uint32_t message,
                                         std::uintptr_t wparam, std::intptr_t lparam) {
    if (!impl_->trace)
        return;
    trace_entry e;
    e.dialog = dialog.dialog ? dialog.dialog->number : 0;
    e.message = message;
    e.wparam = wparam;
    // Parameters that carry handles or pointers are replaced by control ids or codes, or by 0, so
    // an entry does not depend on addresses. The rest pass through unchanged.
    switch (message) {
        case WM_COMMAND:
        case WM_HSCROLL:
        case WM_VSCROLL:
            e.lparam = id_of(reinterpret_cast<handle>(lparam));
            break;
        case WM_NOTIFY: {
            const auto* n = reinterpret_cast<const notify_header*>(lparam);
            e.lparam = n ? n->code : 0;
            break;
        }
        case WM_DRAWITEM: {
            const auto* d = reinterpret_cast<const draw_item_info*>(lparam);
            e.lparam = d ? d->control_id : 0;
            break;
        }
        case WM_INITDIALOG:
            // Here wparam is the control proposed for the focus, so it is the one turned into an
            // id.
            e.wparam = static_cast<std::uintptr_t>(id_of(reinterpret_cast<handle>(wparam)));
            e.lparam = lparam;
            break;
        case WM_DPICHANGED:
            e.lparam = 0;
            break;
        case WM_CTLCOLORSTATIC:
            e.wparam = 0;
            e.lparam = id_of(reinterpret_cast<handle>(lparam));
            break;
        default:
            e.lparam = lparam;
            break;
    }
    impl_->trace(e);
}

std::intptr_t dialog_system::dialog_default(window_state& s, std::uint32_t message,
                                            std::uintptr_t wparam, std::intptr_t lparam) {
    // The handle is saved because the procedure may destroy the dialog, after which the reference
    // s is no longer valid. From there on the code uses the handle and a new lookup.
    const handle h = s.self;
    trace_dialog_message(s, message, wparam, lparam);
    // This copy shares ownership, so the function outlives the dialog if it destroys it while
    // running.
    const std::shared_ptr<procedure_fn> procedure = s.dialog->procedure;
    const std::intptr_t answer =
        procedure && *procedure ? (*procedure)(h, message, wparam, lparam) : 0;
    window_state* after = find(h);
    if (!after)
        return answer;
    switch (message) {
        case WM_INITDIALOG:
            return answer;
        case WM_CLOSE:
            // Closing a dialog whose procedure does not answer it is its
            // cancel command.
            if (answer == 0) {
                handle cancel = item(h, IDCANCEL);
                send_message(h, WM_COMMAND, make_wparam(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<std::intptr_t>(cancel));
            }
            return answer;
        case WM_PAINT:
            // Clearing the flag keeps paint_pending from sending WM_PAINT again until the next
            // invalidate.
            after->needs_paint = false;
            ++after->paints;
            return answer;
        default:
            return answer;
    }
}

// --- Tree --------------------------------------------------------------------------

handle dialog_system::item(handle dialog, std::int32_t id) const {
    // Looks at direct children, not at controls inside nested pages. If an id occurs twice, the
    // first in child order is returned.
    const window_state* s = find(dialog);
    if (!s)
        return nullptr;
    for (handle c : s->children) {
        const window_state* cs = find(c);
        if (cs && cs->id == id)
            return c;
    }
    return nullptr;
}

std::int32_t dialog_system::id_of(handle window) const {
    const window_state* s = find(window);
    return s ? s->id : 0;
}

handle dialog_system::parent(handle window) const {
    const window_state* s = find(window);
    return s ? s->parent : nullptr;
}

// Climbs through the parents, so a control on a nested page gives the outer dialog. A window
// without a parent gives itself, and an unknown handle gives null.
handle dialog_system::top_level(handle window) const {
    const window_state* s = find(window);
    while (s && s->parent) {
        const window_state* p = find(s->parent);
        if (!p)
            break;
        s = p;
    }
    return s ? s->self : nullptr;
}

// The window itself comes first and each parent precedes its children: a dialog D with a page P
// holding A and B, followed by a button C, gives D, P, A, B, C.
std::vector<handle> dialog_system::descendants(handle window) const {
    std::vector<handle> out;
    const window_state* s = find(window);
    if (!s)
        return out;
    out.push_back(window);
    for (handle c : s->children) {
        const std::vector<handle> inner = descendants(c);
        out.insert(out.end(), inner.begin(), inner.end());
    }
    return out;
}

void dialog_system::set_parent(handle window, handle new_parent) {
    window_state* s = find(window);
    if (!s || window == new_parent)
        return;
    // Measured before the window leaves its old parent, because the position is computed through
    // that parent. The window then stays at the same place on the screen.
    const rect on_screen = screen_rect(window);
    if (window_state* old = find(s->parent)) {
        std::erase(old->children, window);
    } else {
        std::erase(top_levels_, window);
    }
    window_state* p = find(new_parent);
    if (p) {
        // A moved window goes first among the children, while make_window adds new ones last.
        p->children.insert(p->children.begin(), window);
        s->parent = new_parent;
        s->owner = nullptr;
        // Bounds are relative to the parent: a window at 324,115 on the screen, put into a dialog
        // at 317,108, gets the origin 7,7.
        const point origin = screen_to_client(new_parent, {on_screen.left, on_screen.top});
        s->bounds = {origin.x, origin.y, origin.x + on_screen.width(),
                     origin.y + on_screen.height()};
    } else {
        s->parent = nullptr;
        top_levels_.push_back(window);
        s->bounds = on_screen;
    }
    mark_changed();
}

// --- Geometry ----------------------------------------------------------------------

rect dialog_system::screen_rect(handle window) const {
    const window_state* s = find(window);
    if (!s)
        return {};
    rect r = s->bounds;
    const window_state* p = find(s->parent);
    // Each ancestor's origin is added in turn, since bounds count from the parent's corner. A
    // top-level window's bounds are already in screen pixels.
    while (p) {
        r = r.offset(p->bounds.left, p->bounds.top);
        p = find(p->parent);
    }
    return r;
}

rect dialog_system::client_rect(handle window) const {
    const window_state* s = find(window);
    return s ? rect{0, 0, s->bounds.width(), s->bounds.height()} : rect{};
}

int dialog_system::caption_height(const window_state& s) const {
    // The caption style is compared as a whole, so the caption appears only if each of its bits is
    // set.
    if (s.parent || s.kind != control_kind::dialog || (s.style & style::caption) != style::caption)
        return 0;
    return (s.font ? s.font->height() : 12) + 8;
}

rect dialog_system::window_rect(handle window) const {
    const window_state* s = find(window);
    if (!s)
        return {};
    const rect r = screen_rect(window);
    if (s->parent || s->kind != control_kind::dialog)
        return r;
    // One pixel of border on each side, with the caption above. For bounds 317,108,963,612 and a
    // caption of 23, the frame is 316,84,964,613.
    return {r.left - 1, r.top - 1 - caption_height(*s), r.right + 1, r.bottom + 1};
}

rect dialog_system::caption_rect(handle window) const {
    const window_state* s = find(window);
    if (!s || caption_height(*s) == 0)
        return {};
    const rect r = screen_rect(window);
    return {r.left, r.top - caption_height(*s), r.right, r.top};
}

rect dialog_system::close_box_rect(handle window) const {
    const rect c = caption_rect(window);
    if (c.width() <= 0)
        return {};
    // A square 3 pixels from the caption's top, right and bottom. A caption 23 high has a box of
    // 17; with its right edge at 963, the box runs from 943 to 960.
    const int edge = c.height() - 6;
    return {c.right - 3 - edge, c.top + 3, c.right - 3, c.top + 3 + edge};
}

point dialog_system::client_to_screen(handle window, point p) const {
    const rect r = screen_rect(window);
    return {p.x + r.left, p.y + r.top};
}

point dialog_system::screen_to_client(handle window, point p) const {
    const rect r = screen_rect(window);
    return {p.x - r.left, p.y - r.top};
}

void dialog_system::move_window(handle window, point at) {
    window_state* s = find(window);
    if (!s)
        return;
    // The new rectangle is built from the old width and height before it is assigned, so the size
    // is kept. The position is relative to the parent. No message is sent.
    s->bounds = {at.x, at.y, at.x + s->bounds.width(), at.y + s->bounds.height()};
    mark_changed();
}

void dialog_system::size_window(handle window, size to) {
    window_state* s = find(window);
    if (!s)
        return;
    // Negative sizes become 0, so the right and bottom edges cannot pass the left and top.
    s->bounds.right = s->bounds.left + std::max(0, to.width);
    s->bounds.bottom = s->bounds.top + std::max(0, to.height);
    mark_changed();
    // Sent last, so a procedure that lays out its controls already reads the new bounds.
    send_message(window, WM_SIZE, 0, make_lparam(s->bounds.width(), s->bounds.height()));
}

// --- Fonts, painting and timers ----------------------------------------------------

void dialog_system::set_font(handle window, font_ptr font, bool redraw) {
    window_state* s = find(window);
    if (!s)
        return;
    // Changes this window alone; children that exist already keep their own fonts.
    s->font = std::move(font);
    // The layout keeps the template font; a combo box's field follows the
    // new font's height.
    if (s->kind == control_kind::combo_box && s->font)
        s->bounds.bottom = s->bounds.top + s->font->height() + 8;
    if (redraw)
        invalidate(window, true);
    mark_changed();
}

font_ptr dialog_system::font(handle window) const {
    const window_state* s = find(window);
    return s ? s->font : nullptr;
}

// Paints nothing itself: it sets the flag that paint_pending turns into a WM_PAINT before the next
// drawing, if the window is visible.
void dialog_system::invalidate(handle window, bool erase) {
    window_state* s = find(window);
    if (!s)
        return;
    s->needs_paint = true;
    if (erase)
        ++s->erases;
    mark_changed();
}

bool dialog_system::set_timer(handle window, std::uintptr_t id, std::uint32_t interval_ms,
                              std::function<void(handle, std::uintptr_t)> proc) {
    if (!find(window))
        return false;
    // The function is copied into the timer, so the caller's own need not outlive this call.
    // Without one, the window gets WM_TIMER instead.
    platform::window::timer_procedure timer = [this, proc](void* w, std::uintptr_t i) {
        if (proc)
            proc(w, i);
        else
            platform::window::send_message(w, WM_TIMER, i, 0);
        // Timers run while a loop waits for a message: what they changed is
        // drawn once the loop wakes, so it is woken.
        void* input = backend_.input_window();
        if (input && impl_->dirty)
            platform::window::post_message(input, WM_NULL, 0, 0);
    };
    return platform::window::set_timer(window, id, interval_ms, timer);
}

bool dialog_system::kill_timer(handle window, std::uintptr_t id) {
    if (!find(window))
        return false;
    return platform::window::kill_timer(window, id);
}

// --- Text, state and user data -------------------------------------------------------

bool dialog_system::set_text(handle window, std::u16string_view text) {
    window_state* s = find(window);
    if (!s)
        return false;
    s->text = std::u16string(text);
    // A shorter text must not leave the caret beyond its end: a caret at 10 with a new text of 4
    // characters moves to 4.
    if (s->kind == control_kind::edit)
        s->edit.caret = std::min<int>(s->edit.caret, static_cast<int>(s->text.size()));
    invalidate(window, false);
    return true;
}

std::u16string dialog_system::text(handle window) const {
    const window_state* s = find(window);
    return s ? s->text : std::u16string();
}

bool dialog_system::set_item_text(handle dialog, std::int32_t id, std::u16string_view text) {
    // If the dialog has no such control, item gives null and set_text returns false.
    return set_text(item(dialog, id), text);
}

std::u16string dialog_system::item_text(handle dialog, std::int32_t id) const {
    return text(item(dialog, id));
}

void dialog_system::enable(handle window, bool enabled) {
    window_state* s = find(window);
    if (!s || s->enabled == enabled)
        return;
    s->enabled = enabled;
    // A disabled control must not go on receiving keys. The focus is left empty rather than moved
    // to a neighbour.
    if (!enabled && (focus_ == window))
        focus_ = nullptr;
    invalidate(window, false);
}

bool dialog_system::is_enabled(handle window) const {
    const window_state* s = find(window);
    return s && s->enabled;
}

void dialog_system::show(handle window, bool shown) {
    window_state* s = find(window);
    if (!s || s->visible == shown)
        return;
    // The children's own flags stay as they are, which is why tab_order checks the ancestors as
    // well.
    s->visible = shown;
    invalidate(window, true);
}

bool dialog_system::is_visible(handle window) const {
    const window_state* s = find(window);
    return s && s->visible;
}

std::shared_ptr<void> dialog_system::user_data(handle window) const {
    const window_state* s = find(window);
    return s ? s->user_data : nullptr;
}

void dialog_system::set_user_data(handle window, std::shared_ptr<void> data) {
    if (window_state* s = find(window))
        s->user_data = std::move(data);
}

// --- Capture and focus ---------------------------------------------------------------

handle dialog_system::set_capture(handle window) {
    const handle previous = capture_;
    if (!find(window))
        return previous;
    // Changed before the message goes out, so the window losing the capture already sees the new
    // holder. An unknown window leaves the capture where it was.
    capture_ = window;
    if (previous && previous != window)
        send_message(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<std::intptr_t>(window));
    return previous;
}

void dialog_system::release_capture() {
    const handle previous = capture_;
    // Cleared first: a procedure that releases the capture again in answer to the message finds
    // none, and the calls do not repeat without end.
    capture_ = nullptr;
    if (previous)
        send_message(previous, WM_CAPTURECHANGED, 0, 0);
}

void dialog_system::set_focus(handle window) {
    if (window == focus_)
        return;
    window_state* s = find(window);
    // Null is accepted and takes the focus away from the present window. A handle that is not a
    // window changes nothing.
    if (window && !s)
        return;
    const handle previous = focus_;
    // The new focus is in place before either window is told, so a procedure that asks during the
    // messages gets the new one. The old window hears first.
    focus_ = window;
    if (previous)
        send_message(previous, WM_KILLFOCUS, reinterpret_cast<std::uintptr_t>(window), 0);
    if (s) {
        // The dialog remembers its focused control for when it is active
        // again.
        if (window_state* top = find(top_level(window)); top && top->dialog && window != top->self)
            top->dialog->focus = window;
        // An edit control gets its caret at the end of the text each time it takes the focus.
        if (s->kind == control_kind::edit)
            s->edit.caret = static_cast<int>(s->text.size());
        send_message(window, WM_SETFOCUS, reinterpret_cast<std::uintptr_t>(previous), 0);
    }
    mark_changed();
}

}  // namespace platform::dialog
