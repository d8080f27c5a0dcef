// The start-up settings page (template 146) inside a host dialog that
// records how it ends and the close posted to it, over made-up displays:
// what each control writes to the settings store, and how the page fills
// its display controls.

#include "shell/startup_settings_page.h"

#include <memory>

#include "app/pad_settings.h"
#include "base/ports.h"
#include "base/store/registry.h"
#include "dialog_shell_fixture.h"
#include "platform/window.h"
#include "shell/display_controls.h"
#include "shell/update_check_port.h"
#include "support/fake_displays.h"

namespace startup_settings_page_test {

using namespace shell_dialog_testing;
using display_testing::FakeDisplays;
using display_testing::Mode;

// Number of the bare dialog that carries the page. SetUp registers its template under this number,
// and Run uses it both to open the host and to find it again when the script ends.
constexpr std::int32_t kHost = 9160;

// The update check as the page sees it: records its owners.
struct RecordingUpdateCheck final : shell::UpdateCheckPort {
    // The answer matters to the page: false leaves the host open, while true makes the host end
    // with code 2, as the update test below expects.
    bool check(void* owner) override {
        owners.push_back(owner);
        return installer_started;
    }
    std::vector<void*> owners;
    bool installer_started = false;
};

// Fixture that shows the page for real inside a modal host and drives it with scripted steps. The
// settings store, switches_ and display_ live as long as one test, so a second Run in the same
// test starts from what the first one left behind. Tests lean on this to compare a value that
// exists with one that does not.
class StartupSettingsPage : public ShellDialogTest {
protected:
    void SetUp() override {
        ShellDialogTest::SetUp();
        switches_ = DefaultShellSettings();
        // The first list holds the desktop mode of each adapter, the second the modes each adapter
        // offers. With a 1920x1080 desktop, the offered 2560x1080 and 1920x1080 are there to be
        // left out of the windowed list, and the 4:3 sizes to be marked in it.
        displays_ = FakeDisplays::With(
            {Mode(1920, 1080)}, {{Mode(800, 600), Mode(1280, 720), Mode(1280, 960), Mode(1600, 900),
                                  Mode(2560, 1080), Mode(1920, 1080)}});
        dlg::dialog_template host;
        host.number = kHost;
        host.caption = u"Start";
        host.units = dlg::units(0, 0, 360, 240);
        shell_->templates().add(host);
    }
    void TearDown() override {
        // Drops scripted answers a test did not use up, so they cannot answer a message box of a
        // later test.
        platform::window::script_message_box_answers({});
        ShellDialogTest::TearDown();
    }

    // The functions capture the fixture and read its members when they are called, and the
    // settings, display and device are passed by address. A test can therefore change an answer or
    // replace displays_ before any Run without touching the configuration. The fixture has to
    // outlive the page for the same reason.
    shell::StartupSettingsConfig Config() {
        shell::StartupSettingsConfig c;
        c.settings = &switches_;
        c.display = &display_;
        c.device = &displays_;
        // This is the size the tests expect whenever a stored resolution is deleted or the
        // standard one is asked for.
        c.standard_size = [] { return ScreenSize{1280, 720}; };
        c.language_count = [this] { return languages_; };
        c.choose_language = [this](void* owner) {
            language_owners_.push_back(owner);
            return language_answer_;
        };
        c.relaunch = [this] {
            ++relaunches_;
            return relaunch_answer_;
        };
        // Stands in for the popup menu: it keeps the item texts for the test and answers at once
        // with a prepared index, so no menu opens. The test at the end of the file uses the real
        // menu instead.
        c.track_menu = [this](dlg::handle, dlg::rect, const std::vector<std::u16string>& items) {
            menu_items_ = items;
            return menu_choice_;
        };
        // No port answers and no joystick is listed, so what the pad list shows does not depend on
        // the hardware of the machine running the tests.
        c.pads.xinput_state = [](std::uint32_t) { return ERROR_DEVICE_NOT_CONNECTED; };
        c.pads.xinput_name = [](std::uint32_t) { return std::string(); };
        c.pads.joysticks = [] { return std::vector<platform::input::joystick_info>{}; };
        return c;
    }

