// The "System Information" page: its figures from the sources, the drive
// list and the drive fields, the detailed view with the log, the copy to
// the clipboard and the detailed view's colours.

#include <cstring>
#include <fstream>

#include "base/system/system_report.h"
#include "dialog_shell_fixture.h"
#include "platform/window.h"
#include "shell/system_page.h"

namespace system_page_test {

using namespace shell_dialog_testing;

// The clock counts in units of 10 kHz: 360000 is 3600 MHz, shown as 3.60GHz. The unit changes at
// exactly 100000, so 99999 still reads 999.99MHz.
TEST(SystemPageTexts, ClockAndDriverVersions) {
    const struct {
        std::uint32_t clock;
        const char16_t* text;
    } clocks[] = {
        {360000, u"3.60GHz"}, {99999, u"999.99MHz"}, {100000, u"1.00GHz"}, {0, u"0.00MHz"}};
    for (const auto& c : clocks)
        EXPECT_EQ(shell::FormatClock(c.clock), c.text) << c.clock;
    // The version packs four 16-bit parts, highest first. The last three are padded to two, two
    // and four digits, which is why zero reads 0.00.00.0000.
    EXPECT_EQ(shell::FormatDriverVersion(27ull << 48 | 21ull << 32 | 14ull << 16 | 5123),
              u"27.21.14.5123");
    EXPECT_EQ(shell::FormatDriverVersion(0), u"0.00.00.0000");
}

TEST(SystemPageTexts, TheLogLosesItsByteOrderMarkAndAnOddByte) {
    // Seven bytes: two for the mark, four for "OK" in UTF-16 with the low byte first, and a lone
    // 'x' that is half a character and is dropped.
    const unsigned char bytes[] = {0xFF, 0xFE, 'O', 0, 'K', 0, 'x'};
    EXPECT_EQ(shell::LogBytesToText(reinterpret_cast<const std::byte*>(bytes), sizeof bytes),
              u"OK");
    EXPECT_EQ(shell::LogBytesToText(nullptr, 0), u"");
}

// Fixture that feeds the page from made-up sources instead of the real machine. The sources read
// the members when they are called, so a test sets drives_, sounds_ or the log before it calls
// WithPage.
class SystemPage : public ShellDialogTest {
protected:
    void SetUp() override {
        ShellDialogTest::SetUp();
        info_ = SystemInformation{};
        std::strcpy(info_.processor_name, "Test CPU 9000");
        info_.cpu_frequency = 360000;
        info_.memory.total_phys = 16ull << 30;
        std::u16string os = u"Test OS 1";
        // The copy brings no terminator; the zeroed structure supplies it.
        std::copy(os.begin(), os.end(), info_.os_name);
        // The flags decide what is listed: the stick has none and is left out, although it keeps
        // its place, index 1, in the table.
        drives_ = {{"/", "/dev/sda1", platform::kDriveFixed | platform::kDriveRoot},
                   {"/media/stick", "/dev/sdb1", 0},
                   {"/tmp", "tmpfs", platform::kDriveTemporary}};
        log_ = folders_.dir().path() / "run.log";
        sources_.system = [this] { return &info_; };
        sources_.drives = [this] { return drives_; };
        sources_.drive_space = [this](const platform::drive_entry& d, platform::drive_space* s) {
            // Records each query, so a test can tell which drives the page asked about and how
            // often.
            asked_.push_back(d.mount_point);
            s->label = d.mount_point == "/" ? u"root" : u"scratch";
            // 1536 bytes is one and a half KB and shows as 1KB, so the fraction is cut off and not
            // rounded up.
            s->free_bytes = 1536;
            s->total_bytes = 3ull << 20;
            return true;
        };
        sources_.read_log = [this] { return shell::ReadLogFile(log_.u16string()); };
        sources_.adapter = [] {
            return shell::DeviceVersion{u"Test Adapter",
                                        27ull << 48 | 21ull << 32 | 14ull << 16 | 5123};
        };
        sources_.sound_devices = [this] { return sounds_; };
    }

