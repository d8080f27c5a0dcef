/*
 * Builds and runs a settings page that shows a summary of the machine and, behind a check box, the
 * text of a log. SystemPageTemplate lays the log's edit control over the summary, and
 * MakeSystemPage returns the procedure that drives the window. On WM_INITDIALOG the procedure
 * fills the page from the SystemPageSources callbacks; after that only a drive choice and the Copy
 * button call a source again. All copies of the procedure share one state, whose log, drives and
 * fonts WM_DESTROY releases. Each callback is tested before it is called, so any of them may be
 * left unset.
 */
#include "shell/system_page.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/system/system_report.h"
#include "base/text/dialog_texts.h"
#include "base/text/font_descriptions.h"
#include "base/work_buffer.h"
#include "device/gfx/d3d_application.h"
#include "device/sound/direct_sound.h"
#include "platform/codepage.h"
#include "platform/format.h"
#include "platform/window.h"
#include "shell/dialog_framework.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_templates.h"
#include "shell/dialog_utilities.h"
#include "shell/options_sheet.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_system;
using platform::dialog::units;
namespace style = platform::dialog::style;

// ToggleView hides and disables exactly these controls for the detailed view and brings them back
// afterwards. A new value control must be added here too, or it stays active under the log. The
// check box and the Copy button are left out because both views need them.
constexpr std::array<std::int32_t, 12> kValueControls = {
    kSysCpu,       kSysOs,         kSysClock,    kSysMemory,          kSysDrives, kSysDriveLabel,
    kSysDriveFree, kSysDriveTotal, kSysGraphics, kSysGraphicsVersion, kSysSound,  kSysSoundVersion};

// Null text and text that utf8_to_utf16 cannot convert both become an empty string, so a missing
// figure shows as a blank label.
std::u16string Narrow(const char* text) {
    return text ? platform::utf8_to_utf16(text).value_or(u"") : u"";
}

std::u16string Bytes(std::uint64_t value) {
    return Narrow(FormatByteSizeUnsigned(value));
}

std::optional<std::u16string> ReadLog(const SystemPageSources& sources) {
    return sources.read_log ? sources.read_log() : std::nullopt;
}

class SystemPage {
public:
    SystemPage(DialogShell& shell, SystemPageSources sources)
        : shell_(shell), state_(std::make_shared<State>()) {
        state_->sources = std::move(sources);
    }

    std::intptr_t operator()(handle page, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
        dialog_system* system = shell_.system();
        if (!system)
            return 0;
        switch (message) {
            case WM_INITDIALOG:
                Init(*system, page);
                return 1;
            case WM_COMMAND:
                return Command(*system, page, static_cast<std::int32_t>(wparam & 0xFFFF),
                               static_cast<std::uint16_t>((wparam >> 16) & 0xFFFF));
            case WM_CTLCOLORSTATIC: {
                auto* colours = reinterpret_cast<platform::dialog::static_colours*>(wparam);
                const auto control = reinterpret_cast<handle>(lparam);
                // Win32 sends WM_CTLCOLORSTATIC for a read-only edit control, which is how the
                // log's view gets here. Other controls keep their default colours, and so does the
                // log until Init has set the brush flag.
                if (!colours || !state_->brush || system->id_of(control) != kSysDetail)
                    return 0;
                colours->opaque = true;
                colours->text = state_->text_colour;
                colours->background = state_->back_colour;
                return 1;
            }
            case WM_DESTROY:
                // The shell keeps the repaint window beyond the life of this page, so it is
                // released here, and only if it is this page's own.
                if (shell_.repaint_window() == system->item(page, kSysDetail))
                    SetRepaintSubclass(shell_, nullptr);
                state_->log.clear();
                state_->log.shrink_to_fit();
                state_->brush = false;
                state_->text_colour = 0;
                state_->back_colour = 0;
                state_->drives.clear();
                if (state_->font)
                    state_->font->reset();
                if (state_->console_font)
                    state_->console_font->reset();
                return 1;
            default:
                if (message == kPageDpiChanged) {
                    if (state_->font)
                        state_->font->apply_size(wparam, true, false);
                    if (state_->console_font)
                        state_->console_font->apply_size(wparam, true, false);
                    return 1;
                }
                return 0;
        }
    }

private:
    struct State {
        SystemPageSources sources;
        std::unique_ptr<DialogFontHolder> font;
        std::unique_ptr<DialogFontHolder> console_font;
        std::u16string log;
        // Set once the two colours below are valid; before that and after WM_DESTROY the procedure
        // declines to colour the log.
        bool brush = false;
        std::uint32_t text_colour = 0;
        std::uint32_t back_colour = 0;
        std::vector<platform::drive_entry> drives;
    };