    // Runs the host with the page; each step acts once the one before has
    // settled. Returns the host's end code.
    std::intptr_t Run(std::vector<std::function<void()>> steps) {
        dialog_testing::Script script;
        // page_ is set while the host handles WM_INITDIALOG, so waiting for it keeps the first
        // step from touching controls that do not exist yet.
        script.When(
            "the page", [this] { return page_ != nullptr; }, [] {});
        for (std::size_t i = 0; i < steps.size(); ++i)
            script.Then("step " + std::to_string(i + 1), steps[i]);
        // A step may already have closed the host, hence the lookup first. Code 0 thus means that
        // nothing but the script ended the dialog.
        script.Then("the end", [this] {
            if (dlg::handle host = System().find_dialog(kHost))
                System().end_dialog(host, 0);
        });
        // RunModal does not return until the host has ended, so the steps have to be handed over
        // before it is called.
        Drive(script);
        const std::intptr_t result = shell_->RunModal(
            kHost, Shell.MainWindow,
            [this](dlg::handle h, std::uint32_t m, std::uintptr_t, std::intptr_t) -> std::intptr_t {
                if (m == WM_INITDIALOG) {
                    // The page becomes a child of the host, built from its registered template
                    // with a fresh Config(). page_ receives the handle only after create_dialog
                    // has returned.
                    page_ = System().create_dialog(
                        *shell_->templates().find(146), h,
                        shell::MakeStartupSettingsPage(*shell_, Config()), 0);
                    return 1;
                }
                // The page asks its parent to close by posting WM_CLOSE. Ending with 5 keeps that
                // way out distinct from the script's 0 and from the 2 that follows a started
                // installer.
                if (m == WM_CLOSE) {
                    ++closes_;
                    System().end_dialog(h, 5);
                    return 1;
                }
                // Without this reset the next Run in the same test would find the old handle, take
                // its page for ready and act on destroyed controls. It also means that page_ is
                // null after Run, so a test that needs the handle later must copy it inside a
                // step.
                if (m == WM_DESTROY)
                    page_ = nullptr;
                return 0;
            },
            0);
        EXPECT_TRUE(script.failure.empty()) << script.failure;
        return result;
    }

    dlg::handle Item(std::int32_t id) { return System().item(page_, id); }
    // Only BST_CHECKED counts; an indeterminate box reads as false.
    bool Checked(std::int32_t id) { return System().is_checked(page_, id) == BST_CHECKED; }
    std::vector<std::u16string> Items(std::int32_t id) {
        std::vector<std::u16string> items;
        for (int i = 0; i < System().combo_count(Item(id)); ++i)
            items.push_back(System().combo_item(Item(id), i));
        return items;
    }
    // Opens the list and clicks item `index`: two steps.
    std::vector<std::function<void()>> Pick(std::int32_t id, int index) {
        // Both lambdas copy id and index because they run long after Pick has returned. The click
        // is a step of its own since the list can be measured only once it is open.
        return {[this, id] { Click(Item(id)); },
                [this, id, index] {
                    const dlg::handle combo = Item(id);
                    const dlg::rect list = System().combo_list_rect(combo);
                    const int row = System().combo_item_height(combo);
                    // Aims at the middle of the row, counted from the top of an unscrolled list.
                    // With rows 20 high and index 3 the click lands at top + 60 + 10, inside the
                    // fourth row.
                    ClickAt({(list.left + list.right) / 2, list.top + row * index + row / 2});
                }};
    }

    // Gives -999 when the value is absent or is not four bytes long. A plain -1 would not do as
    // the mark, because EvrMode2 really stores -1.
    static std::int32_t Stored(const char16_t* name) {
        std::int32_t value = 0;
        std::uint32_t size = 0;
        return RegReadValue(u"main", name, &value, sizeof value, &size) && size == 4 ? value : -999;
    }
    static bool Exists(const char16_t* name) { return RegValueExists(u"main", name); }
    // A negative number passes through the unsigned cast and comes back unchanged from Stored: -1
    // is written as 0xFFFFFFFF and read as -1.
    static void Store(const char16_t* name, std::int32_t value) {
        RegWriteDword(static_cast<std::uint32_t>(value), u"main", name);
    }

