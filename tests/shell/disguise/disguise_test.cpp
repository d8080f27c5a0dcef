// The disguises on the headless dialogs over the recording device: the
// toggle by type and display mode, what a disguise silences and swaps and
// gives back, its questions, the tray disguise over a kit tray, and the
// notepad with its memo. Input goes through the window system's queue.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/dialog_box.h"
#include "app/main_window.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "app/window_menu.h"
#include "base/ports.h"
#include "platform/win32_input.h"
#include "shell/dialog_shell_fixture.h"
#include "shell/disguise.h"
#include "shell/disguise_port.h"
#include "shell/tray_port.h"
#include "support/temp_dir.h"

namespace disguise_test {

namespace {

namespace dlg = platform::dialog;
using shell::DisguiseHost;

// A tray that adds its icon and answers its menu with `choice`.
class KitTray final : public TrayPort {
public:
    // Records what the host asked for and reports success. The parameters hide the members of the
    // same name, hence `this->`.
    bool AddIcon(void*, std::uint32_t id, std::uint32_t message, std::int32_t icon,
                 const std::u16string& tip) override {
        added = true;
        this->id = id;
        callback = message;
        this->icon = icon;
        this->tip = tip;
        return true;
    }
    void RemoveIcon(void*, std::uint32_t) override {
        added = false;
        ++removals;
    }
    // Returns at once instead of waiting for a user. The ids pile up over all calls, so two menus
    // of two commands leave four entries in `items`.
    std::uint32_t TrackMenu(void*, WindowMenu& menu) override {
        ++menus;
        for (std::size_t i = 0; i < menu.size(); ++i)
            items.push_back(menu.At(i)->id);
        return choice;
    }
    bool added = false;
    std::uint32_t id = 0;
    std::uint32_t callback = 0;
    std::int32_t icon = 0;
    std::u16string tip;
    // 0 stands for a menu dismissed without a choice.
    std::uint32_t choice = 0;
    int menus = 0;
    int removals = 0;
    std::vector<std::uint32_t> items;
};

// A file that cannot be opened gives an empty vector, so a memo that was never written shows up as
// a failed comparison and not as an exception.
std::vector<std::uint8_t> Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> Utf16WithMark(const std::u16string& text) {
    std::vector<std::uint8_t> bytes{0xFF, 0xFE};
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

// Stands in for the game around the host: the callbacks read and write the members below, so a
// test sets a situation by assigning a member and sees the host's effects in the others.
class DisguiseTest : public shell_dialog_testing::ShellDialogTest {
protected:
    // The base goes first because MakeHost takes its `shell_`.
    void SetUp() override {
        ShellDialogTest::SetUp();
        memo_ = memo_dir_.path() / "memo.txt";
        MakeHost();
    }
    // The installation refers to the port and the port to the host, so they go in that order, and
    // all of them before the base's dialogs.
    void TearDown() override {
        installed_.reset();
        port_.reset();
        host_.reset();
        ShellDialogTest::TearDown();
    }

    // Can be called again in mid-test: the old host is taken down first, and anything it kept,
    // such as pending memo text, goes with it.
    void MakeHost() {
        installed_.reset();
        port_.reset();
        host_.reset();
        shell::DisguiseEnv env;
        // Read once, here. A test that changes `use_dialogs_` has to call MakeHost again, unlike
        // the values that the lambdas look up at each call.
        env.dialogs = use_dialogs_ ? shell_.get() : nullptr;
        env.main_window = [] { return Shell.MainWindow; };
        env.windowed = [this] { return windowed_; };
        // Keeps the names asked for, so a test can tell which display mode's setting was
        // consulted.
        env.setting = [this](const char* name) {
            read_.push_back(name);
            return std::string(name) == "WindowDisguiseType" ? window_type_ : full_screen_type_;
        };
        env.attenuation_cap = [this] { return cap_; };
        env.set_attenuation_cap = [this](std::int32_t v) { cap_ = v; };
        env.music_ceiling = [this] { return ceiling_; };
        env.set_music_ceiling = [this](std::int32_t v) { ceiling_ = v; };
        env.music_volume = [] { return 3500; };
        env.music_set_volume = [this](std::int32_t level) {
            // The ceiling is noted as it is at the moment of the call, which makes the order of
            // the host's steps visible in the log.
            music_.push_back("volume " + std::to_string(level) + " ceiling " +
                             std::to_string(ceiling_));
        };
        env.music_pause = [this](std::int32_t flag) {
            music_.push_back("pause " + std::to_string(flag));
        };
        env.enable_dialog_box = [](bool on) {
            return static_cast<std::int32_t>(EnableDialogBox(on));
        };
        env.product_title = [] { return std::u16string(u"Orbelle Trial"); };
        env.window_title = [this](void*) { return title_; };
        env.set_window_title = [this](void*, const std::u16string& t) { title_ = t; };
        // Hands back the icon it replaces; that is what the host needs to restore it later, as in
        // 555 to 102 and back to 555.
        env.swap_main_icon = [this](std::int32_t icon) { return std::exchange(icon_, icon); };
        env.system_yes_no = [this](void*, const std::u16string& text,
                                   const std::u16string& caption) {
            boxes_.push_back(text + u"|" + caption);
            return box_answer_;
        };
        env.idle = [this] {
            if (driver_)
                driver_();
        };
        env.system_menu_move = [this](bool grey) { move_greyed_.push_back(grey); };
        env.activate_main_window = [this] { ++activations_; };
        env.memo_path = [this] { return memo_.u16string(); };
        host_ = std::make_unique<DisguiseHost>(std::move(env));
        port_ = std::make_unique<shell::DisguiseWindowPort>(*host_);
        installed_ = std::make_unique<PortInstallation<DisguisePort>>(*port_);
        // The hook of an earlier MakeHost is dropped before the new one is set. `host_` is tested
        // because it is null while one host is being replaced by the next.
        ShellHooks().frame.disguise_up.Clear();
        ShellHooks().frame.disguise_up.Set([this] { return host_ && host_->current() != nullptr; });
    }

    // Every loop of the test (the questions' and the notepad's) follows
    // `script`; giving up ends them all.
    void Follow(dialog_testing::Script& script) {
        driver_ = script.Driver([this] {
            // The questions end first, with No, and then the notepad, so that no loop is left
            // waiting when the script gives up.
            if (dlg::dialog_system* s = shell_->system()) {
                for (dlg::handle h : s->modal_stack())
                    s->end_dialog(h, IDNO);
                if (dlg::handle notepad = s->find_dialog(139))
                    s->destroy_window(notepad);
            }
        });
        // The questions' loops take the driver from here, while the notepad's reaches it through
        // `env.idle`.
        shell_->SetDriver(driver_);
    }

    // Null also when there is no dialog system yet, so scripts can poll it from the start. Answer
    // and QuestionText need the question to be up.
    dlg::handle Question() { return shell_->system() ? System().find_dialog(138) : nullptr; }
    dlg::handle Notepad() { return shell_->system() ? System().find_dialog(139) : nullptr; }
    void Answer(int id) { Click(System().item(Question(), id)); }
    std::u16string QuestionText() { return System().item_text(Question(), 1298); }

    // The notepad up with the memo shown, then `then`.
    void WhenNotepadShows(dialog_testing::Script& script, std::function<void()> then) {
        script.When(
            "notepad", [this] { return Notepad() != nullptr; }, std::move(then));
    }

    bool windowed_ = true;
    std::int32_t window_type_ = 1;
    std::int32_t full_screen_type_ = 1;
    std::vector<std::string> read_;
    // The starting values differ from those a disguise sets (-10000 for the cap, 0 for the
    // ceiling, 102 or 101 for the icon), so both the change and the return can be seen.
    std::int32_t cap_ = -300;
    std::int32_t ceiling_ = 8000;
    std::vector<std::string> music_;
    std::u16string title_ = u"Orbelle";
    std::int32_t icon_ = 555;
    std::vector<std::u16string> boxes_;
    int box_answer_ = IDNO;
    std::vector<bool> move_greyed_;
    int activations_ = 0;
    bool use_dialogs_ = true;
    std::function<void()> driver_;
    testing_support::temp_dir memo_dir_;
    std::filesystem::path memo_;
    std::unique_ptr<DisguiseHost> host_;
    std::unique_ptr<shell::DisguiseWindowPort> port_;
    std::unique_ptr<PortInstallation<DisguisePort>> installed_;
};

// The notepad falls under "other"; the tests using this function expect only the first three
// names.
const char* KindOf(const shell::TDISGUISE* d) {
    if (!d)
        return "none";
    if (dynamic_cast<const shell::TDISGUISE_BLACK*>(d))
        return "black";
    if (dynamic_cast<const shell::TDISGUISE_HIDE*>(d))
        return "hide";
    return "other";
}

}  // namespace

// --- The toggle --------------------------------------------------------------

TEST_F(DisguiseTest, TheTypeOfTheDisplayModeChoosesTheDisguise) {
    struct Case {
        bool windowed;
        std::int32_t type;
        bool available;
        const char* kind;
        const char* setting;
    };
    // Without a tray in the window system, type 3 is black too.
    const Case cases[] = {
        {true, 0, false, "none", "WindowDisguiseType"},
        {true, 1, true, "black", "WindowDisguiseType"},
        {true, 3, true, "black", "WindowDisguiseType"},
        {true, 5, true, "black", "WindowDisguiseType"},
        {true, -1, true, "black", "WindowDisguiseType"},
        {false, 0, false, "none", "FullScreenDisguiseType"},
        {false, 1, true, "black", "FullScreenDisguiseType"},
        {false, 3, true, "black", "FullScreenDisguiseType"},
    };
    // Types 5 and -1 show that an unknown value other than 0 counts as black. The other mode gets
    // the opposite kind of setting, so reading the wrong one would turn the expected answer round.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(c.type));
        windowed_ = c.windowed;
        (c.windowed ? window_type_ : full_screen_type_) = c.type;
        // The other mode's setting does not count.
        (c.windowed ? full_screen_type_ : window_type_) = c.type == 0 ? 1 : 0;
        // Drops the names read for the previous case; otherwise the check of the last name could
        // pass on an old entry.
        read_.clear();
        EXPECT_EQ(port_->Available(), c.available);
        EXPECT_EQ(host_->ToggleDisguise(), c.available);
        EXPECT_STREQ(KindOf(host_->current()), c.kind);
        ASSERT_FALSE(read_.empty());
        EXPECT_EQ(read_.back(), c.setting);
        EXPECT_EQ(port_->Available(), c.available) << "an active disguise is available";
        // Ended here because the next case needs an empty host: toggling an active disguise would
        // ask a question instead.
        if (host_->current()) {
            EXPECT_TRUE(host_->End());
        }
        EXPECT_EQ(host_->current(), nullptr);
        // The disguise under construction is forgotten too, not only the current one.
        EXPECT_EQ(host_->being_set_up(), nullptr);
    }
}

TEST_F(DisguiseTest, TheMenuCommandIsGreyWhenTheTypeIsNone) {
    window_type_ = 0;
    EXPECT_FALSE(port_->Available());
    // F1 through the main window's accelerators does nothing.
    platform::window::send_message(Shell.MainWindow, WM_COMMAND, kCmdDisguise, 0);
    EXPECT_EQ(host_->current(), nullptr);
    // The same host now obeys the command, so the type is looked up for each command and not kept
    // from the first.
    window_type_ = 1;
    platform::window::send_message(Shell.MainWindow, WM_COMMAND, kCmdDisguise, 0);
    EXPECT_STREQ(KindOf(host_->current()), "black");
}

// --- While a disguise is up ---------------------------------------------------

TEST_F(DisguiseTest, ADisguiseSilencesAndSwapsAndGivesAllBack) {
    ASSERT_TRUE(host_->ToggleDisguise());
    // The cap and the ceiling are lowered apart from the volume, whose level of 3500 is never
    // changed.
    EXPECT_EQ(cap_, -10000);
    EXPECT_EQ(ceiling_, 0);
    // The ceiling is already 0 when the unchanged level is set again, and the pause comes after
    // that.
    EXPECT_EQ(music_, (std::vector<std::string>{"volume 3500 ceiling 0", "pause 1"}));
    EXPECT_EQ(title_, u"") << "the black disguise's text is empty";
    EXPECT_EQ(icon_, 102);
    EXPECT_TRUE(host_->AfterDraw());
    EXPECT_EQ(host_->last_clear(), 0xFF000000u);
    // Time stands still, and closing the last dialog keeps it so.
    EXPECT_TRUE(DisguiseIsUp());
    // With the flag raised, one dialog opens and closes. The flag has to survive that, since the
    // disguise is still up.
    Shell.TimeStopFlag = 1;
    EnableDialogBox(true);
    EnableDialogBox(false);
    EXPECT_EQ(Shell.TimeStopFlag, 1);

    // Leaves only the calls made by End in the log.
    music_.clear();
    EXPECT_TRUE(host_->End());
    // The same order on the way back: first the old ceiling, then the level under it, then the end
    // of the pause.
    EXPECT_EQ(music_, (std::vector<std::string>{"volume 3500 ceiling 8000", "pause 0"}));
    EXPECT_EQ(cap_, -300);
    EXPECT_EQ(ceiling_, 8000);
    EXPECT_EQ(title_, u"Orbelle");
    EXPECT_EQ(icon_, 555);
    EXPECT_FALSE(DisguiseIsUp());
}

TEST_F(DisguiseTest, ALongTitleIsKeptToItsFirst4096Characters) {
    // Of 5000 characters the host keeps 4096 and gives those back, so the last 904 are lost.
    title_ = std::u16string(5000, u'x');
    ASSERT_TRUE(host_->ToggleDisguise());
    host_->End();
    EXPECT_EQ(title_.size(), 4096u);
}

// --- Questions ------------------------------------------------------------------

TEST_F(DisguiseTest, TheBlackDisguiseAsksToReturnWithAnEmptyCaption) {
    // Raising the black disguise asks nothing, so the script is needed only from the second toggle
    // on.
    ASSERT_TRUE(host_->ToggleDisguise());
    dialog_testing::Script script;
    std::u16string caption;
    std::u16string text;
    bool no_focused = false;
    std::int32_t icon_during = 0;
    script
        .When(
            "question", [this] { return Question() != nullptr; },
            [&] {
                // Caption, text, focus and icon are copied while the question is up, since they
                // can't be asked of it after the answer. Focus has to start on No, the answer that
                // keeps the disguise.
                caption = System().text(Question());
                text = QuestionText();
                no_focused = System().focus() == System().item(Question(), IDNO);
                icon_during = host_->dialog_class_icon();
                Answer(IDNO);
            })
        .When(
            "question again", [this] { return Question() != nullptr; }, [&] { Answer(IDYES); });
    Follow(script);
    // Each toggle opens one question and uses up one step of the script: the first is answered No,
    // the second Yes.
    EXPECT_FALSE(host_->ToggleDisguise()) << "No stays";
    EXPECT_EQ(caption, u"");
    EXPECT_EQ(text, u"Would you like to return it?");
    EXPECT_TRUE(no_focused);
    EXPECT_EQ(icon_during, 102);
    EXPECT_NE(host_->current(), nullptr);
    EXPECT_TRUE(host_->ToggleDisguise()) << "Yes ends";
    EXPECT_EQ(host_->current(), nullptr);
    EXPECT_EQ(script.failure, "");
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(DisguiseTest, ClosingTheWindowAsksTheExitQuestion) {
    ASSERT_TRUE(host_->ToggleDisguise());
    dialog_testing::Script script;
    std::u16string text;
    script.When(
        "question", [this] { return Question() != nullptr; },
        [&] {
            text = QuestionText();
            Answer(IDNO);
        });
    Follow(script);
    // The send returns only after the question inside it has been answered, so `text` is filled by
    // the next line.
    platform::window::send_message(Shell.MainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(text, u"Are you sure you want to exit?");
    EXPECT_TRUE(platform::window::is_window(Shell.MainWindow)) << "No keeps the window";
    EXPECT_EQ(script.failure, "");
}

TEST_F(DisguiseTest, WithoutTheQuestionDialogTheSystemBoxAsks) {
    use_dialogs_ = false;
    // Builds the host without dialogs, which makes it turn to `system_yes_no`.
    MakeHost();
    ASSERT_TRUE(host_->ToggleDisguise());
    box_answer_ = IDNO;
    EXPECT_FALSE(host_->ToggleDisguise());
    box_answer_ = IDYES;
    EXPECT_TRUE(host_->ToggleDisguise());
    // The bar at the end of each entry is followed by the caption, which is empty for the black
    // disguise.
    EXPECT_EQ(boxes_, (std::vector<std::u16string>{u"Would you like to return it?|",
                                                   u"Would you like to return it?|"}));
}

// --- The tray disguise -----------------------------------------------------------

class TrayDisguiseTest : public DisguiseTest {
protected:
    // Setting the types after the host exists is enough, because it looks them up on each toggle.
    // The window is shown so that hiding it makes a difference.
    void SetUp() override {
        DisguiseTest::SetUp();
        window_type_ = 3;
        full_screen_type_ = 3;
        tray_installed_ = std::make_unique<PortInstallation<TrayPort>>(tray_);
        platform::window::show_window(Shell.MainWindow, SW_SHOW);
    }
    void TearDown() override {
        tray_installed_.reset();
        DisguiseTest::TearDown();
    }
    // The mouse message travels as the last parameter, and the 1 before it is the icon's id.
    void TrayClick(std::intptr_t mouse) {
        platform::window::send_message(Shell.MainWindow, shell::kMsgTrayCallback, 1, mouse);
    }
    KitTray tray_;
    std::unique_ptr<PortInstallation<TrayPort>> tray_installed_;
};

TEST_F(TrayDisguiseTest, TheWindowHidesBehindAnIcon) {
    ASSERT_TRUE(host_->ToggleDisguise());
    EXPECT_STREQ(KindOf(host_->current()), "hide");
    EXPECT_TRUE(tray_.added);
    EXPECT_EQ(tray_.id, 1u);
    EXPECT_EQ(tray_.callback, 1035u);
    EXPECT_EQ(tray_.icon, 102);
    EXPECT_EQ(tray_.tip, u"Orbelle Trial");
    EXPECT_FALSE(platform::window::is_visible(Shell.MainWindow));
    // While the window is hidden, a request to show it minimized is turned into one to hide it.
    EXPECT_EQ(port_->Filter(SW_SHOWMINIMIZED), SW_HIDE) << "the hidden window stays hidden";
    EXPECT_EQ(title_, u"Orbelle") << "no text: the title stays";
    // Other mouse messages and other messages pass.
    TrayClick(WM_LBUTTONDOWN);
    EXPECT_NE(host_->current(), nullptr);
}

TEST_F(TrayDisguiseTest, ALeftClickEndsWithoutAQuestionInFullScreen) {
    windowed_ = false;
    ASSERT_TRUE(host_->ToggleDisguise());
    // Only the release of the button acts; the test above shows that the press alone changes
    // nothing.
    TrayClick(WM_LBUTTONUP);
    EXPECT_EQ(host_->current(), nullptr);
    EXPECT_TRUE(platform::window::is_visible(Shell.MainWindow));
    EXPECT_EQ(tray_.removals, 1);
    EXPECT_FALSE(tray_.added);
}

TEST_F(TrayDisguiseTest, ALeftClickAsksWhenWindowed) {
    ASSERT_TRUE(host_->ToggleDisguise());
    dialog_testing::Script script;
    std::u16string text;
    script.When(
        "question", [this] { return Question() != nullptr; },
        [&] {
            text = QuestionText();
            Answer(IDYES);
        });
    Follow(script);
    // The same click as in full screen, but windowed it opens the question and returns once that
    // is answered.
    TrayClick(WM_LBUTTONUP);
    EXPECT_EQ(text, u"Would you like to return it?");
    EXPECT_EQ(host_->current(), nullptr);
    EXPECT_TRUE(platform::window::is_visible(Shell.MainWindow));
    EXPECT_EQ(script.failure, "");
}

TEST_F(TrayDisguiseTest, ExitWhileHiddenAsksAndEndsWithoutShowingTheWindow) {
    ASSERT_TRUE(host_->ToggleDisguise());
    // Every menu from here on reports Exit, so each right click leads straight to the question.
    tray_.choice = shell::kCmdTrayExit;
    dialog_testing::Script script;
    std::u16string text;
    script
        .When(
            "question", [this] { return Question() != nullptr; },
            [&] {
                text = QuestionText();
                Answer(IDNO);
            })
        .When(
            "question again", [this] { return Question() != nullptr; }, [&] { Answer(IDYES); });
    Follow(script);
    TrayClick(WM_RBUTTONUP);
    EXPECT_EQ(text, u"Are you sure you want to exit?");
    // Drain counts the waiting messages of this kind; none may be there after No.
    EXPECT_EQ(Drain(kMsgCloseNow), 0) << "No: nothing happens";
    EXPECT_TRUE(tray_.added);
    TrayClick(WM_RBUTTONUP);
    EXPECT_EQ(tray_.items, (std::vector<std::uint32_t>{41030, 41031, 41030, 41031}));
    EXPECT_FALSE(tray_.added);
    // Yes takes the icon away and posts the closing message exactly once.
    EXPECT_EQ(Drain(kMsgCloseNow), 1);
    host_->End();
    EXPECT_FALSE(platform::window::is_visible(Shell.MainWindow)) << "the window is not shown again";
    EXPECT_EQ(script.failure, "");
}

TEST_F(TrayDisguiseTest, ExitInFullScreenAsksNothing) {
    windowed_ = false;
    // There is no script here, since nothing should wait for an answer; the closing message is
    // posted by the click alone.
    ASSERT_TRUE(host_->ToggleDisguise());
    tray_.choice = shell::kCmdTrayExit;
    TrayClick(WM_RBUTTONUP);
    EXPECT_EQ(Question(), nullptr);
    EXPECT_EQ(Drain(kMsgCloseNow), 1);
}

TEST_F(TrayDisguiseTest, ADismissedMenuAndNestedMessagesPass) {
    ASSERT_TRUE(host_->ToggleDisguise());
    tray_.choice = 0;
    // 1 means that the message passes on; the notepad's tests show 0 for one that the disguise
    // takes.
    EXPECT_EQ(host_->SeeMessage(Shell.MainWindow, shell::kMsgTrayCallback, 1, WM_RBUTTONUP), 1);
    // A message that arrives while the tray's menu is up is not handled
    // again.
    int nested = -1;
    // A local class can't use the test's local variables, so the host and the result come in as
    // references.
    class Nesting final : public TrayPort {
    public:
        explicit Nesting(DisguiseHost& host, int& nested) : host_(host), nested_(nested) {}
        bool AddIcon(void*, std::uint32_t, std::uint32_t, std::int32_t,
                     const std::u16string&) override {
            return true;
        }
        void RemoveIcon(void*, std::uint32_t) override {}
        std::uint32_t TrackMenu(void* window, WindowMenu&) override {
            // Sends a left click from inside the menu. Windowed, the same click on its own would
            // open the question.
            nested_ = static_cast<int>(
                host_.SeeMessage(window, shell::kMsgTrayCallback, 1, WM_LBUTTONUP));
            return 0;
        }
        DisguiseHost& host_;
        int& nested_;
    } nesting(*host_, nested);
    // The kit tray steps back before the nesting one takes its place. `installed` is declared
    // after `nesting`, so it is undone before the tray it refers to is destroyed.
    tray_installed_.reset();
    PortInstallation<TrayPort> installed(nesting);
    host_->SeeMessage(Shell.MainWindow, shell::kMsgTrayCallback, 1, WM_RBUTTONUP);
    EXPECT_EQ(nested, 1);
    EXPECT_NE(host_->current(), nullptr);
}

// --- The notepad -----------------------------------------------------------------

class NotepadDisguiseTest : public DisguiseTest {
protected:
    // Both modes get type 2, so changing `windowed_` alone switches between the two looks of the
    // notepad.
    void SetUp() override {
        DisguiseTest::SetUp();
        window_type_ = 2;
        full_screen_type_ = 2;
    }
    // Puts the notepad up, types `typed`, and restores with F1 and Yes.
    void TypeAndRestore(const std::string& typed, std::u16string* shown = nullptr) {
        dialog_testing::Script script;
        WhenNotepadShows(script, [this, shown, typed] {
            // The text is read before anything is typed, so `*shown` is what the notepad started
            // with: the stored memo or text still pending.
            if (shown)
                *shown = System().item_text(Notepad(), 1300);
            Type(typed);
        });
        // F1 is a step of its own, after the typing, so the text is in the notepad before the
        // question comes up.
        script.Then("F1", [this] { Key("F1"); })
            .When(
                "question", [this] { return Question() != nullptr; }, [this] { Answer(IDYES); });
        Follow(script);
        // Returns only after the notepad is gone, so the memo file can be checked as soon as this
        // helper is done.
        EXPECT_TRUE(host_->ToggleDisguise());
        EXPECT_EQ(script.failure, "");
        EXPECT_EQ(host_->current(), nullptr);
    }
};

TEST_F(NotepadDisguiseTest, TypedTextComesBackTheNextTime) {
    std::u16string first;
    TypeAndRestore("Shopping list", &first);
    EXPECT_EQ(first, u"");
    // 13 characters make 28 bytes: the two of the mark and two for each character.
    EXPECT_EQ(Bytes(memo_), Utf16WithMark(u"Shopping list"));
    std::u16string second;
    // No text is selected or replaced on opening: the new character lands after the old text.
    TypeAndRestore("!", &second);
    EXPECT_EQ(second, u"Shopping list");
    EXPECT_EQ(Bytes(memo_), Utf16WithMark(u"Shopping list!"));
    // Two runs, each greying the command while the notepad is up and freeing it afterwards.
    EXPECT_EQ(move_greyed_, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(activations_, 2);
    EXPECT_EQ(title_, u"Orbelle");
    EXPECT_EQ(icon_, 555);
    EXPECT_EQ(host_->dialog_class_icon(), 102);
}

TEST_F(NotepadDisguiseTest, WhileUpTheNotepadLooksTheWay) {
    dialog_testing::Script script;
    std::u16string caption;
    std::u16string main_title;
    std::int32_t class_icon = 0;
    std::int32_t main_icon = 0;
    bool main_hidden = false;
    std::intptr_t activation = -1;
    std::intptr_t app_activation = -1;
    // All this has to be looked at from inside the loop, because the titles, icons and window are
    // restored before ToggleDisguise returns.
    WhenNotepadShows(script, [&] {
        caption = System().text(Notepad());
        main_title = title_;
        class_icon = host_->dialog_class_icon();
        main_icon = icon_;
        main_hidden = !platform::window::is_visible(Shell.MainWindow);
        activation = host_->SeeMessage(Shell.MainWindow, 0x0006, 1, 0);
        app_activation = host_->SeeMessage(Shell.MainWindow, WM_ACTIVATEAPP, 1, 0);
        EXPECT_EQ(cap_, -10000);
        EXPECT_TRUE(DisguiseIsUp());
    });
    script.Then("F1", [this] { Key("F1"); })
        .When(
            "question", [this] { return Question() != nullptr; },
            [this] {
                // The question's caption is the short name, not the notepad window's own title.
                EXPECT_EQ(System().text(Question()), u"Notepad");
                EXPECT_EQ(host_->dialog_class_icon(), 101);
                Answer(IDYES);
            });
    Follow(script);
    // The window must be visible beforehand, or neither the hiding nor the return could be told
    // from no change.
    platform::window::show_window(Shell.MainWindow, SW_SHOW);
    EXPECT_TRUE(host_->ToggleDisguise());
    EXPECT_EQ(caption, u"Untitled - Notepad");
    EXPECT_EQ(main_title, u"Untitled - Notepad");
    EXPECT_EQ(class_icon, 101);
    EXPECT_EQ(main_icon, 101);
    EXPECT_TRUE(main_hidden) << "the windowed look hides the main window";
    EXPECT_TRUE(platform::window::is_visible(Shell.MainWindow)) << "and shows it again";
    EXPECT_EQ(activation, 0) << "main-window activation goes to the notepad";
    EXPECT_EQ(app_activation, 0);
    // Both messages were answered with 0, but only one counts as an activation.
    EXPECT_EQ(host_->activations_taken(), 1);
    EXPECT_EQ(script.failure, "");
}

TEST_F(NotepadDisguiseTest, TheFullScreenLookRefusesMoveAndSize) {
    windowed_ = false;
    dialog_testing::Script script;
    std::vector<std::intptr_t> answers;
    dlg::rect before{};
    dlg::rect after{};
    WhenNotepadShows(script, [&] {
        before = System().window_rect(Notepad());
        // The first four commands are answered with 1 and so refused; the last gets 0 and is left
        // to the usual handling.
        for (std::uint32_t command : {0xF000u, 0xF010u, 0xF020u, 0xF030u, 0xF060u})
            answers.push_back(System().send_message(Notepad(), 0x0112, command, 0));
        // The window is really moved first and then told of it; handling that message has to put
        // the rectangle back.
        System().move_window(Notepad(), {40, 30});
        System().send_message(Notepad(), 0x0003, 0, 0);
        after = System().window_rect(Notepad());
        EXPECT_TRUE(platform::window::is_visible(Shell.MainWindow))
            << "the full-screen look keeps the game's window";
        Key("F1");
    });
    script.When(
        "question", [this] { return Question() != nullptr; }, [this] { Answer(IDYES); });
    Follow(script);
    platform::window::show_window(Shell.MainWindow, SW_SHOW);
    EXPECT_TRUE(host_->ToggleDisguise());
    EXPECT_EQ(answers, (std::vector<std::intptr_t>{1, 1, 1, 1, 0}));
    EXPECT_EQ(after, before) << "a move keeps the saved rectangle";
    EXPECT_EQ(script.failure, "");
}

TEST_F(NotepadDisguiseTest, ExitAsksAndEndsTheGame) {
    dialog_testing::Script script;
    std::u16string text;
    WhenNotepadShows(script, [this] {
        // Sends the command directly to the notepad, so no menu has to be opened and clicked.
        System().send_message(Notepad(), WM_COMMAND, shell::kCmdNotepadExit, 0);
    });
    script.When(
        "question", [this] { return Question() != nullptr; },
        [&] {
            text = QuestionText();
            Answer(IDYES);
        });
    Follow(script);
    // Leaving through Exit also counts as ended, so the result is true just as after F1 and Yes.
    EXPECT_TRUE(host_->ToggleDisguise());
    EXPECT_EQ(text, u"Are you sure you want to exit?");
    EXPECT_EQ(Drain(kMsgCloseNow), 1);
    EXPECT_EQ(script.failure, "");
}

TEST_F(NotepadDisguiseTest, AFailedSaveIsLoggedAndShownTheNextTime) {
    // The memo's folder cannot be made: a file holds its name (as a
    // read-only folder, but also for a privileged user).
    const std::filesystem::path blocked = memo_.parent_path() / "blocked";
    // The temporary stream closes at the end of the statement, so the file is in place before the
    // memo's path is put below it.
    std::ofstream(blocked) << "x";
    memo_ = blocked / "memo.txt";
    MakeHost();
    TypeAndRestore("unsaved");
    // Counted and not just looked for, so a failure logged twice would be caught.
    int lines = 0;
    for (const std::u16string& line : LogLines())
        lines += line == u"Error: TDISGUISE_NOTEPAD: The memo cannot be written." ? 1 : 0;
    EXPECT_EQ(lines, 1);
    std::u16string shown;
    // The text can only come from the host's memory, since no file was written. The same host must
    // therefore serve all three runs, with no MakeHost between them.
    TypeAndRestore("", &shown);
    EXPECT_EQ(shown, u"unsaved");
    // The folder is free again: the pending text is written.
    std::filesystem::remove(blocked);
    TypeAndRestore(" now", &shown);
    EXPECT_EQ(shown, u"unsaved");
    // The pending text and the new typing are written together, as one memo.
    EXPECT_EQ(Bytes(memo_), Utf16WithMark(u"unsaved now"));
}

TEST_F(NotepadDisguiseTest, AnUnreadableMemoSurvives) {
    // A mark the reader refuses (UTF-32), then text.
    const std::vector<std::uint8_t> stored{0xFF, 0xFE, 0x00, 0x00, 'a', 0, 0, 0};
    {
        // The inner block closes the stream, so all the bytes are on disk before the notepad reads
        // them. These bytes begin with FF FE like a UTF-16 memo, so two bytes alone can't tell the
        // marks apart.
        std::ofstream out(memo_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(stored.data()),
                  static_cast<std::streamsize>(stored.size()));
    }
    std::u16string shown;
    TypeAndRestore("typed", &shown);
    EXPECT_EQ(shown, u"");
    EXPECT_EQ(Bytes(memo_), stored) << "the memo is not overwritten";
    EXPECT_TRUE(Logged(u"Error: TDISGUISE_NOTEPAD: The memo cannot be read."));
    // The second run prefers the pending text to the file, and still leaves the file as it was.
    TypeAndRestore("", &shown);
    EXPECT_EQ(shown, u"typed") << "the typed text stays pending";
    EXPECT_EQ(Bytes(memo_), stored);
}

TEST_F(NotepadDisguiseTest, OlderMemosReadWithAnyMark) {
    // Two literals, because a hex escape takes in all the hex digits that follow: with "caf"
    // directly after \xBF, those letters would become part of the escape.
    const std::string utf8 =
        "\xEF\xBB\xBF"
        "caf\xC3\xA9";
    {
        std::ofstream out(memo_, std::ios::binary);
        out << utf8;
    }
    std::u16string shown;
    TypeAndRestore("", &shown);
    EXPECT_EQ(shown, u"caf\u00E9");
    // The memo is rewritten even though nothing was typed: 8 bytes of UTF-8 become 10 of UTF-16,
    // the mark included.
    EXPECT_EQ(Bytes(memo_), Utf16WithMark(u"caf\u00E9")) << "stored as UTF-16 with its mark";
}

}  // namespace disguise_test