    void Init(dialog_system& system, handle page) {
        AttachPageToSheet(shell_, page);
        DialogTarget target(system, page);
        const FontSpec description = ApplyDialogText(&target, "135");
        state_->font = std::make_unique<DialogFontHolder>(system);
        state_->font->apply(page, description, false, true);
        const handle detail = system.item(page, kSysDetail);
        // The console font goes on after the page's font, so the log's control ends up with the
        // console font. The spec is a copy, which leaves the shared set unchanged when the height
        // is altered.
        if (const FontSet* console = GetConsoleFontSpec()) {
            FontSpec spec = (*console)[0];
            const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
            // lround takes halves away from zero, so the fallback of 8.5 gives 9 points. The minus
            // sign below matters: to Windows a negative lfHeight means character height, a
            // positive one cell height.
            const float points = info ? info->consolesize : 8.5f;
            spec.logfont.lfHeight =
                -platform::dialog::points_to_pixels(static_cast<float>(std::lround(points)));
            state_->console_font = std::make_unique<DialogFontHolder>(system);
            state_->console_font->apply(detail, spec, false, false);
        }

        state_->text_colour = kDetailTextColour;
        state_->back_colour = kDetailBackColour;
        state_->brush = true;
        // The template creates the log's control visible, so it is hidden here to agree with the
        // unchecked box. From then on ToggleView keeps the two in step.
        system.check_button(page, kSysDetailToggle, BST_UNCHECKED);
        system.show(detail, false);

        const SystemPageSources& sources = state_->sources;
        // The log's control is filled once, here. Lines written later do not appear in it, though
        // Copy picks them up because it reads the log again.
        state_->log = ReadLog(sources).value_or(u"");
        system.set_text(detail, state_->log);

        if (const SystemInformation* info = sources.system ? sources.system() : nullptr) {
            system.set_item_text(page, kSysCpu, Narrow(info->processor_name));
            system.set_item_text(page, kSysClock, FormatClock(info->cpu_frequency));
            system.set_item_text(page, kSysMemory, Bytes(info->memory.total_phys));
            system.set_item_text(page, kSysOs, info->os_name);
        }

        FillDrives(system, page);

        const DeviceVersion adapter = sources.adapter ? sources.adapter() : DeviceVersion{};
        system.set_item_text(page, kSysGraphics, adapter.description);
        system.set_item_text(page, kSysGraphicsVersion, FormatDriverVersion(adapter.version));
        const std::vector<DeviceVersion> sounds =
            sources.sound_devices ? sources.sound_devices() : std::vector<DeviceVersion>{};
        // Only the first sound device is shown. With none, the description is empty and version 0
        // reads "0.00.00.0000".
        const DeviceVersion sound = sounds.empty() ? DeviceVersion{} : sounds.front();
        system.set_item_text(page, kSysSound, sound.description);
        system.set_item_text(page, kSysSoundVersion, FormatDriverVersion(sound.version));

        AttachExplanations(
            shell_, page,
            shell_.Explanations(135, {{kSysDetailToggle, 30},
                                      {kSysCopy, 31},
                                      {kExplanationEndControl, kExplanationEndText}}));
    }