    ShellSettings switches_;
    DisplaySettingsState display_;
    FakeDisplays displays_;
    dlg::handle page_ = nullptr;
    int closes_ = 0;
    std::size_t languages_ = 2;
    // What the language dialog returns: 1 means a language was chosen and leads to a relaunch, 2
    // means none was.
    std::intptr_t language_answer_ = 2;
    std::vector<void*> language_owners_;
    bool relaunch_answer_ = true;
    int relaunches_ = 0;
    std::vector<std::u16string> menu_items_;
    // Index into the menu items, which equals the adapter number: 0 takes the first adapter.
    int menu_choice_ = -1;
};

TEST_F(StartupSettingsPage, TheWindowedListAndItsMarks) {
    std::vector<std::u16string> items;
    int selected = -1;
    // Controls can be asked only while the page exists, so the step copies the texts and the
    // selection out and they are compared after Run.
    Run({[&] {
        items = Items(shell::kResolutionList);
        selected = System().combo_selection(Item(shell::kResolutionList));
        EXPECT_FALSE(Checked(shell::kFullScreenCheck));
        EXPECT_FALSE(System().is_visible(Item(shell::kFullColorCheck)));
        EXPECT_FALSE(System().is_visible(Item(shell::kCompositionCheck)));
        EXPECT_FALSE(System().is_visible(Item(shell::kD3D9On12Check)));
        EXPECT_FALSE(System().is_visible(Item(shell::kMovieSkipCheck)));
        EXPECT_TRUE(Checked(shell::kVsyncCheck));
        EXPECT_TRUE(Checked(shell::kNewMovieCheck)) << "0 counts as checked on newer systems";
        const dlg::window_state* highest = System().state(Item(shell::kHighestResolution));
        ASSERT_NE(highest, nullptr);
        // One adapter leaves nothing to choose from, so the button is a plain one. The whole mask
        // is compared because a style constant may span several bits that other button styles
        // share in part.
        EXPECT_NE(highest->style & dlg::style::split_button, dlg::style::split_button);
    }});
    // The desktop size and the mode wider than the desktop are left out. 800/600 and 1280/960 are
    // 1.33, below the standard 1280/720 = 1.78, and so are marked as taller; 1600/900 matches and
    // gets no mark. Numbers are padded to four places, which keeps the columns straight in a
    // monospace font.
    EXPECT_EQ(items,
              (std::vector<std::u16string>{u" 800 x  600 (Taller Than Standard)", u"1280 x  720",
                                           u"1280 x  960 (Taller Than Standard)", u"1600 x  900"}));
    // Nothing is stored yet, so the standard 1280x720 is selected, the second item.
    EXPECT_EQ(selected, 1);
}

TEST_F(StartupSettingsPage, ItemTextsMarkSizesAndAspects) {
    EXPECT_EQ(shell::ModeItemText(Mode(1366, 768), false, false, false),
              u"1366 x  768 (Full Screen Not Available)");
    // 2560/1080 is about 2.37 against 1.78, hence "Wider". The middle flag is what brings in the
    // adapter prefix: it is off here and on in the next case, where adapter 1 is shown as #2
    // because the text counts from one.
    EXPECT_EQ(shell::ModeItemText(Mode(2560, 1080, 75), true, false, true),
              u"2560 x 1080 75Hz (Wider Than Standard)");
    EXPECT_EQ(shell::ModeItemText(Mode(1920, 1080, 60, 1), true, true, true),
              u"#2  1920 x 1080 60Hz");
    // Within 0.01 of 16/9: no mark.
    EXPECT_EQ(shell::ModeItemText(Mode(1366, 768, 60), true, false, true), u"1366 x  768 60Hz");
}

TEST_F(StartupSettingsPage, APickWritesFourValues) {
    // Index 3 of the windowed list is 1600x900.
    auto steps = Pick(shell::kResolutionList, 3);
    Run(steps);
    EXPECT_EQ(Stored(u"ScreenWidth"), 1600);
    EXPECT_EQ(Stored(u"ScreenHeight"), 900);
    // The rate comes from the chosen mode itself, since the windowed item text shows none.
    EXPECT_EQ(Stored(u"RefreshRate"), 60);
    EXPECT_EQ(Stored(u"DisplayAdapter"), 0);
    // The pick also reaches the display state in memory, so the new size and its aspect are in
    // force without reading the store again.
    EXPECT_EQ(display_.values.screen_width, 1600);
    EXPECT_DOUBLE_EQ(display_.aspect, 16.0 / 9.0);
}

TEST_F(StartupSettingsPage, HighestTakesThePreferredAdaptersLastMode) {
    // The last argument of Mode is the adapter number, so the second list belongs to adapter 1.
    // Both the 2560x1440 size and the stored adapter 1 can come only from there.
    displays_ = FakeDisplays::With(
        {Mode(1920, 1080), Mode(2560, 1440)},
        {{Mode(1280, 720), Mode(1920, 1080)}, {Mode(1280, 720, 60, 1), Mode(2560, 1440, 60, 1)}});
    std::vector<std::u16string> items;
    bool split = false;
    // The list is read in a second step, after the click has been handled and the page has
    // refilled it for full screen.
    Run({[&] {
             const dlg::window_state* s = System().state(Item(shell::kHighestResolution));
             split = s && (s->style & dlg::style::split_button) == dlg::style::split_button;
             Click(Item(shell::kHighestResolution));
         },
         [&] { items = Items(shell::kResolutionList); }});
    EXPECT_TRUE(split) << "two adapters";
    EXPECT_EQ(Stored(u"Fullscreen"), 1);
    EXPECT_EQ(Stored(u"ScreenWidth"), 2560);
    EXPECT_EQ(Stored(u"ScreenHeight"), 1440);
    EXPECT_EQ(Stored(u"DisplayAdapter"), 1);
    EXPECT_FALSE(Exists(u"Fullcolor")) << "not before the older systems";
    // Both adapters' modes appear in one list ordered by size and not by adapter: the two 1280x720
    // entries come first, and 2560x1440 comes last. The size is asserted because the indexes below
    // depend on it.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], u"#1  1280 x  720 60Hz");
    EXPECT_EQ(items[1], u"#2  1280 x  720 60Hz");
    EXPECT_EQ(items[3], u"#2  2560 x 1440 60Hz");
}

TEST_F(StartupSettingsPage, TheSplitMenuOffersOneItemPerAdapter) {
    displays_ = FakeDisplays::With(
        {Mode(1920, 1080), Mode(2560, 1440)},
        {{Mode(1280, 720), Mode(1920, 1080)}, {Mode(1280, 720, 60, 1), Mode(2560, 1440, 60, 1)}});
    menu_choice_ = 0;
    Run({[&] {
        const dlg::handle button = Item(shell::kHighestResolution);
        const dlg::rect r = System().screen_rect(button);
        // Four pixels in from the right edge is the arrow part of the split button, which opens
        // the menu. A click on the main part would set the highest resolution straight away.
        ClickAt({r.right - 4, (r.top + r.bottom) / 2});
    }});
    ASSERT_EQ(menu_items_.size(), 2u);
    // The menu texts count adapters from one, while the stored DisplayAdapter counts from zero.
    EXPECT_EQ(menu_items_[0], u"#1 Display Monitor \u2014 Set to highest resolution");
    EXPECT_EQ(menu_items_[1], u"#2 Display Monitor \u2014 Set to highest resolution");
    EXPECT_EQ(Stored(u"ScreenWidth"), 1920) << "adapter 0's last mode";
    EXPECT_EQ(Stored(u"DisplayAdapter"), 0);
    EXPECT_EQ(Stored(u"Fullscreen"), 1);
}

TEST_F(StartupSettingsPage, StandardWritesFullscreenOnlyWhenPresent) {
    // Starting from another size shows that the button really writes the standard one.
    Store(u"ScreenWidth", 1600);
    Store(u"ScreenHeight", 900);
    Run({[&] { Click(Item(shell::kStandardSettings)); }});
    EXPECT_EQ(Stored(u"ScreenWidth"), 1280);
    EXPECT_EQ(Stored(u"ScreenHeight"), 720);
    EXPECT_EQ(Stored(u"RefreshRate"), 0);
    EXPECT_EQ(Stored(u"DisplayAdapter"), 0);
    EXPECT_FALSE(Exists(u"Fullscreen"));

    // Now that the value exists, the same click has to turn it off; in the first run it was absent
    // and had to stay so.
    Store(u"Fullscreen", 1);
    Run({[&] { Click(Item(shell::kStandardSettings)); }});
    EXPECT_EQ(Stored(u"Fullscreen"), 0);
}

TEST_F(StartupSettingsPage, RestoreDeletesFour) {
    for (const char16_t* name :
         {u"ScreenWidth", u"ScreenHeight", u"RefreshRate", u"DisplayAdapter"})
        Store(name, 1);
    Run({[&] { Click(Item(shell::kRestoreResolution)); }});
    // The names are plain ASCII, so narrowing them character by character keeps them readable in a
    // failure message.
    for (const char16_t* name :
         {u"ScreenWidth", u"ScreenHeight", u"RefreshRate", u"DisplayAdapter"})
        EXPECT_FALSE(Exists(name))
            << std::string(name, name + std::char_traits<char16_t>::length(name));
    // The store held 1 for the width, so 1280 shows that the display state went back to the
    // standard size once the values were deleted.
    EXPECT_EQ(display_.values.screen_width, 1280);
}

TEST_F(StartupSettingsPage, LeavingFullScreenAtTheDesktopSizeTakesTheStandardSize) {
    // The stored size equals the 1920x1080 desktop, a size the windowed list does not offer.
    // Leaving full screen therefore cannot keep it, and the page deletes the size and adapter so
    // that the standard size applies.
    Store(u"Fullscreen", 1);
    Store(u"ScreenWidth", 1920);
    Store(u"ScreenHeight", 1080);
    Store(u"DisplayAdapter", 0);
    Run({[&] { Click(Item(shell::kFullScreenCheck)); }});
    EXPECT_EQ(Stored(u"Fullscreen"), 0) << "it existed";
    EXPECT_FALSE(Exists(u"ScreenWidth"));
    EXPECT_FALSE(Exists(u"ScreenHeight"));
    EXPECT_FALSE(Exists(u"DisplayAdapter"));
    EXPECT_EQ(display_.values.screen_width, 1280);
    EXPECT_FALSE(display_.FullscreenPlay());
}

TEST_F(StartupSettingsPage, ABoxClickWritesEveryBox) {
    // Starts with the movie box unchecked: -1 is the unchecked state, while the default 0 shows as
    // checked.
    switches_.EvrMode2 = -1;
    Run({[&] { Click(Item(shell::kVsyncCheck)); }});
    EXPECT_EQ(Stored(u"Vsync"), 0);
    // Only the Vsync box was clicked, yet this value is written too, which shows that one click
    // goes through the other boxes as well.
    EXPECT_EQ(Stored(u"EvrMode2"), -1) << "unchecked";
    // These values did not exist and their boxes were not touched, so going through them must not
    // create any.
    for (const char16_t* name :
         {u"HWCursor", u"ShaderEnable", u"WheelEnable", u"MipMap", u"MovieSkip", u"Fullcolor",
          u"DwmComposition", u"D3D9On12", u"Fullscreen"}) {
        EXPECT_FALSE(Exists(name))
            << std::string(name, name + std::char_traits<char16_t>::length(name));
    }
    // Switching Vsync off also reaches the present parameters at once, not just the store.
    EXPECT_EQ(display_.present.PresentationInterval, 0x80000000u);
}

TEST_F(StartupSettingsPage, ConnectOffDisablesTheUpdateBox) {
    // Both flags start at the opposite of what is expected, so a step that never ran fails the
    // test.
    bool enabled_before = false;
    bool enabled_after = true;
    Run({[&] {
             enabled_before = System().is_enabled(Item(shell::kAutoUpdateCheck));
             Click(Item(shell::kConnectCheck));
         },
         [&] { enabled_after = System().is_enabled(Item(shell::kAutoUpdateCheck)); }});
    EXPECT_TRUE(enabled_before);
    EXPECT_FALSE(enabled_after);
    // The change goes to the live switches as well as to the store.
    EXPECT_EQ(switches_.ConnectNetwork, 0);
    EXPECT_EQ(Stored(u"ConnectNetwork"), 0);
}

TEST_F(StartupSettingsPage, CheckingForUpdatesRunsTheCheckAndAnInstallerEndsTheDialog) {
    RecordingUpdateCheck updates;
    // Declared after updates, so it is destroyed first and the port is never left pointing at a
    // dead object.
    PortInstallation<shell::UpdateCheckPort> installed(updates);
    // The box has to start unchecked, because it is switching it on that runs the check.
    switches_.AutoUpdate = 0;
    dlg::handle page = nullptr;
    EXPECT_EQ(Run({[&] {
                  // Copied here because page_ is null again by the time the owner is compared.
                  page = page_;
                  Click(Item(shell::kAutoUpdateCheck));
              }}),
              0);
    ASSERT_EQ(updates.owners.size(), 1u);
    EXPECT_EQ(updates.owners[0], page) << "the page owns the check's questions";
    EXPECT_EQ(switches_.AutoUpdate, 1);

    // The same click now ends the host with 2 before the script's last step can end it with 0.
    updates.installer_started = true;
    switches_.AutoUpdate = 0;
    EXPECT_EQ(Run({[&] { Click(Item(shell::kAutoUpdateCheck)); }}), 2);
    EXPECT_EQ(updates.owners.size(), 2u);

    // With the network off the box is disabled from the start, so the number of checks stays at
    // two.
    switches_.ConnectNetwork = 0;
    switches_.AutoUpdate = 0;
    Run({[&] { Click(Item(shell::kAutoUpdateCheck)); }});
    EXPECT_EQ(updates.owners.size(), 2u) << "a disabled box takes no click";
}

TEST_F(StartupSettingsPage, ALanguageChangeRelaunchesAndClosesTheHost) {
    language_answer_ = 1;
    dlg::handle page = nullptr;
    EXPECT_EQ(Run({[&] {
                  page = page_;
                  Click(Item(shell::kChangeLanguage));
              }}),
              5);
    EXPECT_EQ(closes_, 1) << "a close posted to the parent";
    EXPECT_EQ(relaunches_, 1);
    ASSERT_EQ(language_owners_.size(), 1u);
    EXPECT_EQ(language_owners_[0], page);

    // When the relaunch fails the host stays open, and the user is told in a message box to
    // restart by hand. The scripted OK answers that box, and its text is looked for on stderr.
    relaunch_answer_ = false;
    platform::window::script_message_box_answers({IDOK});
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({[&] { Click(Item(shell::kChangeLanguage)); }}), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    // Still one close, from the first run: a failed relaunch must not close the host.
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(relaunches_, 2);
    EXPECT_NE(said.find("restart"), std::string::npos) << said;

    language_answer_ = 2;
    Run({[&] { Click(Item(shell::kChangeLanguage)); }});
    EXPECT_EQ(relaunches_, 2) << "no choice, no relaunch";
}

TEST_F(StartupSettingsPage, OneLanguageHidesTheButton) {
    languages_ = 1;
    bool shown = true;
    Run({[&] { shown = System().is_visible(Item(shell::kChangeLanguage)); }});
    EXPECT_FALSE(shown);
}

TEST_F(StartupSettingsPage, ResetDeletesThePagesValuesAndTurnsTheNetworkOn) {
    const char16_t* values[] = {
        u"Fullscreen",     u"Fullcolor",   u"DepthFormat",    u"FieldReduce", u"CharReduce",
        u"HWCursor",       u"Vsync",       u"ShaderEnable",   u"WheelEnable", u"MipMap",
        u"DwmComposition", u"D3D9On12",    u"MovieSkip",      u"EvrMode2",    u"ScreenWidth",
        u"ScreenHeight",   u"RefreshRate", u"DisplayAdapter", u"PadEnable",   u"PadState",
        u"PadIdentity"};
    // Every value is made to exist first, so that its absence afterwards can come only from the
    // reset.
    for (const char16_t* name : values)
        Store(name, 0);
    // Replaces the zeros with a real size other than the standard one, so the return to 1280 at
    // the end means something.
    Store(u"ScreenWidth", 1600);
    Store(u"ScreenHeight", 900);
    Store(u"Language", 1041);
    Store(u"ConnectNetwork", 0);
    Store(u"AutoUpdate", 0);
    switches_.ConnectNetwork = 0;
    switches_.AutoUpdate = 0;
    platform::window::script_message_box_answers({IDYES});
    Run({[&] { Click(Item(shell::kResetPage)); }});
    for (const char16_t* name : values) {
        const std::u16string n(name);
        // These four are written again after the deletion and are checked by value further down.
        if (n == u"HWCursor" || n == u"DepthFormat" || n == u"FieldReduce" || n == u"CharReduce")
            continue;
        EXPECT_FALSE(Exists(name)) << std::string(n.begin(), n.end());
    }
    EXPECT_EQ(Stored(u"HWCursor"), 1) << "the box is enabled";
    // DrawMode was never stored by this test, so finding 0 there shows that the reset writes it
    // and does not merely leave it alone.
    for (const char16_t* name : {u"DrawMode", u"DepthFormat", u"FieldReduce", u"CharReduce"})
        EXPECT_EQ(Stored(name), 0);
    // The network values are set to 1 and not deleted, both in the store and in the live switches.
    EXPECT_EQ(Stored(u"ConnectNetwork"), 1);
    EXPECT_EQ(Stored(u"AutoUpdate"), 1);
    EXPECT_EQ(switches_.ConnectNetwork, 1);
    EXPECT_EQ(switches_.AutoUpdate, 1);
    EXPECT_EQ(Stored(u"Language"), 1041) << "untouched";
    EXPECT_EQ(display_.values.screen_width, 1280);

    platform::window::script_message_box_answers({IDNO});
    Store(u"Vsync", 0);
    Run({[&] { Click(Item(shell::kResetPage)); }});
    EXPECT_EQ(Stored(u"Vsync"), 0) << "No keeps everything";
}

TEST_F(StartupSettingsPage, PadEnableIsWrittenOnlyWhenItDiffersOrExists) {
    // The box starts checked. The first click stores 0 because that differs from the setting, and
    // the second returns to 1, which is written only because the value exists by now.
    Run({[&] { Click(Item(shell::kPadUseCheck)); }, [&] { Click(Item(shell::kPadUseCheck)); }});
    EXPECT_EQ(Stored(u"PadEnable"), 1) << "created by the first click, so written again";
    // Removes the value and restores the switch, so the next run again begins with nothing stored.
    RegDeleteSetting(u"main", u"PadEnable");
    switches_.PadEnable = 1;
    bool group_enabled = true;
    Run({[&] { Click(Item(shell::kPadUseCheck)); },
         [&] { group_enabled = System().is_enabled(Item(shell::kPadModeSelector)); }});
    EXPECT_EQ(Stored(u"PadEnable"), 0);
    EXPECT_FALSE(group_enabled);
}

}  // namespace startup_settings_page_test

