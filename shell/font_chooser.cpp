/*
 * Runs a modal font dialog and writes the user's choice back into the caller's request. ChooseFont
 * registers the template when it is absent and hands a FontChooser to the shell as the dialog
 * procedure. WM_INITDIALOG fills the boxes, later WM_COMMAND messages refresh styles and sample,
 * and OK copies the selections into the request. Face and style items carry an index into the
 * family data, and size items carry the point size, so the list must not change once the boxes are
 * filled.
 */
#include "shell/font_chooser.h"
#include "platform/window.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "base/log.h"
#include "platform/dialog/dialog_font.h"
#include "platform/format.h"
#include "shell/dialog_shell.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_system;
using platform::dialog::handle;
using platform::dialog::units;
namespace style = platform::dialog::style;

// Must stay ascending: Init walks the list and keeps the last size that does not exceed the wanted
// one.
constexpr std::array<int, 16> kSizes = {8,  9,  10, 11, 12, 14, 16, 18,
                                        20, 22, 24, 26, 28, 36, 48, 72};
// Stands in when the request gives no height to start from, and again in Take when the size box
// has no selection.
constexpr int kDefaultPoints = 12;

// The script box names the request's character set.
const char16_t* ScriptName(std::uint8_t charset) {
    // The text is for display: Take does not read the script box, so the request's lfCharSet comes
    // back unchanged.
    switch (charset) {
        case 0:
            return u"Western";
        case 1:
            return u"Default";
        case 128:
            return u"Japanese";
        case 129:
            return u"Hangul";
        case 134:
            return u"Chinese (Simplified)";
        case 136:
            return u"Chinese (Traditional)";
        case 204:
            return u"Cyrillic";
        default:
            return u"Other";
    }
}

// Folds A to Z and nothing else, so "ARIAL" equals "arial" while accented letters must match
// exactly.
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char16_t c) {
            return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
        };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The dialog procedure as a callable object. It holds references to the shell and the request, so
// both must outlive the modal run.
class FontChooser {
public:
    // The family list is allocated here, before any copy is made, so that each copy of the
    // procedure shares the same one.
    FontChooser(DialogShell& shell, FontChooserRequest& request)
        : shell_(shell), request_(request), families_(std::make_shared<Families>()) {}

    std::intptr_t operator()(handle dialog, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
        dialog_system* system = shell_.system();
        if (!system)
            return 0;
        // Both the flag and a callable hook are needed; calling an empty std::function would
        // throw.
        const bool hooked = (request_.flags & choose_font::kEnableHook) && request_.hook;
        if (message == WM_INITDIALOG) {
            Init(*system, dialog);
            // The hook runs after Init so that it finds filled boxes and can change them. Its
            // answer is ignored for this message.
            if (hooked)
                request_.hook(dialog, message, wparam, reinterpret_cast<std::intptr_t>(&request_));
            return 1;
        }
        // A non-zero answer ends handling here, even for OK and Cancel, so a hook that swallows
        // those has to close the dialog itself.
        if (hooked && request_.hook(dialog, message, wparam, lparam) != 0)
            return 1;
        if (message != WM_COMMAND)
            return 0;
        // WM_COMMAND packs the control id in the low word and the notification in the high word:
        // 0x00010470 is id 1136, the face box, with code 1, CBN_SELCHANGE.
        const auto id = static_cast<std::int32_t>(wparam & 0xFFFF);
        const auto code = static_cast<std::uint16_t>((wparam >> 16) & 0xFFFF);
        // The style items index into the selected family's styles, so a new face must rebuild them
        // before anything reads the style box.
        if (id == kFontFaceBox && code == CBN_SELCHANGE) {
            FillStyles(*system, dialog);
            ShowSample(*system, dialog);
            return 1;
        }
        if ((id == kFontStyleBox || id == kFontSizeBox) && code == CBN_SELCHANGE) {
            ShowSample(*system, dialog);
            return 1;
        }
        if (id == IDOK) {
            // A refused choice leaves the dialog open with the request untouched, so the user can
            // pick a face and try again.
            if (!Take(*system, dialog)) {
                LogPrintfW(u"%s", u"ChooseFont: beep (MB_ICONHAND)");
                return 1;
            }
            system->end_dialog(dialog, 1);
            return 1;
        }
        if (id == IDCANCEL) {
            system->end_dialog(dialog, 0);
            return 1;
        }
        return 0;
    }

private:
    struct Families {
        std::vector<platform::font_family_entry> list;
    };