    // Fills the combo box and picks a drive: the last one flagged kDriveTemporary, else the first
    // one listed, else none (-1). Entries with flags 0 are not listed but keep their place in
    // state_->drives.
    void FillDrives(dialog_system& system, handle page) {
        const handle combo = system.item(page, kSysDrives);
        system.combo_reset(combo);
        state_->drives = state_->sources.drives ? state_->sources.drives()
                                                : std::vector<platform::drive_entry>{};
        // ShowDrive refuses an index of kDriveTableSize or more, so entries beyond it are cut off
        // here rather than listed without figures.
        if (state_->drives.size() > platform::kDriveTableSize)
            state_->drives.resize(platform::kDriveTableSize);
        int selected = -1;
        int first = -1;
        for (std::size_t i = 0; i < state_->drives.size(); ++i) {
            const platform::drive_entry& drive = state_->drives[i];
            if (drive.flags == 0)
                continue;
            const int item =
                system.combo_add(combo, platform::utf8_to_utf16(drive.mount_point).value_or(u""));
            // The item's position can differ from the drive's index. If drive 0 has flags 0, drive
            // 1 may become item 0, and its item data must still say 1.
            system.combo_set_item_data(combo, item, static_cast<std::intptr_t>(i));
            if (first < 0)
                first = item;
            if (drive.flags & platform::kDriveTemporary)
                selected = item;
        }
        system.combo_select(combo, selected >= 0 ? selected : first);
        // Sends the page the same message a user's choice would, so Command and ShowDrive fill the
        // labels at once. With control id 1356 and CBN_SELCHANGE being 1, wparam is 65536 + 1356 =
        // 66892.
        system.send_message(page, WM_COMMAND,
                            static_cast<std::uintptr_t>(CBN_SELCHANGE) << 16 |
                                static_cast<std::uintptr_t>(kSysDrives),
                            reinterpret_cast<std::intptr_t>(combo));
        FitComboDropWidth(shell_, combo);
    }

    // No selection, an index out of range, an unset source and a failed query all end in the loop
    // at the bottom, which blanks the three labels so that no figures of another drive remain.
    void ShowDrive(dialog_system& system, handle page) {
        const handle combo = system.item(page, kSysDrives);
        const int item = system.combo_selection(combo);
        const std::intptr_t index = item < 0 ? -1 : system.combo_item_data(combo, item);
        platform::drive_space space;
        if (index >= 0 && index < static_cast<std::intptr_t>(platform::kDriveTableSize) &&
            index < static_cast<std::intptr_t>(state_->drives.size()) &&
            state_->sources.drive_space &&
            state_->sources.drive_space(state_->drives[static_cast<std::size_t>(index)], &space)) {
            system.set_item_text(page, kSysDriveLabel, space.label);
            system.set_item_text(page, kSysDriveFree, Bytes(space.free_bytes));
            system.set_item_text(page, kSysDriveTotal, Bytes(space.total_bytes));
            return;
        }
        for (std::int32_t id : {kSysDriveLabel, kSysDriveFree, kSysDriveTotal})
            system.set_item_text(page, id, u"");
    }

    // The log and the summary overlap, so the outgoing controls are hidden before the incoming
    // ones are shown. They are disabled as well, so that a hidden control takes no input.
    void ToggleView(dialog_system& system, handle page) {
        const bool detailed = system.is_checked(page, kSysDetailToggle) == BST_CHECKED;
        const handle detail = system.item(page, kSysDetail);
        if (detailed) {
            for (std::int32_t id : kValueControls) {
                const handle h = system.item(page, id);
                system.enable(h, false);
                system.show(h, false);
            }
            system.enable(detail, true);
            system.show(detail, true);
            SetRepaintSubclass(shell_, detail);
        } else {
            system.enable(detail, false);
            system.show(detail, false);
            if (shell_.repaint_window() == detail)
                SetRepaintSubclass(shell_, nullptr);
            for (std::int32_t id : kValueControls) {
                const handle h = system.item(page, id);
                system.enable(h, true);
                system.show(h, true);
            }
        }
    }

