/*
 * Builds and runs a modal notice that lets the player go on or quit before the game starts. One
 * procedure object handles its messages: opening sets the texts, font and icon and starts the
 * refresh timer, and destruction stops the timer and lets the font go. Start and exit end the
 * dialog with a result, while the mail and manual commands leave it open. Only the start path
 * clears the stored "SafetyQuit" value.
 */
#include "shell/safe_start.h"

#include <memory>

#include "app/web_links.h"
#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "base/store/registry.h"
#include "base/text/dialog_texts.h"
#include "base/text/product_info.h"
#include "device/dialog/dialog_backends.h"
#include "platform/shell_open.h"
#include "platform/window.h"
#include "shell/dialog_utilities.h"
#include "shell/support_mail.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_system;
using platform::dialog::units;
namespace style = platform::dialog::style;

constexpr std::uint32_t kNoticeStop = style::visible | style::tab_stop;

// "emergency.txt" of the document kind as UTF-16 (half its bytes in
// characters); empty when it cannot be read.
std::u16string EmergencyText() {
    const char16_t* path = CreateFileName(GetReadKindTable(), 3, u"emergency.txt");
    // Without a path or a file the text is empty; the notice still opens, with an empty text
    // field.
    if (!path || !FileExists(path, nullptr, nullptr))
        return {};
    const platform::local_buffer block = LoadLocalizedFileOwned(path);
    // Read as unsigned: a signed byte of 0x80 or more would be sign-extended and spoil the high
    // half of the character.
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    std::u16string text;
    text.reserve(block.size() / 2);
    // Joins the low byte first, whatever the machine's byte order: 41 00 gives 0x0041. The test on
    // i + 1 drops an odd last byte, so 5 bytes give 2 characters, and an empty block gives none.
    for (std::size_t i = 0; i + 1 < block.size(); i += 2)
        text.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
    // The byte-order mark is no character of the text.
    if (!text.empty() && text.front() == u'\xFEFF')
        text.erase(0, 1);
    return text;
}

// Answers 1 for a message it handled and 0 for the rest. It holds the shell by reference, so the
// shell must outlive the dialog.
class SafeStartProcedure {
public:
    explicit SafeStartProcedure(DialogShell& shell) : shell_(shell) {}

    std::intptr_t operator()(handle dialog, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t) {
        dialog_system* system = shell_.system();
        if (!system)
            return 0;
        switch (message) {
            case WM_INITDIALOG:
                Init(*system, dialog);
                return 1;
            case WM_COMMAND:
                // The low word is the control id; the high word holds the notification code and is
                // cut off.
                return Command(*system, dialog, static_cast<std::int32_t>(wparam & 0xFFFF));
            case WM_DPICHANGED:
                // The font exists only once Init has run, so this message and WM_DESTROY both test
                // for it. The new DPI comes in wparam.
                if (font_)
                    font_->apply_size(wparam, true, false);
                return 1;
            case WM_DESTROY:
                shell_.StopModalRefreshTimer(dialog);
                if (font_)
                    font_->reset();
                return 1;
            default:
                return 0;
        }
    }

private:
    void Init(dialog_system& system, handle dialog) {
        DialogTarget target(system, dialog);
        const FontSpec description = ApplyDialogText(&target, "134");
        font_ = std::make_shared<DialogFontHolder>(system);
        font_->apply(dialog, description, false, true);
        // The program's icon on the notice's own window.
        if (auto* window = dynamic_cast<gfx::DialogWindowBackend*>(&system.shown_on())) {
            if (const std::shared_ptr<const platform::image> icon = LoadIconPicture())
                window->SetIcon(*icon);
        }
        // Comes after ApplyDialogText, so the product information and the file's text have the
        // last word in the caption and the text field.
        system.set_text(dialog, GetProductInfo());
        system.set_item_text(dialog, kNoticeText, EmergencyText());
        // Hides the manual button of the template, which leaves mail, start and exit in view.
        system.show(system.item(dialog, kNoticeManual), false);
        shell_.StartModalRefreshTimer(dialog);
    }

    std::intptr_t Command(dialog_system& system, handle dialog, std::int32_t id) {
        switch (id) {
            case kNoticeStart:
            case IDOK:
                // Cleared before start-up goes on: the run starts clean.
                if (!RegWriteDword(0, u"main", u"SafetyQuit"))
                    LogPrintfW(u"%s: %s", u"SafeStartDlgProc", u"\"SafetyQuit\" was not cleared");
                system.end_dialog(dialog, kSafeStartGoOn);
                return 1;
            case kNoticeExit:
            case IDCANCEL:
                system.end_dialog(dialog, kSafeStartQuit);
                return 1;
            case kNoticeMail:
                SendSupportMail(dialog);
                return 1;
            case kNoticeManual: {
                std::u16string manual;
                // The control id is also the key of the link; when none is found, nothing opens
                // and the command still counts as handled.
                if (GetWebLinkUrl(kNoticeManual, &manual))
                    platform::shell_open(manual);
                return 1;
            }
            default:
                return 0;
        }
    }

    DialogShell& shell_;
    // Shared: the dialog system copies the procedure.
    std::shared_ptr<DialogFontHolder> font_;
};

}  // namespace

platform::dialog::dialog_template SafeStartTemplate() {
    platform::dialog::dialog_template t;
    // The same number stands in RunSafeStart and, as text, in Init's ApplyDialogText call; the
    // three must change together.
    t.number = 134;
    t.caption = u"Notice";
    // Controls are placed by left, top, width and height. The text field ends at 7 + 405 = 412, as
    // does the exit button at 316 + 96, which leaves a margin of 7 on the right as on the left.
    // The Cancel button starts at 430, beyond the width of 419.
    t.units = units(0, 0, 419, 210);
    t.style = style::visible | style::caption | style::centre;
    t.controls = {
        control_template{kNoticeText, control_kind::edit, units(7, 7, 405, 170),
                         kNoticeStop | style::multiline | style::read_only | style::vertical_scroll,
                         u""},
        control_template{kNoticeStart, control_kind::button, units(216, 186, 96, 16),
                         kNoticeStop | style::default_button, u"Start the &Game"},
        control_template{kNoticeExit, control_kind::button, units(316, 186, 96, 16), kNoticeStop,
                         u"E&xit Game"},
        // Outside the client area: Esc reaches it, the eye does not.
        control_template{IDCANCEL, control_kind::button, units(430, 186, 50, 14), kNoticeStop,
                         u"Cancel"},
        control_template{kNoticeManual, control_kind::button, units(111, 186, 100, 16), kNoticeStop,
                         u"Display the &Manual"},
        control_template{kNoticeMail, control_kind::button, units(7, 186, 100, 16), kNoticeStop,
                         u"Send a Support &Email"},
    };
    return t;
}

platform::dialog::procedure_fn MakeSafeStartProcedure(DialogShell& shell) {
    return SafeStartProcedure(shell);
}

// Passes only the template's number, so the shell has to find the template by it. The result is
// that of end_dialog, or -1 when the notice could not be shown, so a caller has three outcomes to
// tell apart.
std::intptr_t RunSafeStart(DialogShell& shell) {
    // No device and no owner yet: the notice opens a window of its own.
    return shell.RunModal(134, nullptr, MakeSafeStartProcedure(shell), 0);
}

}  // namespace shell
