// The language choice: dialog 235 over the languages of the language files,
// what it stores and returns, the relaunch, and start-up's language step
// with the real dialog.

#include "shell/language_dialog.h"
#include "app/startup.h"
#include "base/store/registry.h"
#include "base/text/product_info.h"
#include "dialog_shell_fixture.h"
#include "support/lang_tree.h"

namespace language_dialog_test {

using namespace shell_dialog_testing;

class LanguageDialog : public ShellDialogTest {
protected:
    // The base class sets up the shell first and the language tree is laid over it; TearDown
    // undoes this in reverse order. The registry names 1033, so English is the current language
    // and "another language" means Japanese, 1041.
    void SetUp() override {
        ShellDialogTest::SetUp();
        tree_ = std::make_unique<lang_testing::LangTree>();
        tree_->WriteSettings("en-US", {{"1033", lang_testing::Entry("English", "en-US", 1033)}});
        tree_->WriteSettings("ja-JP", {{"1041", lang_testing::Entry("Japanese", "ja-JP", 1041)}});
        tree_->AddLanguageFolder("en-US");
        tree_->AddLanguageFolder("ja-JP");
        tree_->SetRegistryLanguage(1033);
    }
    void TearDown() override {
        tree_.reset();
        ShellDialogTest::TearDown();
    }

    // -1 stands for a value that is missing or cannot be read, so it cannot be mistaken for a
    // stored language. The 4 is the size of the value in bytes.
    static std::int32_t StoredLanguage() {
        std::int32_t value = -1;
        return RegReadValue(u"main", u"Language", &value, 4) ? value : -1;
    }

    struct Seen {
        std::u16string title;
        std::u16string ok;
        std::u16string cancel;
        std::vector<std::u16string> rows;
        // Stays -1 unless the dialog came up and had a selected row.
        int selected = -1;
    };

    // Runs the dialog; `act` acts on it once it is up.
    std::intptr_t Run(bool first_run, std::function<void(dlg::handle)> act, Seen* seen = nullptr) {
        // The dialog is modal: the call that shows it returns only when it is closed. The steps
        // must therefore be prepared and handed to Drive first, and they run from inside that
        // call. The texts are read before act, which usually closes the dialog.
        dialog_testing::Script script;
        script.When(
            "the dialog", [&] { return shell_->system() && System().find_dialog(235); },
            [&] {
                const dlg::handle d = System().find_dialog(235);
                if (seen) {
                    seen->title = System().text(d);
                    seen->ok = System().item_text(d, IDOK);
                    seen->cancel = System().item_text(d, IDCANCEL);
                    const dlg::handle list = System().item(d, shell::kLanguageList);
                    for (int i = 0; i < System().list_row_count(list); ++i)
                        seen->rows.push_back(System().list_text(list, i, 0));
                    seen->selected = System().list_selection(list);
                }
                act(d);
            });
        Drive(script);
        const std::intptr_t result =
            shell::ShowLanguageDialog(*shell_, Shell.MainWindow, first_run);
        // An unfinished script means that the dialog never came up or the step did not run, in
        // which case the result says nothing.
        EXPECT_TRUE(script.finished()) << script.failure;
        return result;
    }

    void ChooseRow(dlg::handle d, int row) {
        System().list_select(System().item(d, shell::kLanguageList), row);
        Click(System().item(d, IDOK));
    }

    // Counts over the whole log of the test, so a second run in the same test adds to the first;
    // this is why the zero-language test expects 1 and then 2.
    int Beeps() const {
        int count = 0;
        for (const std::u16string& l : LogLines())
            count += l.find(u"beep") != std::u16string::npos;
        return count;
    }

