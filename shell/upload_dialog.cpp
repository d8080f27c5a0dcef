/*
 * Runs the modal dialog that sends one saved screenshot to the information server. Opening it
 * fetches the upload rules first, and a failed request or an answer that does not begin with '*'
 * ends the dialog before a title can be entered. The upload button then checks the title, asks for
 * confirmation, posts the form and reports the outcome in a message box. Both requests write into
 * one answer buffer, kept with the font and the path in a state that copies of the procedure
 * share.
 */
#include "shell/upload_dialog.h"

#include <array>
#include <memory>

#include "app/dialog_box.h"
#include "app/net/http_form.h"
#include "app/net/info_request.h"
#include "app/net/update_info.h"
#include "app/window_menu.h"
#include "base/files/file_access.h"
#include "base/text/dialog_texts.h"
#include "platform/codepage.h"
#include "platform/format.h"
#include "platform/window.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_utilities.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_system;
using platform::dialog::units;
namespace style = platform::dialog::style;

// The information server's page of upload rules, beside the product's folder.
constexpr const char* kRulesPage = "../ss_regulation.php";
// The server's messages are in this code page.
constexpr unsigned kServerCodePage = 932;
// The most bytes of the title sent.
constexpr std::size_t kCommentLimit = 4095;

// Handles the messages of template 142. Copies share one State, but the shell and the
// configuration are held by reference, so both must outlive the dialog.
class UploadProcedure {
public:
    UploadProcedure(DialogShell& shell, const OnlineDialogsConfig& config)
        : shell_(shell), config_(config), state_(std::make_shared<State>()) {}

    std::intptr_t operator()(handle dialog, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
        dialog_system* system = shell_.system();
        if (!system)
            return 0;
        switch (message) {
            case WM_INITDIALOG:
                Init(*system, dialog, lparam);
                return 1;
            case WM_COMMAND:
                switch (static_cast<std::int32_t>(wparam & 0xFFFF)) {
                    // IDOK takes the same path as the button, so it passes the same title check
                    // and question.
                    case kUploadButton:
                    case IDOK:
                        Upload(*system, dialog);
                        return 1;
                    case IDCANCEL:
                        system->end_dialog(dialog, -1);
                        return 1;
                    default:
                        return 0;
                }
            case WM_DPICHANGED:
                if (state_->font)
                    state_->font->apply_size(wparam, true, false);
                return 1;
            case WM_DESTROY:
                shell_.StopModalRefreshTimer(dialog);
                if (state_->font)
                    state_->font->reset();
                return 1;
            default:
                return 0;
        }
    }

private:
    // What has to last from WM_INITDIALOG to the upload. The path is a copy, so the pointer given
    // as the dialog's parameter is needed only during Init. The answer first holds the rules and
    // is then overwritten by the reply to the upload.
    struct State {
        std::unique_ptr<DialogFontHolder> font;
        std::u16string path;
        std::array<char, kInfoAnswerSize> answer{};
    };

    int Box(handle dialog, const std::u16string& text, const std::u16string& caption,
            std::uint32_t flags) {
        return config_.message_box(dialog, text, caption, flags);
    }

    // Sets the texts and the font, then fetches the rules. Focus and refresh timer come last
    // because both failure paths end the dialog and return without them. A null `path` leaves the
    // stored path empty.
    void Init(dialog_system& system, handle dialog, std::intptr_t path) {
        DialogTarget target(system, dialog);
        const FontSpec description = ApplyDialogText(&target, "142");
        state_->font = std::make_unique<DialogFontHolder>(system);
        state_->font->apply(dialog, description, false, true);
        if (const auto* file = reinterpret_cast<const std::u16string*>(path))
            state_->path = *file;
        char* answer = state_->answer.data();
        if (!StartInfoRequest(kRulesPage, nullptr, answer, {})) {
            system.end_dialog(dialog, -1);
            Box(dialog, ApplicationText(167), GetErrorCaption(), MB_OK);
            return;
        }
        // A leading '*' marks the rules, and the whole answer, mark included, goes into the label.
        // Anything else is shown as an error message: "*Be kind" fills the label, while "Closed"
        // ends the dialog and appears in a box. An empty answer starts with a zero byte, so it
        // takes the error path too.
        if (answer[0] != '*') {
            system.end_dialog(dialog, -1);
            Box(dialog, MultiByteToWideString(answer, -1, kServerCodePage), GetErrorCaption(),
                MB_OK);
            return;
        }
        system.set_item_text(dialog, kUploadRules,
                             MultiByteToWideString(answer, -1, platform::CP_ACP));
        const handle title = system.item(dialog, kUploadTitle);
        system.set_text_limit(title, kUploadTitleLimit);
        system.set_focus(title);
        shell_.StartModalRefreshTimer(dialog);
    }