    // The order matters: a face must be selected before FillStyles can list its styles, and the
    // styles must be listed before SelectStyle can search them.
    void Init(dialog_system& system, handle dialog) {
        // Either flag narrows the list to scalable families.
        const bool scalable =
            (request_.flags & (choose_font::kScalableOnly | choose_font::kTrueTypeOnly)) != 0;
        families_->list = request_.families ? request_.families(scalable)
                                            : platform::list_font_families(scalable);
        // Vertical faces are never offered.
        std::erase_if(families_->list, [](const platform::font_family_entry& f) {
            return f.family.empty() || f.family.front() == u'@';
        });
        const handle faces = system.item(dialog, kFontFaceBox);
        system.combo_reset(faces);
        int selected = -1;
        const bool from_font = (request_.flags & choose_font::kInitToLogFont) != 0;
        const std::u16string wanted =
            from_font ? std::u16string(request_.font.lfFaceName,
                                       std::char_traits<char16_t>::length(request_.font.lfFaceName))
                      : std::u16string();
        // An exact name beats one that differs in case. For "arial", an entry "Arial" is held
        // first, and a later "arial" replaces it, but a later "ARIAL" does not.
        for (std::size_t i = 0; i < families_->list.size(); ++i) {
            const std::u16string& family = families_->list[i].family;
            const int item = system.combo_add(faces, family);
            system.combo_set_item_data(faces, item, static_cast<std::intptr_t>(i));
            if (!wanted.empty() &&
                (family == wanted || (selected < 0 && EqualIgnoringCase(family, wanted))))
                selected = item;
        }
        // With no match the first face is taken; -1 leaves an empty box without a selection.
        system.combo_select(faces,
                            selected >= 0 ? selected : (system.combo_count(faces) > 0 ? 0 : -1));
        FillStyles(system, dialog);
        // FillStyles has just picked the regular style; this moves the selection to the one
        // nearest the request's weight and slant.
        if (from_font)
            SelectStyle(system, dialog, request_.font.lfWeight, request_.font.lfItalic != 0);

        const handle sizes = system.item(dialog, kFontSizeBox);
        system.combo_reset(sizes);
        // lfHeight is in pixels, and its sign tells cell height from character height, so the
        // magnitude is used. At 96 dots per inch -16 gives 16 * 72 / 96 = 12 points; integer
        // division cuts 15 pixels from 11.25 to 11.
        const int points = from_font && request_.font.lfHeight != 0
                               ? std::abs(request_.font.lfHeight) * 72 / 96
                               : kDefaultPoints;
        int size_item = 0;
        // Ends on the largest listed size not above the wanted one: 13 selects 12, and 100 selects
        // 72. Below 8 nothing matches and the first item stays chosen.
        for (std::size_t i = 0; i < kSizes.size(); ++i) {
            const int item = system.combo_add(sizes, platform::format(u"%d", kSizes[i]));
            system.combo_set_item_data(sizes, item, kSizes[i]);
            if (kSizes[i] <= points)
                size_item = item;
        }
        system.combo_select(sizes, size_item);
        const handle script = system.item(dialog, kFontScriptBox);
        system.combo_reset(script);
        system.combo_select(script, system.combo_add(script, ScriptName(request_.font.lfCharSet)));
        ShowSample(system, dialog);
    }

    // Returns a pointer into the shared list, valid while that list is not refilled. No selection,
    // or item data outside the list, gives null.
    const platform::font_family_entry* SelectedFamily(dialog_system& system, handle dialog) const {
        const handle faces = system.item(dialog, kFontFaceBox);
        const int item = system.combo_selection(faces);
        const std::intptr_t index = item < 0 ? -1 : system.combo_item_data(faces, item);
        if (index < 0 || index >= static_cast<std::intptr_t>(families_->list.size()))
            return nullptr;
        return &families_->list[static_cast<std::size_t>(index)];
    }