    std::unique_ptr<lang_testing::LangTree> tree_;
};

TEST_F(LanguageDialog, TheSameLanguageOutsideTheFirstRunIsACancel) {
    Seen seen;
    // OK is clicked on the preselected row. Language 1033 is stored already, so there is nothing
    // to change and no reason to relaunch, and the result is the same 2 that Cancel gives.
    EXPECT_EQ(Run(
                  false, [&](dlg::handle d) { Click(System().item(d, IDOK)); }, &seen),
              2);
    EXPECT_EQ(seen.rows, (std::vector<std::u16string>{u"English", u"Japanese"}));
    EXPECT_EQ(seen.selected, 0) << "the current language";
    EXPECT_EQ(seen.ok, u"OK");
    EXPECT_EQ(seen.cancel, u"Cancel");
    EXPECT_EQ(StoredLanguage(), 1033);
}

TEST_F(LanguageDialog, OnTheFirstRunTheSameLanguageIsStored) {
    // Removes the stored value so that the check below proves a write. On a first run, picking the
    // language already in use still counts as a choice and returns 1.
    RegDeleteSetting(u"main", u"Language");
    Seen seen;
    EXPECT_EQ(Run(
                  true, [&](dlg::handle d) { ChooseRow(d, 0); }, &seen),
              1);
    EXPECT_EQ(StoredLanguage(), 1033);
    EXPECT_EQ(seen.title, GetProductInfo());
    // The first run shows "Next" and "Exit" where the later dialog has "OK" and "Cancel", because
    // leaving it ends the program's start.
    EXPECT_EQ(seen.ok, u"Next");
    EXPECT_EQ(seen.cancel, u"Exit");
}

TEST_F(LanguageDialog, AnotherLanguageIsStored) {
    EXPECT_EQ(Run(false, [&](dlg::handle d) { ChooseRow(d, 1); }), 1);
    EXPECT_EQ(StoredLanguage(), 1041);
}

TEST_F(LanguageDialog, CancelAndTheCloseBoxReturnTwo) {
    EXPECT_EQ(Run(false, [&](dlg::handle d) { Click(System().item(d, IDCANCEL)); }), 2);
    EXPECT_EQ(Run(true, [&](dlg::handle) { Key("Escape"); }), 2);
    EXPECT_EQ(StoredLanguage(), 1033);
}

TEST_F(LanguageDialog, LanguageZeroOrNoSelectionBeepsAndFails) {
    EXPECT_EQ(Run(true,
                  [&](dlg::handle d) {
                      // The row stays visible but its data, the language number, becomes 0. OK
                      // must refuse it with a beep and -2 and leave the stored 1033 alone; the run
                      // after this does the same with no row selected.
                      System().list_set_row_data(System().item(d, shell::kLanguageList), 1, 0);
                      ChooseRow(d, 1);
                  }),
              -2);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(Run(true,
                  [&](dlg::handle d) {
                      System().list_select(System().item(d, shell::kLanguageList), -1);
                      Click(System().item(d, IDOK));
                  }),
              -2);
    EXPECT_EQ(Beeps(), 2);
    EXPECT_EQ(StoredLanguage(), 1033);
}

TEST(LanguageStore, StoreLanguageRules) {
    shell_testing::UserFolders folders;
    // Only the low 16 bits are a language: 0x10000 has none of them set and is refused with 0,
    // even on a first run.
    EXPECT_EQ(shell::StoreLanguage(0x10000, true), 0) << "a zero low word";
    // The four calls build on each other. Nothing is stored yet, so 1041 is written (1); the same
    // again changes nothing (2); the first-run flag forces the write (1); 1033 differs from the
    // stored 1041 and is written (1).
    EXPECT_EQ(shell::StoreLanguage(1041, false), 1);
    EXPECT_EQ(shell::StoreLanguage(1041, false), 2);
    EXPECT_EQ(shell::StoreLanguage(1041, true), 1);
    EXPECT_EQ(shell::StoreLanguage(1033, false), 1);
    std::int32_t value = 0;
    ASSERT_TRUE(RegReadValue(u"main", u"Language", &value, 4));
    EXPECT_EQ(value, 1033);
}

TEST_F(LanguageDialog, RelaunchGoesThroughTheLauncherAndAFailureIsLogged) {
    std::string program;
    std::string folder;
    // The launcher is passed in as a function, so no process is started. It receives the program,
    // the working folder and a place for an error text, and that text ends up in the log behind
    // "RelaunchProgram: ".
    EXPECT_TRUE(
        shell::RelaunchProgram([&](const std::string& p, const std::string& f, std::string*) {
            program = p;
            folder = f;
            return true;
        }));
    EXPECT_FALSE(program.empty());
    EXPECT_EQ(folder, std::filesystem::current_path().string());
    EXPECT_FALSE(shell::RelaunchProgram([](const std::string&, const std::string&, std::string* e) {
        *e = "execv: test refusal";
        return false;
    }));
    EXPECT_EQ(LogLines().back(), u"RelaunchProgram: execv: test refusal");
}

class LanguageStartup : public LanguageDialog {
protected:
    void SetUp() override {
        LanguageDialog::SetUp();
        // With 0 in the registry no language is settled, which makes SettleLanguage call the
        // choose_language hook. The hook shows the real dialog as a first run without an owner
        // window, while the relaunch hook only counts and gives the answer the test has set.
        tree_->SetRegistryLanguage(0);
        ShellHooks().dialogs.choose_language.Set(
            [this] { return static_cast<int>(shell::ShowLanguageDialog(*shell_, nullptr, true)); });
        ShellHooks().dialogs.relaunch.Set([this] {
            return shell::RelaunchProgram(
                [this](const std::string&, const std::string&, std::string*) {
                    ++launches_;
                    return launch_answer_;
                });
        });
    }
    int launches_ = 0;
    bool launch_answer_ = true;
};

TEST_F(LanguageStartup, AChosenLanguageRelaunchesAndEndsStartUp) {
    dialog_testing::Script script;
    script.When(
        "the dialog", [&] { return shell_->system() && System().find_dialog(235); },
        [&] { ChooseRow(System().find_dialog(235), 1); });
    Drive(script);
    // False tells the caller to end start-up, because the relaunched program takes over with the
    // new language.
    EXPECT_FALSE(SettleLanguage());
    EXPECT_TRUE(script.finished()) << script.failure;
    EXPECT_EQ(launches_, 1);
    EXPECT_EQ(StoredLanguage(), 1041);
}

TEST_F(LanguageStartup, AFailedRelaunchWarnsLogsAndGoesOn) {
    launch_answer_ = false;
    // The failed relaunch shows a warning box; its answer must be ready beforehand or the box
    // would have nobody to close it. The empty list at the end of the test keeps the answer from
    // leaking into later tests.
    platform::window::script_message_box_answers({IDOK});
    dialog_testing::Script script;
    script.When(
        "the dialog", [&] { return shell_->system() && System().find_dialog(235); },
        [&] { ChooseRow(System().find_dialog(235), 0); });
    Drive(script);
    // True: without a second program running, this one has to carry on.
    EXPECT_TRUE(SettleLanguage());
    EXPECT_TRUE(script.finished()) << script.failure;
    EXPECT_EQ(launches_, 1);
    EXPECT_EQ(LogLines().back(), u"SettleLanguage: the program could not be started again");
    platform::window::script_message_box_answers({});
}

TEST_F(LanguageStartup, ExitEndsStartUpWithoutARelaunch) {
    dialog_testing::Script script;
    script.When(
        "the dialog", [&] { return shell_->system() && System().find_dialog(235); },
        [&] { Click(System().item(System().find_dialog(235), IDCANCEL)); });
    Drive(script);
    // The same false as after a relaunch, but the launch count of 0 shows that nothing takes over.
    EXPECT_FALSE(SettleLanguage());
    EXPECT_TRUE(script.finished()) << script.failure;
    EXPECT_EQ(launches_, 0);
}

}  // namespace language_dialog_test