    std::intptr_t Command(dialog_system& system, handle page, std::int32_t id, std::uint16_t code) {
        switch (id) {
            case kSysDetailToggle:
                ToggleView(system, page);
                return 1;
            case kSysCopy: {
                // Mend: the log goes to the clipboard as text (its byte order
                // mark dropped), not as its raw bytes.
                const std::optional<std::u16string> log = ReadLog(state_->sources);
                // A failed read leaves the clipboard as it was; the button counts as handled
                // either way.
                if (log)
                    platform::window::set_clipboard_text(*log);
                return 1;
            }
            case kSysDrives:
                if (code == CBN_SELCHANGE) {
                    ShowDrive(system, page);
                    return 1;
                }
                return 0;
            default:
                return 0;
        }
    }

    DialogShell& shell_;
    // Shared: the dialog system copies the procedure.
    std::shared_ptr<State> state_;
};

}  // namespace

// Digits are cut, not rounded: 369999 gives 369999 / 100000 = 3 and 369 % 100 = 69, so "3.69GHz".
// 99999 still gives "999.99MHz", and 5 gives "0.05MHz".
std::u16string FormatClock(std::uint32_t c) {
    if (c > 99999)
        return platform::format(u"%d.%02dGHz", c / 100000, (c / 1000) % 100);
    return platform::format(u"%d.%02dMHz", c / 100, c % 100);
}

// Each part is masked to 16 bits, and the parts after the first are padded: 0x0009000100020003
// gives "9.01.02.0003".
std::u16string FormatDriverVersion(std::uint64_t v) {
    return platform::format(u"%d.%02d.%02d.%04d", static_cast<std::uint32_t>((v >> 48) & 0xFFFF),
                            static_cast<std::uint32_t>((v >> 32) & 0xFFFF),
                            static_cast<std::uint32_t>((v >> 16) & 0xFFFF),
                            static_cast<std::uint32_t>(v & 0xFFFF));
}

// Builds each character from two bytes, low byte first, so the result does not depend on the
// machine's byte order. The five bytes FF FE 41 00 42 give two units, 0xFEFF and 0x0041; the odd
// byte is ignored, the mark goes, and "A" remains.
std::u16string LogBytesToText(const std::byte* bytes, std::size_t size) {
    std::u16string text;
    if (!bytes)
        return text;
    const std::size_t units = size / 2;
    text.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        text.push_back(static_cast<char16_t>(std::to_integer<unsigned>(bytes[2 * i]) |
                                             std::to_integer<unsigned>(bytes[2 * i + 1]) << 8));
    }
    if (!text.empty() && text.front() == u'\uFEFF')
        text.erase(0, 1);
    return text;
}

std::optional<std::u16string> ReadLogFile(const std::u16string& path) {
    if (path.empty())
        return std::nullopt;
    const platform::local_buffer bytes = LoadLocalizedFileOwned(path.c_str());
    // A file with no bytes counts as unreadable too, while one holding only a byte order mark
    // gives an empty text.
    if (bytes.empty())
        return std::nullopt;
    return LogBytesToText(bytes.data(), bytes.size());
}