    void WriteLog(const std::u16string& text) {
        // Binary mode keeps the line ends and the bytes of each character exactly as written.
        std::ofstream out(log_, std::ios::binary);
        out.write("\xFF\xFE", 2);
        for (char16_t c : text) {
            // Low byte first, to agree with the FF FE mark: U+00E9 becomes E9 00.
            const char b[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
            out.write(b, 2);
        }
    }

    // Opens the sheet at the page, runs `act` on it, then (once `ready`
    // holds, when given) `then`, and closes it.
    void WithPage(std::function<void(dlg::handle page)> act,
                  std::function<bool(dlg::handle page)> ready = {},
                  std::function<void(dlg::handle page)> then = {}) {
        // The page's own template and procedure in place of the kit page.
        shell_->templates().add(shell::SystemPageTemplate());
        // Puts the page under test, with this fixture's sources, into the slot of the sheet that
        // is opened below.
        shell_->pages()[4] = {135, [this] { return shell::MakeSystemPage(*shell_, sources_); }};
        dialog_testing::Script script;
        script.When(
            "the page", [&] { return Sheet() != nullptr && shell_->sheet().page != nullptr; },
            [&] {
                act(shell_->sheet().page);
                // Without a condition to wait for, the sheet is closed in the same step, so act
                // must have finished its work when it returns. An act whose effect comes later,
                // such as a click, needs ready.
                if (!ready)
                    Click(SheetItem(shell::kSheetClose));
            });
        if (ready) {
            script.When(
                "the page's answer", [&] { return ready(shell_->sheet().page); },
                [&] {
                    if (then)
                        then(shell_->sheet().page);
                    Click(SheetItem(shell::kSheetClose));
                });
        }
        // The script is handed over first because OpenOptionsSheet returns only once the sheet has
        // closed. That also keeps the locals captured by reference alive while the steps run.
        Drive(script);
        shell::OpenOptionsSheet(*shell_, Shell.MainWindow, 41011);
        // The expectations sit inside the steps, so a step that never ran would otherwise pass
        // unnoticed.
        EXPECT_TRUE(script.finished()) << script.failure;
    }

    std::u16string Text(dlg::handle page, std::int32_t id) { return System().item_text(page, id); }

    SystemInformation info_{};
    std::vector<platform::drive_entry> drives_;
    std::vector<shell::DeviceVersion> sounds_;
    std::vector<std::string> asked_;
    std::filesystem::path log_;
    shell::SystemPageSources sources_;
};

TEST_F(SystemPage, TheSummaryShowsTheMachine) {
    // Version parts of 1, 2, 3 and 4 make the padding visible in the expected 1.02.03.0004.
    sounds_ = {{u"Test Sound", 1ull << 48 | 2ull << 32 | 3ull << 16 | 4}};
    WithPage([&](dlg::handle page) {
        EXPECT_EQ(Text(page, shell::kSysCpu), u"Test CPU 9000");
        EXPECT_EQ(Text(page, shell::kSysClock), u"3.60GHz");
        EXPECT_EQ(Text(page, shell::kSysMemory), u"16.00GB");
        EXPECT_EQ(Text(page, shell::kSysOs), u"Test OS 1");
        EXPECT_EQ(Text(page, shell::kSysGraphics), u"Test Adapter");
        EXPECT_EQ(Text(page, shell::kSysGraphicsVersion), u"27.21.14.5123");
        EXPECT_EQ(Text(page, shell::kSysSound), u"Test Sound");
        EXPECT_EQ(Text(page, shell::kSysSoundVersion), u"1.02.03.0004");
        // The page opens on the summary, with the log view hidden and its toggle unchecked.
        EXPECT_FALSE(System().is_visible(System().item(page, shell::kSysDetail)));
        EXPECT_EQ(System().is_checked(page, shell::kSysDetailToggle), BST_UNCHECKED);
    });
}

TEST_F(SystemPage, WithoutASoundDeviceItsFieldsShowNothing) {
    WithPage([&](dlg::handle page) {
        EXPECT_EQ(Text(page, shell::kSysSound), u"");
        EXPECT_EQ(Text(page, shell::kSysSoundVersion), u"0.00.00.0000");
    });
}

TEST_F(SystemPage, FlaggedDrivesAreListedAndTheTemporaryOneSelected) {
    WithPage([&](dlg::handle page) {
        const dlg::handle combo = System().item(page, shell::kSysDrives);
        ASSERT_EQ(System().combo_count(combo), 2) << "the stick holds nothing of ours";
        EXPECT_EQ(System().combo_item(combo, 0), u"/");
        EXPECT_EQ(System().combo_item(combo, 1), u"/tmp");
        // The list position is 1 but the table index is 2, because the stick between the two
        // drives was skipped. The page needs the index to find the right entry.
        EXPECT_EQ(System().combo_item_data(combo, 1), 2) << "the table index";
        EXPECT_EQ(System().combo_selection(combo), 1);
        EXPECT_EQ(Text(page, shell::kSysDriveLabel), u"scratch");
        EXPECT_EQ(Text(page, shell::kSysDriveFree), u"1KB");
        EXPECT_EQ(Text(page, shell::kSysDriveTotal), u"3.00MB");
        // Only the selected drive is queried, and just once; "/" is not asked about until it is
        // chosen.
        EXPECT_EQ(asked_, (std::vector<std::string>{"/tmp"}));

        System().combo_select(combo, 0);
        // The selection is changed from code, so the test sends the notification itself, with the
        // code in the high word and the control id in the low word.
        System().send_message(page, WM_COMMAND,
                              std::uintptr_t{CBN_SELCHANGE} << 16 | shell::kSysDrives,
                              reinterpret_cast<std::intptr_t>(combo));
        EXPECT_EQ(Text(page, shell::kSysDriveLabel), u"root");
        // With nothing selected the fields must be emptied and not keep the figures of the last
        // drive.
        System().combo_select(combo, -1);
        System().send_message(page, WM_COMMAND,
                              std::uintptr_t{CBN_SELCHANGE} << 16 | shell::kSysDrives,
                              reinterpret_cast<std::intptr_t>(combo));
        for (std::int32_t id : {shell::kSysDriveLabel, shell::kSysDriveFree, shell::kSysDriveTotal})
            EXPECT_EQ(Text(page, id), u"") << id;
    });
}

TEST_F(SystemPage, WithoutATemporaryDriveTheFirstIsSelected) {
    // Takes away "/tmp", the last entry and the only one flagged as temporary.
    drives_.pop_back();
    WithPage([&](dlg::handle page) {
        EXPECT_EQ(System().combo_selection(System().item(page, shell::kSysDrives)), 0);
        EXPECT_EQ(Text(page, shell::kSysDriveLabel), u"root");
    });
}

TEST_F(SystemPage, TheDetailedViewShowsTheLogInItsColours) {
    WriteLog(u"[Information]\r\nCPU Vendor: Test");
    std::u16string text;
    WithPage(
        [&](dlg::handle page) {
            // Read before the toggle is clicked: the log text is already in the hidden box when
            // the page opens.
            text = Text(page, shell::kSysDetail);
            Click(System().item(page, shell::kSysDetailToggle));
        },
        [&](dlg::handle page) {
            return System().is_checked(page, shell::kSysDetailToggle) == BST_CHECKED;
        },
        [&](dlg::handle page) {
            const dlg::handle detail = System().item(page, shell::kSysDetail);
            // The summary's controls have to be disabled as well as hidden, so that the keyboard
            // cannot reach them behind the log view.
            for (std::int32_t id :
                 {1217, 1218, 1219, 1220, 1221, 1222, 1223, 1224, 1225, 1226, 1227, 1356}) {
                const dlg::handle h = System().item(page, id);
                EXPECT_FALSE(System().is_visible(h)) << id;
                EXPECT_FALSE(System().is_enabled(h)) << id;
            }
            EXPECT_TRUE(System().is_visible(detail));
            EXPECT_TRUE(System().is_enabled(detail));
            EXPECT_EQ(shell_->repaint_window(), detail);
            // The box is given its colours while it is drawn, so a frame has to be presented
            // before they can be checked.
            System().present();
            const dlg::window_state* s = System().state(detail);
            ASSERT_TRUE(s->coloured);
            EXPECT_EQ(s->colours, (dlg::static_colours{true, 0xC8C8C8, 0x1E1E1E}));
            EXPECT_FALSE(System().state(System().item(page, shell::kSysCpu))->coloured);

            // Switches back without a click: the box is unchecked first, because the page looks at
            // its state when the command arrives.
            System().check_button(page, shell::kSysDetailToggle, BST_UNCHECKED);
            System().send_message(page, WM_COMMAND, shell::kSysDetailToggle, 0);
            EXPECT_FALSE(System().is_visible(detail));
            EXPECT_TRUE(System().is_visible(System().item(page, shell::kSysCpu)));
            EXPECT_TRUE(System().is_enabled(System().item(page, shell::kSysCpu)));
            // The detail box is the repaint window only while it is shown; going back to the
            // summary must clear it.
            EXPECT_EQ(shell_->repaint_window(), nullptr);
        });
    EXPECT_EQ(text, u"[Information]\r\nCPU Vendor: Test");
}

TEST_F(SystemPage, CopyPutsTheLogWithoutItsMarkOnTheClipboard) {
    WriteLog(u"line one\r\nline two \u00e9");
    // A known text beforehand lets the wait below notice the moment the copy arrives.
    platform::window::set_clipboard_text(u"before");
    WithPage([&](dlg::handle page) { Click(System().item(page, shell::kSysCopy)); },
             [&](dlg::handle) { return platform::window::clipboard_text() != u"before"; });
    EXPECT_EQ(platform::window::clipboard_text(), u"line one\r\nline two \u00e9");
}

TEST_F(SystemPage, WithoutALogTheViewIsEmptyAndCopyDoesNothing) {
    platform::window::set_clipboard_text(u"before");
    std::u16string detail = u"?";
    WithPage([&](dlg::handle page) {
        detail = Text(page, shell::kSysDetail);
        // Sent and not posted, so the command has been handled in full before the sheet is closed
        // and the clipboard is compared.
        System().send_message(page, WM_COMMAND, shell::kSysCopy, 0);
    });
    EXPECT_EQ(detail, u"");
    EXPECT_EQ(platform::window::clipboard_text(), u"before");
}

TEST_F(SystemPage, ItsTooltipsExplainTheViewAndCopyButtons) {
    WithPage([&](dlg::handle page) {
        for (std::int32_t id : {shell::kSysDetailToggle, shell::kSysCopy}) {
            EXPECT_NE(System().user_data(System().item(page, id)), nullptr) << id;
        }
    });
}

}  // namespace system_page_test
