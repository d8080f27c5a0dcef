/*
 * Builds and runs the modal version box. OpenAboutBox runs dialog 128, the number AboutTemplate
 * carries, with a procedure that sets up texts, fonts and picture on WM_INITDIALOG, places icon
 * and text on WM_SIZE and lets its resources go on WM_DESTROY. Init sends the first WM_SIZE
 * itself, once the icon control is final. The version text comes from the product information and
 * the legal notice and is formatted once per run.
 */
#include "shell/about_box.h"

#include <algorithm>
#include <memory>

#include "app/dialog_box.h"
#include "base/text/dialog_texts.h"
#include "base/text/font_descriptions.h"
#include "base/text/localized_text.h"
#include "base/text/product_info.h"
#include "platform/format.h"
#include "platform/window.h"
#include "shell/dialog_utilities.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_system;
using platform::dialog::rect;
using platform::dialog::units;
namespace style = platform::dialog::style;

constexpr float kVersionTextPoints = 13.0f;

// A function object that can be copied freely: its copies share one State, so fonts made through
// one copy are found by the others. It refers to the shell without owning it, so the shell must
// outlive every copy.
class AboutProcedure {
public:
    explicit AboutProcedure(DialogShell& shell) : shell_(shell) {}

    // Answers 1 for messages it has dealt with and 0 for the rest; WM_SIZE answers 0 even after a
    // layout. Without a dialog system it returns before touching the state.
    std::intptr_t operator()(handle dialog, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
        dialog_system* system = shell_.system();
        if (!system)
            return 0;
        switch (message) {
            case WM_INITDIALOG:
                Init(*system, dialog);
                return 1;
            case WM_SIZE:
                // Minimising keeps the last layout instead of fitting the controls to a collapsed
                // client area.
                if (wparam != SIZE_MINIMIZED)
                    Layout(*system, dialog);
                return 0;
            case WM_DRAWITEM: {
                const auto* item =
                    reinterpret_cast<const platform::dialog::draw_item_info*>(lparam);
                return item && state_->image.DrawImageStretched(*item) ? 1 : 0;
            }
            case WM_COMMAND: {
                // The low 16 bits of wparam hold the control's id; the high bits hold a
                // notification code and must be masked off. The template has no cancel button, but
                // by Windows convention Escape and the close box send IDCANCEL.
                const auto id = static_cast<std::int32_t>(wparam & 0xFFFF);
                if (id == IDOK || id == IDCANCEL) {
                    system->end_dialog(dialog, 0);
                    return 1;
                }
                return 0;
            }
            // The fonts are null until Init has made them, hence the tests. The picture is
            // invalidated as well so that it is drawn again at the new scale.
            case WM_DPICHANGED:
                if (state_->font)
                    state_->font->apply_size(wparam, true, false);
                if (state_->text_font)
                    state_->text_font->apply_size(wparam, true, false);
                state_->image.InvalidateImageView();
                return 1;
            // The refresh timer started at the end of Init is stopped before the view and fonts
            // go. `->reset()` is the holder's own method: the holders themselves stay until the
            // last copy of the procedure drops the State.
            case WM_DESTROY:
                shell_.StopModalRefreshTimer(dialog);
                state_->image.ReleaseImageView();
                if (state_->font)
                    state_->font->reset();
                if (state_->text_font)
                    state_->text_font->reset();
                return 1;
            default:
                return 0;
        }
    }

private:
    // The order matters towards the end: the icon control must be settled before the first layout,
    // which finds it by its id.
    void Init(dialog_system& system, handle dialog) {
        DialogTarget target(system, dialog);
        const FontSpec description = ApplyDialogText(&target, "128");
        state_->font = std::make_unique<DialogFontHolder>(system);
        state_->font->apply(dialog, description, false, true);
        system.set_text(dialog, platform::format(ApplicationText(216), GetProductInfo()));
        const handle text = system.item(dialog, kAboutText);
        system.set_text(text, AboutVersionText());
        // A copy, so the larger height set below does not reach the shared dialog font
        // description.
        FontSpec text_description = *GetDialogFontSpec();
        // A negative lfHeight asks for a character height rather than a cell height. At 96 pixels
        // to the inch, 13 points would be 13 * 96 / 72, about 17 pixels.
        text_description.logfont.lfHeight = -platform::dialog::points_to_pixels(kVersionTextPoints);
        state_->text_font = std::make_unique<DialogFontHolder>(system);
        state_->text_font->apply(text, text_description, false, false);

        // The icon's own view over the icon control, right below it; it
        // takes the control's place when the picture could be made.
        const handle icon = system.item(dialog, kAboutIcon);
        const rect place = system.state(icon) ? system.state(icon)->bounds : rect{};
        const handle view =
            system.create_control(dialog, control_kind::image_view, 0, 0, place, u"", icon);
        // The label is destroyed before the view takes over kAboutIcon, so the id never names two
        // controls. If the picture cannot be attached, the label keeps the id and Layout still has
        // an icon control to place.
        if (state_->image.Attach(system, view)) {
            system.destroy_window(icon);
            system.set_id(view, kAboutIcon);
            system.show(view, true);
            state_->image.InvalidateImageView();
        }
        const rect client = system.client_rect(dialog);
        // Packs the size as WM_SIZE carries it, width in the low 16 bits and height in the high:
        // 615 by 240 gives 0x00F00267. The handler ignores it and Layout reads the client area
        // again.
        system.send_message(dialog, WM_SIZE, SIZE_RESTORED,
                            static_cast<std::intptr_t>((client.height() & 0xFFFF) << 16 |
                                                       (client.width() & 0xFFFF)));
        shell_.StartModalRefreshTimer(dialog);
    }

