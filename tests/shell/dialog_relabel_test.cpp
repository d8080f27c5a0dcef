// The settings sheet relabelled by the language file's "dialog" entry
// "131": its caption, its controls' texts by id and its font height; and
// the built-in texts when the entry is missing.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/settings.h"
#include "platform/dialog/dialog_backend.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_templates.h"
#include "shell/options_sheet.h"
#include "support/dialog_script.h"
#include "support/resource_tree.h"

namespace dialog_relabel_test {

namespace dlg = platform::dialog;

// Copied out while the sheet is open; `em` is the font height in pixels.
struct Seen {
    std::u16string caption;
    std::u16string close;
    int em = 0;
};

// Opens the sheet headless, reads it and closes it.
Seen OpenAndRead() {
    // Needs the test's resource tree in place beforehand, as the texts are read when the sheet
    // opens. The settings and the back end are declared before the shell because it holds pointers
    // to them, so they are destroyed after it.
    ShellSettings settings = DefaultShellSettings();
    dlg::headless_backend backend;
    shell::DialogShellConfig config;
    config.settings = &settings;
    config.backend = &backend;
    shell::DialogShell shell(config);
    Seen seen;
    dialog_testing::Script script;
    script.When(
        "the sheet", [&] { return shell.system() && shell.system()->find_dialog(131); },
        [&] {
            dlg::dialog_system& s = *shell.system();
            const dlg::handle sheet = s.find_dialog(131);
            seen.caption = s.text(sheet);
            seen.close = s.item_text(sheet, shell::kSheetClose);
            seen.em = s.font(sheet)->request().em_pixels;
            // Sent as a command, since this shell has no main window to give it mouse or key
            // input.
            s.send_message(sheet, WM_COMMAND, shell::kSheetClose, 0);
        });
    // If the script gives up, the open dialogs end with -2. The call below then returns and fails
    // its check instead of waiting for good.
    shell.SetDriver(script.Driver([&] {
        for (dlg::handle h : shell.system()->modal_stack())
            shell.system()->end_dialog(h, -2);
    }));
    EXPECT_EQ(shell::OpenOptionsSheet(shell, nullptr, 41012), 0);
    EXPECT_TRUE(script.finished()) << script.failure;
    return seen;
}

TEST(DialogRelabel, TheLanguageEntryGivesCaptionControlTextsAndFont) {
    lang_testing::ResourceTree tree;
    // The table lists a control's id and then its text. Id 1432 is the Close button, which is why
    // "Fermer" is read back from kSheetClose.
    tree.WriteEnglish({{"dialog",
                        {{"131",
                          {{"caption", "Réglages"},
                           {"height", 12},
                           {"table", nlohmann::json::array({1432, "Fermer"})}}}}}});
    const Seen seen = OpenAndRead();
    EXPECT_EQ(seen.caption, u"Réglages");
    EXPECT_EQ(seen.close, u"Fermer");
    // 12 points at 96 dots per inch are 12 * 96 / 72 = 16 pixels.
    EXPECT_EQ(seen.em, 16) << "12 points: a height of -16";
}

TEST(DialogRelabel, WithoutAnEntryTheBuiltInTextsStay) {
    lang_testing::ResourceTree tree;
    // The language file exists but holds no "dialog" entry, so the sheet has nothing to replace
    // its own texts with.
    tree.WriteEnglish(nlohmann::json::object());
    const Seen seen = OpenAndRead();
    EXPECT_EQ(seen.caption, u"Settings");
    EXPECT_EQ(seen.close, u"Close");
    // By the same sum, 9 * 96 / 72 = 12 pixels.
    EXPECT_EQ(seen.em, 12) << "9 points";
}

}  // namespace dialog_relabel_test