SystemPageSources ProgramSystemSources() {
    SystemPageSources sources;
    sources.system = GetSystemInformation;
    sources.drives = [] { return platform::drive_table(platform::read_drive_facts()); };
    sources.drive_space = platform::read_drive_space;
    sources.read_log = [] {
        const char16_t* path = GetLogFilePath();
        return ReadLogFile(path ? path : u"");
    };
    sources.adapter = [] {
        DeviceVersion adapter;
        if (g_D3DApplication) {
            const D3DADAPTER_IDENTIFIER9& id = g_D3DApplication->adapter_identifier;
            // Description is a fixed-size char array. strnlen stops at its end if no terminator is
            // found, and the temporary string supplies one for Narrow.
            adapter.description =
                Narrow(std::string(id.Description, strnlen(id.Description, sizeof id.Description))
                           .c_str());
            adapter.version = static_cast<std::uint64_t>(id.DriverVersion);
        }
        return adapter;
    };
    sources.sound_devices = [] {
        std::vector<DeviceVersion> devices;
        for (const DSDriverInfo& driver : DSDriverList) {
            // The cast comes before the shift, so the high half reaches the top 32 bits instead of
            // being lost in a 32-bit shift. FormatDriverVersion then prints the two parts of
            // version_high first.
            devices.push_back({driver.name, static_cast<std::uint64_t>(driver.version_high) << 32 |
                                                driver.version_low});
        }
        return devices;
    };
    return sources;
}

// The log covers x 7 to 344 and y 3 to 187, which takes in the whole summary. The check box and
// the button start at y 194, so they can be reached in both views.
platform::dialog::dialog_template SystemPageTemplate() {
    platform::dialog::dialog_template t;
    t.number = 135;
    t.units = kOptionsPageUnits;
    t.style = style::child | style::visible;
    constexpr std::uint32_t kShown = style::visible;
    constexpr std::uint32_t kStop = style::visible | style::tab_stop;
    // Frames and fixed labels have id -1 because no code looks them up; ToggleView therefore has
    // no way to address them.
    const auto group = [](const char16_t* text, int x, int y, int w, int h) {
        return control_template{-1, control_kind::group_box, units(x, y, w, h), kShown, text};
    };
    const auto value = [](std::int32_t id, int x, int y, int w) {
        return control_template{id, control_kind::label, units(x, y, w, 9), kShown, u""};
    };
    const auto label = [](const char16_t* text, int x, int y, int w) {
        return control_template{-1, control_kind::label, units(x, y, w, 9), kShown, text};
    };
    // The detailed view first, over the summary's frames and labels, which
    // stay when it shows.
    t.controls = {
        control_template{
            kSysDetail, control_kind::edit, units(7, 3, 337, 184),
            style::visible | style::multiline | style::read_only | style::vertical_scroll, u""},
        group(u"CPU", 7, 3, 337, 23),
        value(kSysCpu, 14, 13, 323),
        group(u"Clock Speed", 7, 28, 80, 23),
        value(kSysClock, 14, 38, 66),
        group(u"Memory", 91, 28, 80, 23),
        value(kSysMemory, 98, 38, 66),
        group(u"OS", 175, 28, 169, 23),
        value(kSysOs, 182, 38, 155),
        group(u"Drive", 7, 53, 337, 37),
        control_template{kSysDrives, control_kind::combo_box, units(14, 63, 70, 80), kStop, u""},
        value(kSysDriveLabel, 90, 65, 247),
        label(u"Free", 14, 78, 30),
        value(kSysDriveFree, 46, 78, 120),
        label(u"Total", 172, 78, 30),
        value(kSysDriveTotal, 204, 78, 133),
        group(u"Graphics", 7, 92, 337, 23),
        value(kSysGraphics, 14, 102, 220),
        label(u"Version", 240, 102, 30),
        value(kSysGraphicsVersion, 272, 102, 65),
        group(u"Sound", 7, 117, 337, 23),
        value(kSysSound, 14, 127, 220),
        label(u"Version", 240, 127, 30),
        value(kSysSoundVersion, 272, 127, 65),
        control_template{kSysDetailToggle, control_kind::check_box, units(7, 194, 90, 14), kStop,
                         u"Detailed &View"},
        control_template{kSysCopy, control_kind::button, units(101, 194, 60, 14), kStop, u"&Copy"},
    };
    return t;
}

// Each call makes a page with a state of its own. The shell is held by reference and must outlive
// the procedure and its copies.
platform::dialog::procedure_fn MakeSystemPage(DialogShell& shell, SystemPageSources sources) {
    return SystemPage(shell, std::move(sources));
}

}  // namespace shell