    // The family's styles; the style chosen before stays chosen when the
    // family has one of that name.
    void FillStyles(dialog_system& system, handle dialog) {
        const handle styles = system.item(dialog, kFontStyleBox);
        // The old style's name has to be read before the reset empties the box. It is kept by name
        // because its index means nothing in another family.
        const int before = system.combo_selection(styles);
        const std::u16string kept = before < 0 ? u"" : system.combo_item(styles, before);
        system.combo_reset(styles);
        const platform::font_family_entry* family = SelectedFamily(system, dialog);
        // Without a face the style box stays empty, and SelectedStyle then answers null.
        if (!family)
            return;
        int selected = -1;
        for (std::size_t i = 0; i < family->styles.size(); ++i) {
            const int item = system.combo_add(styles, family->styles[i].name);
            system.combo_set_item_data(styles, item, static_cast<std::intptr_t>(i));
            if (!kept.empty() && family->styles[i].name == kept)
                selected = item;
        }
        if (selected < 0)
            selected = RegularItem(system, styles, *family);
        system.combo_select(styles, selected);
    }

    // The upright style nearest to 400, else the first.
    static int RegularItem(dialog_system& system, handle styles,
                           const platform::font_family_entry& family) {
        // Being italic costs 1000, more than the usual weight differences, so upright 900
        // (distance 500) beats italic 400 (distance 1000). The strict comparison lets the earlier
        // item win a tie.
        int best = -1;
        int best_distance = 1 << 20;
        for (int item = 0; item < system.combo_count(styles); ++item) {
            const std::intptr_t index = system.combo_item_data(styles, item);
            if (index < 0 || index >= static_cast<std::intptr_t>(family.styles.size()))
                continue;
            const platform::font_style_entry& s = family.styles[static_cast<std::size_t>(index)];
            const int distance = std::abs(s.weight - 400) + (s.italic ? 1000 : 0);
            if (distance < best_distance) {
                best = item;
                best_distance = distance;
            }
        }
        return best >= 0 ? best : (system.combo_count(styles) > 0 ? 0 : -1);
    }

    // Same measure as RegularItem, but against the requested weight and slant. For 700 italic, a
    // 400 italic scores 300 and a 700 upright scores 1000, so the slant wins over the weight.
    void SelectStyle(dialog_system& system, handle dialog, std::int32_t weight, bool italic) {
        const platform::font_family_entry* family = SelectedFamily(system, dialog);
        if (!family)
            return;
        const handle styles = system.item(dialog, kFontStyleBox);
        int best = -1;
        int best_distance = 1 << 20;
        for (int item = 0; item < system.combo_count(styles); ++item) {
            const std::intptr_t index = system.combo_item_data(styles, item);
            if (index < 0 || index >= static_cast<std::intptr_t>(family->styles.size()))
                continue;
            const platform::font_style_entry& s = family->styles[static_cast<std::size_t>(index)];
            const int distance = std::abs(s.weight - weight) + (s.italic != italic ? 1000 : 0);
            if (distance < best_distance) {
                best = item;
                best_distance = distance;
            }
        }
        // If no item qualifies, the selection made by FillStyles stands.
        if (best >= 0)
            system.combo_select(styles, best);
    }

    // Null when either the family or the style is missing. The index is resolved against the
    // family selected now, which is why FillStyles must follow a change of face.
    const platform::font_style_entry* SelectedStyle(dialog_system& system, handle dialog) const {
        const platform::font_family_entry* family = SelectedFamily(system, dialog);
        const handle styles = system.item(dialog, kFontStyleBox);
        const int item = system.combo_selection(styles);
        const std::intptr_t index = item < 0 ? -1 : system.combo_item_data(styles, item);
        if (!family || index < 0 || index >= static_cast<std::intptr_t>(family->styles.size()))
            return nullptr;
        return &family->styles[static_cast<std::size_t>(index)];
    }

    // The text is cleared when no face is selected.
    void ShowSample(dialog_system& system, handle dialog) {
        const platform::font_family_entry* family = SelectedFamily(system, dialog);
        system.set_item_text(dialog, kFontSample, family ? u"AaBbYyZz" : u"");
    }