    // An empty title, or any reply but Yes, returns with the dialog still open and its controls
    // unchanged. After Yes the dialog ends whatever the server answers, so another attempt means
    // opening it again.
    void Upload(dialog_system& system, handle dialog) {
        if (system.item_text(dialog, kUploadTitle).empty()) {
            Box(dialog, ApplicationText(176), GetInformationCaption(), MB_OK);
            return;
        }
        const bool spoiler = system.is_checked(dialog, kUploadSpoiler) == BST_CHECKED;
        const std::u16string question =
            platform::format(u"%S\r\n%s\r\n%s", system.item_text(dialog, kUploadTitle),
                             ApplicationText(spoiler ? 179 : 178), ApplicationText(177));
        // The second button, No, is the default, so confirming without looking does not send the
        // picture.
        if (Box(dialog, question, GetConfirmationCaption(),
                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
            return;
        }
        system.enable(system.item(dialog, kUploadTitleLabel), false);
        system.enable(system.item(dialog, kUploadTitle), false);
        system.set_item_text(dialog, kUploadRules, ApplicationText(175));
        // Drawn now: the request holds this thread until the server answers.
        system.present();
        std::string comment =
            WideToMultiByteString(system.item_text(dialog, kUploadTitle), platform::CP_ACP);
        // The limit counts bytes after the conversion, so a character that takes two bytes in the
        // code page counts twice.
        if (comment.size() > kCommentLimit)
            comment.resize(kCommentLimit);
        // The field names and the "1" or "0" of the spoiler flag are part of the request, so they
        // must stay as the upload page reads them.
        HttpFormData form;
        form.AddField("comment", std::move(comment));
        form.AddField("secret", spoiler ? "1" : "0");
        form.AddFile("ss", WideToMultiByteString(state_->path, platform::CP_ACP));
        char* answer = state_->answer.data();
        const bool sent = StartUploadRequest(form, answer, {});
        system.end_dialog(dialog, -1);
        if (!sent) {
            Box(dialog, ApplicationText(167), GetErrorCaption(), MB_OK);
            return;
        }
        // The buffer belongs to state_, not to the dialog's controls, so it can still be read
        // after end_dialog.
        const UploadAnswer parsed = ParseUploadAnswer(answer);
        const std::u16string text =
            MultiByteToWideString(parsed.message.c_str(), -1, kServerCodePage);
        // The reply's code chooses the box: exactly 100 shows the server's text as information,
        // 101 shows it as an error, and 99 drops it for application text 167. A reply without a
        // code gets the fixed text.
        if (!parsed.has_code)
            Box(dialog, u"Error", GetErrorCaption(), MB_OK);
        else if (parsed.code == 100)
            Box(dialog, text, GetInformationCaption(), MB_OK);
        else if (parsed.code > 100)
            Box(dialog, text, GetErrorCaption(), MB_OK);
        else
            Box(dialog, ApplicationText(167), GetErrorCaption(), MB_OK);
    }

    DialogShell& shell_;
    const OnlineDialogsConfig& config_;
    // Shared: the dialog system copies the procedure.
    std::shared_ptr<State> state_;
};

}  // namespace

platform::dialog::dialog_template UploadScreenshotTemplate() {
    platform::dialog::dialog_template t;
    t.number = 142;
    t.caption = u"Upload Screenshot";
    t.units = units(0, 0, 300, 170);
    t.style = style::visible | style::caption | style::centre;
    constexpr std::uint32_t kStop = style::visible | style::tab_stop;
    // Positions are in dialog units. Upload spans 186 to 238 and Cancel 241 to 293, which leaves
    // the same margin of 7 at the right of the 300 units as the rules label has. Only the two
    // labels are left out of the tab order.
    t.controls = {
        control_template{kUploadRules, control_kind::label, units(7, 7, 286, 92), style::visible,
                         u""},
        control_template{kUploadTitleLabel, control_kind::label, units(7, 108, 40, 10),
                         style::visible, u"Title"},
        control_template{kUploadTitle, control_kind::edit, units(50, 106, 243, 14), kStop, u""},
        control_template{kUploadSpoiler, control_kind::check_box, units(7, 126, 286, 12), kStop,
                         u"Treat as a Spoiler (Not Displayed in Thumbnails)"},
        control_template{kUploadButton, control_kind::button, units(186, 148, 52, 15),
                         kStop | style::default_button, u"Upload"},
        control_template{IDCANCEL, control_kind::button, units(241, 148, 52, 15), kStop, u"Cancel"},
    };
    return t;
}

platform::dialog::procedure_fn MakeUploadScreenshotProcedure(DialogShell& shell,
                                                             const OnlineDialogsConfig& config) {
    return UploadProcedure(shell, config);
}

// Passing the address of `path` works because the modal run ends before this function returns.
// EnableDialogBox(false) must follow the run to close the bracket opened before it.
std::intptr_t RunUploadScreenshot(DialogShell& shell, const OnlineDialogsConfig& config,
                                  void* owner, const std::u16string& path) {
    EnableDialogBox(true);
    const std::intptr_t result =
        shell.RunModal(142, owner, MakeUploadScreenshotProcedure(shell, config),
                       reinterpret_cast<std::intptr_t>(&path));
    EnableDialogBox(false);
    return result;
}

}  // namespace shell