namespace startup_settings_page_test {

TEST_F(StartupSettingsPage, ChoosingAPadWritesItsIdentity) {
    // State 1 lets the user choose the pad by hand; 0 is the automatic mode picked at the end of
    // this test.
    Store(u"PadState", 1);
    std::vector<std::u16string> devices;
    auto steps = Pick(shell::kPadDeviceSelector, 2);
    // Goes in front of the two picking steps, so the texts are read before the list is opened.
    steps.insert(steps.begin(), [&] { devices = Items(shell::kPadDeviceSelector); });
    Run(steps);
    ASSERT_EQ(devices.size(), 5u) << "four ports and \"Please Select\"";
    EXPECT_EQ(devices[4], u"Please Select");
    // Identities of the XInput ports count from zero, so the third item stores 2.
    EXPECT_EQ(Stored(u"PadIdentity"), 2) << "XInput port 3";
    EXPECT_EQ(Stored(u"PadState"), 1);

    auto automatic = Pick(shell::kPadModeSelector, 0);
    Run(automatic);
    EXPECT_EQ(Stored(u"PadState"), 0);
}

TEST_F(StartupSettingsPage, AResolutionChangeRemakesBothFonts) {
    int page_before = 0;
    int page_after = 0;
    int list_before = 0;
    int list_after = 0;
    Run({[&] {
             page_before = System().font(Item(shell::kVsyncCheck))->height();
             list_before = System().font(Item(shell::kResolutionList))->height();
             // The new DPI travels in the high word; 144 is one and a half times the usual 96. The
             // message is posted, so the fonts are remade after this step returns and the next
             // step can measure them.
             System().post_message(page_, shell::kPageDpiChanged, 144u << 16, 0);
         },
         [&] {
             page_after = System().font(Item(shell::kVsyncCheck))->height();
             list_after = System().font(Item(shell::kResolutionList))->height();
         }});
    EXPECT_GT(page_after, page_before);
    EXPECT_GT(list_after, list_before) << "the monospace font follows the page's";
}

}  // namespace startup_settings_page_test