    // The choice into the request; false without a face when one must
    // exist.
    bool Take(dialog_system& system, handle dialog) {
        const platform::font_family_entry* family = SelectedFamily(system, dialog);
        // Without kForceFontExist an empty face box still confirms the dialog, and the request's
        // font stays as it was.
        if (!family)
            return (request_.flags & choose_font::kForceFontExist) == 0;
        // Starting from the request's font keeps the fields the dialog does not offer, such as the
        // character set.
        LOGFONTW font = request_.font;
        // Clearing the whole array and copying at most LF_FACESIZE - 1 units keeps the name
        // null-terminated and leaves no tail of a longer old name.
        std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
        const std::size_t length = std::min<std::size_t>(family->family.size(), LF_FACESIZE - 1);
        std::copy_n(family->family.begin(), length, font.lfFaceName);
        const platform::font_style_entry* chosen = SelectedStyle(system, dialog);
        // With no style selected the choice falls back to normal weight, upright.
        font.lfWeight = chosen ? chosen->weight : 400;
        font.lfItalic = chosen && chosen->italic ? 1 : 0;
        const handle sizes = system.item(dialog, kFontSizeBox);
        const int size_item = system.combo_selection(sizes);
        const std::intptr_t points =
            size_item < 0 ? kDefaultPoints : system.combo_item_data(sizes, size_item);
        // A negative lfHeight asks for character height, not cell height, which is how a point
        // size is meant.
        font.lfHeight = -platform::dialog::points_to_pixels(static_cast<float>(points));
        request_.font = font;
        return true;
    }

    // Plain references are enough because ChooseFont's arguments live until RunModal returns.
    DialogShell& shell_;
    FontChooserRequest& request_;
    // Shared: the dialog system copies the procedure.
    std::shared_ptr<Families> families_;
};

}  // namespace

platform::dialog::dialog_template FontChooserTemplate() {
    platform::dialog::dialog_template t;
    t.number = kFontChooserTemplate;
    t.caption = u"Font";
    t.units = units(0, 0, 262, 154);
    t.style = style::visible | style::caption | style::centre;
    constexpr std::uint32_t kShown = style::visible;
    constexpr std::uint32_t kStop = style::visible | style::tab_stop;
    // The labels and the group box share id -1 because no code looks them up; the boxes and the
    // sample line need their own ids for the lookups above.
    t.controls = {
        control_template{-1, control_kind::label, units(7, 7, 98, 9), kShown, u"Font:"},
        control_template{kFontFaceBox, control_kind::combo_box, units(7, 18, 110, 100), kStop, u""},
        control_template{-1, control_kind::label, units(124, 7, 64, 9), kShown, u"Font style:"},
        control_template{kFontStyleBox, control_kind::combo_box, units(124, 18, 80, 100), kStop,
                         u""},
        control_template{-1, control_kind::label, units(211, 7, 44, 9), kShown, u"Size:"},
        control_template{kFontSizeBox, control_kind::combo_box, units(211, 18, 44, 100), kStop,
                         u""},
        control_template{-1, control_kind::group_box, units(7, 40, 248, 46), kShown, u"Sample"},
        control_template{kFontSample, control_kind::label, units(14, 54, 234, 24),
                         kShown | style::align_centre, u""},
        control_template{-1, control_kind::label, units(7, 94, 98, 9), kShown, u"Script:"},
        control_template{kFontScriptBox, control_kind::combo_box, units(7, 105, 110, 60), kStop,
                         u""},
        control_template{IDOK, control_kind::button, units(148, 132, 52, 15),
                         kStop | style::default_button, u"OK"},
        control_template{IDCANCEL, control_kind::button, units(203, 132, 52, 15), kStop, u"Cancel"},
    };
    return t;
}

// The lookup comes first so that repeated calls do not add the template twice. The result is the
// value given to end_dialog, 1 or 0, unless the shell could not run the dialog.
std::intptr_t ChooseFont(DialogShell& shell, void* owner, FontChooserRequest& request) {
    if (!shell.templates().find(kFontChooserTemplate))
        shell.templates().add(FontChooserTemplate());
    return shell.RunModal(kFontChooserTemplate, owner, FontChooser(shell, request), 0);
}

}  // namespace shell