    // The icon: a square as high as the client area less its top margin
    // above and below, at its corner; the text right of it, 2 pixels apart
    // and 2 pixels from the right edge, down to the bottom.
    void Layout(dialog_system& system, handle dialog) {
        const handle icon = system.item(dialog, kAboutIcon);
        const handle text = system.item(dialog, kAboutText);
        const rect client = system.client_rect(dialog);
        const platform::dialog::window_state* icon_state = system.state(icon);
        if (!icon_state)
            return;
        const rect old = icon_state->bounds;
        // With a client area of 615 by 240 at top 0 and the icon at 11, 11, the side is 240 - 22 =
        // 218; the text then starts at 11 + 218 + 2 = 231 and is 615 - 2 - 231 = 382 wide. The
        // icon's corner stays put, so repeated layouts give the same result. A window too small
        // for this gives 0, not a negative size.
        const int side = std::max(0, client.height() - 2 * old.top - client.top);
        system.move_window(icon, {old.left, old.top});
        system.size_window(icon, {side, side});
        if (const platform::dialog::window_state* t = system.state(text)) {
            const int left = old.left + side + 2;
            system.move_window(text, {left, t->bounds.top});
            system.size_window(text, {std::max(0, client.width() - 2 - left),
                                      std::max(0, client.height() - t->bounds.top)});
        }
        state_->image.InvalidateImageView();
    }

    struct State {
        std::unique_ptr<DialogFontHolder> font;
        std::unique_ptr<DialogFontHolder> text_font;
        ImageView image;
    };

    DialogShell& shell_;
    // Shared: the dialog system copies the procedure.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

// The sizes of icon and text are only starting values: Layout keeps the icon's corner and the
// text's top and works out the rest. The button stays where it is placed here.
platform::dialog::dialog_template AboutTemplate() {
    platform::dialog::dialog_template t;
    t.number = 128;
    t.caption = u"Version Information";
    t.units = units(0, 0, 410, 148);
    t.style = style::visible | style::caption | style::centre;
    t.controls = {
        control_template{IDOK, control_kind::button, units(353, 127, 50, 14),
                         style::visible | style::tab_stop | style::default_button, u"OK"},
        control_template{kAboutIcon, control_kind::label, units(7, 7, 32, 32), style::visible, u""},
        control_template{kAboutText, control_kind::edit, units(46, 7, 357, 114),
                         style::visible | style::multiline | style::read_only | style::align_centre,
                         u""},
    };
    return t;
}

std::u16string FormatVersionText(std::u16string_view name, int major, int minor, int revision,
                                 std::u16string_view legal) {
    std::u16string letter;
    // Revision 1 gives "a", 2 gives "b", and zero or less gives no letter. The result is a letter
    // up to 26.
    if (revision > 0)
        letter.push_back(static_cast<char16_t>(u'a' + revision - 1));
    // Mend: the language file's template goes through the typed formatter,
    // which never reads an argument it was not given.
    return platform::format(ApplicationText(53), std::u16string(name), major, minor, letter,
                            std::u16string(u"\r\n"), std::u16string(legal));
}

// Formatted on the first call and kept, so a later change of the application texts does not show
// here. The reference stays valid for the rest of the run.
const std::u16string& AboutVersionText() {
    static const std::u16string text = [] {
        const LegalNotice notice = GetLegalNotice();
        return FormatVersionText(GetProductInfo(), notice.major, notice.minor, notice.build,
                                 notice.text);
    }();
    return text;
}

platform::dialog::procedure_fn MakeAboutProcedure(DialogShell& shell) {
    return AboutProcedure(shell);
}

// The two EnableDialogBox calls enclose the modal run, so the setting is on just while the box is
// up.
std::intptr_t OpenAboutBox(DialogShell& shell, void* owner) {
    EnableDialogBox(true);
    const std::intptr_t result = shell.RunModal(128, owner, MakeAboutProcedure(shell), 0);
    EnableDialogBox(false);
    return result;
}

}  // namespace shell