namespace startup_settings_page_test {

TEST_F(StartupSettingsPage, TheProgramsMenuSitsUnderTheButtonAndTakesAClick) {
    displays_ = FakeDisplays::With(
        {Mode(1920, 1080), Mode(2560, 1440)},
        {{Mode(1280, 720), Mode(1920, 1080)}, {Mode(1280, 720, 60, 1), Mode(2560, 1440, 60, 1)}});
    dlg::rect button;
    dlg::rect menu;
    std::u16string second;
    // Written out instead of using Run, because Run always takes the recording track_menu from
    // Config() and this test needs the real menu.
    dialog_testing::Script script;
    script
        .When(
            "the page", [this] { return page_ != nullptr; },
            [&] {
                button = System().screen_rect(Item(shell::kHighestResolution));
                ClickAt({button.right - 4, (button.top + button.bottom) / 2});
            })
        .When(
            "the menu", [this] { return System().find_dialog(-146) != nullptr; },
            [&] {
                // The menu is a dialog of its own, numbered -146, and its item 101 is the second
                // entry, as the text checked below confirms.
                const dlg::handle m = System().find_dialog(-146);
                menu = System().window_rect(m);
                second = System().item_text(m, 101);
                Click(System().item(m, 101));
            })
        .When(
            "the menu gone", [this] { return System().find_dialog(-146) == nullptr; },
            [this] { System().end_dialog(System().find_dialog(kHost), 0); });
    // The menu opens while the host is still running modally, so its steps too must be in place
    // before RunModal is entered.
    Drive(script);
    shell::StartupSettingsConfig config = Config();
    config.track_menu = [this](dlg::handle page, dlg::rect at,
                               const std::vector<std::u16string>& items) {
        return shell::TrackButtonMenu(*shell_, page, at, items);
    };
    shell_->RunModal(
        kHost, Shell.MainWindow,
        [&](dlg::handle h, std::uint32_t m, std::uintptr_t, std::intptr_t) -> std::intptr_t {
            if (m == WM_INITDIALOG) {
                page_ = System().create_dialog(*shell_->templates().find(146), h,
                                               shell::MakeStartupSettingsPage(*shell_, config), 0);
                return 1;
            }
            return 0;
        },
        0);
    // Ensures that all three steps ran; otherwise button, menu and second would hold nothing worth
    // comparing.
    EXPECT_TRUE(script.finished()) << script.failure;
    EXPECT_EQ(second, u"#2 Display Monitor \u2014 Set to highest resolution");
    EXPECT_EQ(menu.right, button.right) << "right-aligned";
    EXPECT_EQ(menu.top, button.bottom);
    EXPECT_EQ(Stored(u"DisplayAdapter"), 1);
    EXPECT_EQ(Stored(u"ScreenWidth"), 2560);
}

}  // namespace startup_settings_page_test
