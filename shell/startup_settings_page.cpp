/*
 * Drives the settings page of the start-up dialog: clicks and list choices become registry values
 * and in-memory settings, and the controls are then filled again from the result. A message enters
 * at the page object's call operator, WM_COMMAND goes on to Command, and the display handlers
 * finish in Reload, which runs LoadDisplaySettings and refills the controls. Values therefore have
 * to be written before Reload is called. WM_INITDIALOG must come first, because it creates the
 * fonts and fills the lists whose item data later handlers use as indexes. Settings and display
 * state live outside the page, behind pointers in its config.
 */
#include "shell/startup_settings_page.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/pad_settings.h"
#include "app/settings.h"
#include "base/lang/language_settings.h"
#include "base/log.h"
#include "base/ports.h"
#include "base/store/registry.h"
#include "base/text/dialog_texts.h"
#include "base/text/font_descriptions.h"
#include "base/text/product_info.h"
#include "device/gfx/d3d_constants.h"
#include "platform/format.h"
#include "platform/window.h"
#include "shell/dialog_framework.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_utilities.h"
#include "shell/display_controls.h"
#include "shell/language_dialog.h"
#include "shell/options_sheet.h"
#include "shell/update_check_port.h"

namespace shell {

namespace {

using platform::dialog::dialog_system;

constexpr const char16_t* kPageSection = u"main";
constexpr std::uint32_t kRelaunchFailedText = 245;
constexpr std::uint32_t kHighestOnAdapterText = 232;

// The check boxes written together.
constexpr std::int32_t kDisplayBoxes[] = {
    kFullColorCheck,   kVsyncCheck, kShadersCheck,   kHardwareCursorCheck, kMipmapsCheck,
    kCompositionCheck, kWheelCheck, kMovieSkipCheck, kNewMovieCheck,       kD3D9On12Check};

// The values a reset deletes.
constexpr const char16_t* kResetValues[] = {
    u"Fullscreen",     u"Fullcolor",   u"DepthFormat",    u"FieldReduce", u"CharReduce",
    u"HWCursor",       u"Vsync",       u"ShaderEnable",   u"WheelEnable", u"MipMap",
    u"DwmComposition", u"D3D9On12",    u"MovieSkip",      u"EvrMode2",    u"ScreenWidth",
    u"ScreenHeight",   u"RefreshRate", u"DisplayAdapter", u"PadEnable",   u"PadState",
    u"PadIdentity"};

// `fallback` has to be the value that applies when the registry holds no entry, since it is handed
// over as the default. The casts keep the bit pattern: -1 goes out as 0xFFFFFFFF.
void WritePageValue(std::int32_t value, std::int32_t fallback, const char16_t* name) {
    RegWriteDwordUnlessDefault(
        {static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(fallback)}, kPageSection,
        name);
}

// Unlike WritePageValue this names no default, so it suits values that must be present in the
// registry even when they are ordinary ones, such as the zeros that Reset writes.
void WriteValue(std::int32_t value, const char16_t* name) {
    RegWriteDword(static_cast<std::uint32_t>(value), kPageSection, name);
}

// The page's procedure as a callable object. Copies share one State, so the fonts made at
// WM_INITDIALOG are found by whichever copy receives WM_DESTROY; State itself cannot be copied
// because it owns the fonts through unique_ptr. The shell is held by reference and must outlive
// the page.
class StartupSettingsPage {
public:
    StartupSettingsPage(DialogShell& shell, StartupSettingsConfig config)
        : shell_(shell), state_(std::make_shared<State>()) {
        state_->config = std::move(config);
    }

    // Returns 1 for a message that was dealt with and 0 for one left to the default handling.
    // Without a dialog system there are no controls to work on, so the message is left alone.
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
                // The low 16 bits are the control's id and the high 16 bits the notification code:
                // 0x00010005 is code 1 from control 5.
                return Command(*system, page, static_cast<std::int32_t>(wparam & 0xFFFF),
                               static_cast<std::uint16_t>((wparam >> 16) & 0xFFFF));
            case WM_NOTIFY: {
                // The pointer is cast before the kind of notification is known, so only the common
                // header may be read until code and id have been checked.
                const auto* info =
                    reinterpret_cast<const platform::dialog::split_dropdown_info*>(lparam);
                if (!info || info->header.code != BCN_DROPDOWN ||
                    static_cast<std::int32_t>(info->header.id_from) != kHighestResolution) {
                    return 0;
                }
                AdapterMenu(*system, page, info->header.from);
                return 1;
            }
            case WM_DESTROY:
                // PadDeviceChosen does nothing while this selector is disabled, so a selection
                // change that arrives during the teardown cannot overwrite the stored pad.
                system->enable(system->item(page, kPadDeviceSelector), false);
                if (state_->font)
                    state_->font->reset();
                if (state_->mono_font)
                    state_->mono_font->reset();
                return 1;
            default:
                // `wparam` is handed to apply_size as the size, and a nonzero `lparam` forces the
                // fonts to be applied.
                if (message == kPageDpiChanged) {
                    const bool force = lparam != 0;
                    const bool remade =
                        state_->font && state_->font->apply_size(wparam, true, force);
                    // When apply_size reports true for the page's font, the list's font is forced
                    // too, so that the two change together even if `lparam` did not ask for it.
                    if (state_->mono_font)
                        state_->mono_font->apply_size(wparam, true, force || remade);
                    // Done after the fonts, because the width of the text depends on the font in
                    // use.
                    if (const handle connect = system->item(page, kConnectCheck))
                        FitControlToText(*system, connect);
                    return 1;
                }
                return 0;
        }
    }

private:
    struct State {
        // The `settings`, `display` and `device` pointers are used without a test, so the config
        // must supply them. The callbacks for the standard size, publishing, languages, relaunch
        // and the menu are tested before use and may be empty.
        StartupSettingsConfig config;
        std::unique_ptr<DialogFontHolder> font;
        std::unique_ptr<DialogFontHolder> mono_font;
    };

    StartupSettingsConfig& Config() { return state_->config; }
    ShellSettings& Settings() { return *state_->config.settings; }
    DisplaySettingsState& Display() { return *state_->config.display; }

    ScreenSize Standard() {
        // Without a callback the standard size is 1280 x 720.
        return Config().standard_size ? Config().standard_size() : ScreenSize{1280, 720};
    }

    // Order matters here: ApplyDialogText supplies the font description that the page's font is
    // made from, the fonts exist before the controls are filled, and the drop widths are fitted
    // after the items are in the lists.
    void Init(dialog_system& system, handle page) {
        DialogTarget target(system, page);
        const FontSpec description = ApplyDialogText(&target, "146");
        state_->font = std::make_unique<DialogFontHolder>(system);
        state_->font->apply(page, description, false, true);
        if (const FontSet* mono = GetMonospaceFontSpec()) {
            FontSpec spec = (*mono)[0];
            const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
            const float points = info ? info->consolesize : 8.5f;
            // Converts points to pixels at 96 dots per inch, 72 points to the inch: 8.5 points
            // give 11.33, rounded to 11 and stored as -11. A negative lfHeight asks for the
            // character height instead of the cell height.
            spec.logfont.lfHeight = -static_cast<std::int32_t>(std::lround(points * 96.0f / 72.0f));
            state_->mono_font = std::make_unique<DialogFontHolder>(system);
            state_->mono_font->apply(system.item(page, kResolutionList), spec, false, false);
        }
        AttachPageToSheet(shell_, page);
        system.set_text(page, GetProductInfo());

        // A missing callback counts as no languages. With fewer than two there is nothing to
        // switch to, so the button is disabled and hidden.
        const std::size_t languages = Config().language_count ? Config().language_count() : 0;
        if (languages <= 1) {
            system.enable(system.item(page, kChangeLanguage), false);
            system.show(system.item(page, kChangeLanguage), false);
        }

        AttachExplanations(
            shell_, page,
            shell_.Explanations(146, {{kFullScreenCheck, 1},
                                      {kFullColorCheck, 2},
                                      {kResolutionList, 94},
                                      {kRestoreResolution, 105},
                                      {kStandardSettings, 119},
                                      {kHighestResolution, 104},
                                      {kVsyncCheck, 100},
                                      {kHardwareCursorCheck, 101},
                                      {kShadersCheck, 107},
                                      {kPadUseCheck, 108},
                                      {kPadModeSelector, 205},
                                      {kPadDeviceSelector, 205},
                                      {kWheelCheck, 127},
                                      {kMovieSkipCheck, 109},
                                      {kNewMovieCheck, 193},
                                      {kMipmapsCheck, 195},
                                      {kCompositionCheck, 196},
                                      {kD3D9On12Check, 199},
                                      {kResetPage, 198},
                                      {kConnectCheck, 160},
                                      {kAutoUpdateCheck, 161},
                                      {kChangeLanguage, 246},
                                      {kExplanationEndControl, kExplanationEndText}}));
        Reload(system, page);

        FillPadControls(shell_, page, Config().pads);
        FitComboDropWidth(shell_, system.item(page, kPadModeSelector));
        RefreshNetworkBoxes(system, page);

        // Posted, not sent, so it is handled after this initialisation has returned. The handler
        // then fits the connect box to its text.
        system.post_message(page, kPageDpiChanged, 0, 0);
        system.set_focus(page);
    }

    // LoadDisplaySettings with this page.
    void Reload(dialog_system& system, handle page) {
        StartupSettingsConfig& c = Config();
        // LoadDisplaySettings works on the display state and not on ShellSettings, so D3D9On12 is
        // copied in before the call and copied back afterwards. Leaving out the first copy would
        // let a stale value replace the user's choice.
        Display().values.d3d9on12 = Settings().D3D9On12;
        const ScreenSize standard = Standard();
        LoadDisplaySettings(Display(), *c.device, c.generations, standard.width, standard.height);
        Settings().D3D9On12 = Display().values.d3d9on12;
        // Runs between loading and filling, so whatever it passes on is the newly loaded state.
        if (c.publish)
            c.publish();
        FillDisplayControls(system, page, Display(), *c.device, c.generations, Settings());
        // The full-screen items are wider than the field.
        FitComboDropWidth(shell_, system.item(page, kResolutionList));
    }

    // Draws the boxes from the settings, not the other way round, so a handler has to update the
    // settings first. Automatic updating needs the network: while ConnectNetwork is 0 its box is
    // disabled but keeps its check mark.
    void RefreshNetworkBoxes(dialog_system& system, handle page) {
        system.check_button(page, kConnectCheck,
                            Settings().ConnectNetwork != 0 ? BST_CHECKED : BST_UNCHECKED);
        system.check_button(page, kAutoUpdateCheck,
                            Settings().AutoUpdate != 0 ? BST_CHECKED : BST_UNCHECKED);
        system.enable(system.item(page, kAutoUpdateCheck), Settings().ConnectNetwork != 0);
    }

    bool Checked(dialog_system& system, handle page, std::int32_t id) {
        // A box in the indeterminate state counts as not checked.
        return system.is_checked(page, id) == BST_CHECKED;
    }

    // Stores the mode in the registry and puts its size and aspect into the display state; refresh
    // rate and adapter go to the registry alone. Fullscreen is not touched, so callers decide that
    // themselves, and they call Reload afterwards to show the result.
    void WriteMode(const DisplayMode& mode) {
        WriteValue(static_cast<std::int32_t>(mode.width), u"ScreenWidth");
        WriteValue(static_cast<std::int32_t>(mode.height), u"ScreenHeight");
        WriteValue(static_cast<std::int32_t>(mode.refresh), u"RefreshRate");
        WriteValue(static_cast<std::int32_t>(mode.adapter), u"DisplayAdapter");
        Display().values.screen_width = static_cast<std::int32_t>(mode.width);
        Display().values.screen_height = static_cast<std::int32_t>(mode.height);
        Display().aspect = AspectOf(Display().values.screen_width, Display().values.screen_height);
    }

    // Switches to full screen in the last listed mode of `adapter`. That is the highest one as
    // long as the list runs upwards within each adapter: with 800 x 600 and then 1920 x 1080 for
    // adapter 0, the backward search meets 1920 x 1080 first.
    void HighestFor(dialog_system& system, handle page, std::uint32_t adapter) {
        const DisplayModeList& modes = Display().fullscreen;
        DisplayMode mode;
        const auto last = std::find_if(modes.rbegin(), modes.rend(),
                                       [&](const DisplayMode& m) { return m.adapter == adapter; });
        if (last != modes.rend()) {
            // Without a listed mode the adapter's desktop mode is taken. If that is missing too,
            // the function returns before any write, so the stored settings stay as they were.
            mode = *last;
        } else if (const std::optional<DisplayMode> desktop =
                       Config().device->DesktopMode(adapter)) {
            mode = *desktop;
            // Makes sure that DisplayAdapter is stored as the adapter that was asked for, whatever
            // number the desktop mode carries.
            mode.adapter = adapter;
        } else {
            LogPrintfW(u"%s: %s %d", u"StartupSettingsPageProc", u"no mode of adapter",
                       static_cast<std::int32_t>(adapter));
            return;
        }
        WriteMode(mode);
        WriteValue(1, u"Fullscreen");
        // Fullcolor is written only on systems before Vista, here and in the other handlers. It is
        // 1 when the mode uses the 32-bit X8R8G8B8 format.
        if (!Config().generations.vista_or_later)
            WriteValue(mode.format == D3DFMT_X8R8G8B8 ? 1 : 0, u"Fullcolor");
        Reload(system, page);
    }

    // Offers one entry for each adapter that has a full-screen mode. Entry n of the menu belongs
    // to element n of `adapters`, so the two lists must keep the same order. Modes of adapters 1,
    // 0, 1 give {0, 1}, shown as numbers 1 and 2; choosing the second entry returns 1 and selects
    // adapter 1.
    void AdapterMenu(dialog_system& system, handle page, handle button) {
        std::vector<std::uint32_t> adapters;
        for (const DisplayMode& m : Display().fullscreen) {
            if (std::find(adapters.begin(), adapters.end(), m.adapter) == adapters.end())
                adapters.push_back(m.adapter);
        }
        std::sort(adapters.begin(), adapters.end());
        // Mend: the language file's template goes through the typed
        // formatter, which never reads an argument it was not given.
        std::vector<std::u16string> items;
        for (const std::uint32_t adapter : adapters) {
            items.push_back(platform::format(ApplicationText(kHighestOnAdapterText),
                                             static_cast<std::int32_t>(adapter + 1)));
        }
        if (items.empty() || !Config().track_menu)
            return;
        const int chosen = Config().track_menu(page, system.screen_rect(button), items);
        // A result that is negative or past the end means that no entry was chosen, and nothing
        // changes.
        if (chosen >= 0 && static_cast<std::size_t>(chosen) < adapters.size())
            HighestFor(system, page, adapters[static_cast<std::size_t>(chosen)]);
    }

    // Writes the whole group whichever box was clicked, so the boxes on screen must already show
    // the current settings. Vsync, cursor, shaders, wheel and colour go to the registry alone; the
    // others are also kept in the shell settings. Options that the system does not offer are
    // skipped, so their boxes cannot overwrite a stored value.
    void WriteBoxes(dialog_system& system, handle page) {
        const SystemGenerations& g = Config().generations;
        ShellSettings& s = Settings();
        const auto on = [&](std::int32_t id) { return Checked(system, page, id) ? 1 : 0; };
        WritePageValue(on(kVsyncCheck), 1, u"Vsync");
        WritePageValue(on(kHardwareCursorCheck), 1, u"HWCursor");
        WritePageValue(on(kShadersCheck), 1, u"ShaderEnable");
        WritePageValue(on(kWheelCheck), 1, u"WheelEnable");
        if (!g.vista_or_later)
            WritePageValue(on(kFullColorCheck), 1, u"Fullcolor");
        s.MipMap = on(kMipmapsCheck);
        WritePageValue(s.MipMap, 1, u"MipMap");
        s.MovieSkip = on(kMovieSkipCheck);
        WritePageValue(s.MovieSkip, 0, u"MovieSkip");
        // Three states: 1 for checked, -1 for unchecked, and 0 for never chosen, which is the
        // default. Using -1 keeps a deliberate "off" distinct from the default, and Reset goes
        // back to 0.
        s.EvrMode2 = on(kNewMovieCheck) ? 1 : -1;
        WritePageValue(s.EvrMode2, 0, u"EvrMode2");
        if (CanDisableComposition(g)) {
            // The box switches composition off, so its meaning is inverted: checked stores 0,
            // unchecked stores 1.
            s.DwmComposition = on(kCompositionCheck) ? 0 : 1;
            WritePageValue(s.DwmComposition, 1, u"DwmComposition");
        }
        if (Config().device->D3D9On12Available()) {
            s.D3D9On12 = on(kD3D9On12Check);
            WritePageValue(s.D3D9On12, 0, u"D3D9On12");
        }
    }

    // Also runs after a click on one of the boxes in kDisplayBoxes, so it has to cope with a
    // full-screen state that has not changed. In windowed mode the size must be smaller than the
    // desktop in both directions. On a 1920 x 1080 desktop 1600 x 900 is kept, while 1920 x 1080
    // or 1280 x 1080 is replaced by the standard size.
    void FullScreenChanged(dialog_system& system, handle page) {
        const bool fullscreen = Checked(system, page, kFullScreenCheck);
        WritePageValue(fullscreen ? 1 : 0, 0, u"Fullscreen");
        if (!fullscreen) {
            const DisplayMode desktop = DesktopOfFirstAdapter(*Config().device);
            DisplayValues& v = Display().values;
            // Compared as 64-bit signed numbers, because the desktop's size is unsigned: in a
            // 32-bit comparison a negative width would turn into a huge one.
            const bool smaller = v.screen_width < static_cast<std::int64_t>(desktop.width) &&
                                 v.screen_height < static_cast<std::int64_t>(desktop.height);
            if (!smaller) {
                const ScreenSize standard = Standard();
                v.screen_width = standard.width;
                v.screen_height = standard.height;
                Display().aspect = AspectOf(v.screen_width, v.screen_height);
                // The entries are deleted, not rewritten, so that the old size does not come back
                // with the Reload below.
                RegDeleteSetting(kPageSection, u"ScreenWidth");
                RegDeleteSetting(kPageSection, u"ScreenHeight");
                RegDeleteSetting(kPageSection, u"DisplayAdapter");
            }
        }
        Reload(system, page);
    }

    // The item data counts through two lists joined end to end, XInput pads first and DirectInput
    // devices after them. With two XInput pads, value 1 is xinput[1] and value 2 is direct[0].
    // FillPadControls has to number the items in the same way.
    void PadDeviceChosen(dialog_system& system, handle page) {
        const handle selector = system.item(page, kPadDeviceSelector);
        if (!system.is_enabled(selector))
            return;
        const std::intptr_t value =
            system.combo_item_data(selector, system.combo_selection(selector));
        const PadDeviceLists& lists = PadDevices();
        if (value >= 0 && static_cast<std::size_t>(value) < lists.xinput.size()) {
            WriteValue(
                static_cast<std::int32_t>(lists.xinput[static_cast<std::size_t>(value)].user),
                u"PadIdentity");
        } else if (value >= 0 &&
                   static_cast<std::size_t>(value) < lists.xinput.size() + lists.direct.size()) {
            const auto& guid =
                lists.direct[static_cast<std::size_t>(value) - lists.xinput.size()].device.guid;
            // PadIdentity has two forms under one name: a DWORD with the XInput user number, or
            // the bytes of the device's GUID as REG_BINARY. The registry type tells a reader which
            // one it has.
            RegWriteValue(kPageSection, u"PadIdentity", REG_BINARY, guid.bytes.data(),
                          static_cast<std::uint32_t>(guid.bytes.size()));
        } else {
            return;
        }
        FillPadControls(shell_, page, Config().pads);
    }

    // Saves the choice first, then looks for an update at once, but only if both the network and
    // automatic updating are on. When the check returns true the whole dialog ends with 2, the
    // result of Close.
    void AutoUpdateChanged(dialog_system& system, handle page) {
        ShellSettings& s = Settings();
        s.AutoUpdate = Checked(system, page, kAutoUpdateCheck) ? 1 : 0;
        WritePageValue(s.AutoUpdate, 1, u"AutoUpdate");
        RefreshNetworkBoxes(system, page);
        if (s.ConnectNetwork == 0 || s.AutoUpdate == 0)
            return;
        if (GetPort<UpdateCheckPort>().check(page)) {
            // The installer runs: the game does not start.
            system.end_dialog(system.top_level(page), 2);
        }
    }

    void ChangeLanguage(dialog_system& system, handle page) {
        // A missing callback counts as cancelled; only the result 1 goes on to the relaunch.
        const std::intptr_t chosen = Config().choose_language ? Config().choose_language(page) : 0;
        if (chosen != 1)
            return;
        const handle parent = system.parent(page);
        // The parent is tested first, so no second instance is started when there is no window to
        // close. WM_CLOSE is posted, which lets this handler return before the page is destroyed.
        // Without a parent, or if the relaunch fails, the message box below appears.
        if (parent && Config().relaunch && Config().relaunch()) {
            system.post_message(parent, WM_CLOSE, 0, 0);
            return;
        }
        platform::window::message_box(page, ApplicationText(kRelaunchFailedText), GetProductInfo(),
                                      MB_ICONWARNING);
    }

    // Puts the page back to its defaults after a confirmation. The registry entries go first, then
    // the in-memory copies get the same defaults that WritePageValue is given elsewhere, for
    // example 1 for MipMap and 0 for MovieSkip. The two must agree, or the next click on a box
    // would store something else than the page shows.
    void Reset(dialog_system& system, handle page) {
        if (!AskResetPage(page))
            return;
        for (const char16_t* name : kResetValues)
            RegDeleteSetting(kPageSection, name);
        ShellSettings& s = Settings();
        s.MipMap = 1;
        s.DwmComposition = 1;
        s.D3D9On12 = 0;
        s.MovieSkip = 0;
        s.EvrMode2 = 0;
        s.PadEnable = 1;
        s.PadState = 0;
        DisplayValues& v = Display().values;
        // This clears the size as well, so the standard size and its aspect have to be filled in
        // again before Reload.
        v = DisplayValues{};
        const ScreenSize standard = Standard();
        v.screen_width = standard.width;
        v.screen_height = standard.height;
        Display().aspect = AspectOf(v.screen_width, v.screen_height);
        const handle cursor = system.item(page, kHardwareCursorCheck);
        // The hardware cursor is switched on only where its box is usable; otherwise its entry
        // stays deleted.
        if (cursor && system.is_enabled(cursor)) {
            system.check_button(page, kHardwareCursorCheck, BST_CHECKED);
            WriteValue(1, u"HWCursor");
        }
        // DepthFormat, FieldReduce and CharReduce were deleted above and are now stored as
        // explicit zeros. DrawMode is not among the deleted names, so this line is what resets it.
        for (const char16_t* name : {u"DrawMode", u"DepthFormat", u"FieldReduce", u"CharReduce"})
            WriteValue(0, name);
        Reload(system, page);
        FillPadControls(shell_, page, Config().pads);
        // The network settings are not in kResetValues. They are set to 1 here and written out
        // explicitly, and the boxes are redrawn last because they follow these two fields.
        s.ConnectNetwork = 1;
        s.AutoUpdate = 1;
        WriteValue(1, u"ConnectNetwork");
        WriteValue(1, u"AutoUpdate");
        RefreshNetworkBoxes(system, page);
    }

    // Handles the combo boxes first, since they report CBN_SELCHANGE; past them, anything but a
    // click is left unhandled. The result is 1 when the control was recognised, even if the
    // selection led to no change.
    std::intptr_t Command(dialog_system& system, handle page, std::int32_t id, std::uint16_t code) {
        if (id == kResolutionList) {
            if (code != CBN_SELCHANGE)
                return 0;
            const handle list = system.item(page, kResolutionList);
            // The item data is an index into the windowed mode list. A value outside the list, as
            // when nothing is selected, writes nothing.
            const std::intptr_t index = system.combo_item_data(list, system.combo_selection(list));
            if (index >= 0 && static_cast<std::size_t>(index) < Display().windowed.size()) {
                WriteMode(Display().windowed[static_cast<std::size_t>(index)]);
                Reload(system, page);
            }
            return 1;
        }
        if (id == kPadModeSelector || id == kPadDeviceSelector) {
            if (code != CBN_SELCHANGE)
                return 0;
            if (id == kPadDeviceSelector) {
                PadDeviceChosen(system, page);
                return 1;
            }
            const handle mode = system.item(page, kPadModeSelector);
            // The item data of the mode selector is the pad state itself, not a position in a
            // list.
            WritePadState(static_cast<std::int32_t>(
                system.combo_item_data(mode, system.combo_selection(mode))));
            FillPadControls(shell_, page, Config().pads);
            return 1;
        }
        if (code != BN_CLICKED)
            return 0;
        if (std::find(std::begin(kDisplayBoxes), std::end(kDisplayBoxes), id) !=
            std::end(kDisplayBoxes)) {
            // The full-screen box is not part of this group, but FullScreenChanged follows all the
            // same: it checks the window size and ends in the Reload that shows the values just
            // written.
            WriteBoxes(system, page);
            FullScreenChanged(system, page);
            return 1;
        }
        switch (id) {
            case kHighestResolution:
                HighestFor(system, page, Display().preferred_adapter);
                return 1;
            case kStandardSettings: {
                const ScreenSize standard = Standard();
                // The zeros after the size mean that RefreshRate and DisplayAdapter are stored as
                // 0.
                WriteMode(DisplayMode{static_cast<std::uint32_t>(standard.width),
                                      static_cast<std::uint32_t>(standard.height), 0, 0, 0});
                // Full screen is switched off only if an entry exists; a missing one is left
                // missing.
                if (RegValueExists(kPageSection, u"Fullscreen"))
                    WriteValue(0, u"Fullscreen");
                if (!Config().generations.vista_or_later) {
                    const DisplayMode desktop = DesktopOfFirstAdapter(*Config().device);
                    WriteValue(desktop.format == D3DFMT_X8R8G8B8 ? 1 : 0, u"Fullcolor");
                }
                Reload(system, page);
                return 1;
            }
            case kRestoreResolution: {
                // Differs from kStandardSettings in that the four entries are deleted instead of
                // written, and Fullscreen and Fullcolor stay as they are.
                const ScreenSize standard = Standard();
                Display().values.screen_width = standard.width;
                Display().values.screen_height = standard.height;
                Display().aspect = AspectOf(standard.width, standard.height);
                for (const char16_t* name :
                     {u"ScreenWidth", u"ScreenHeight", u"RefreshRate", u"DisplayAdapter"}) {
                    RegDeleteSetting(kPageSection, name);
                }
                Reload(system, page);
                return 1;
            }
            case kFullScreenCheck:
                FullScreenChanged(system, page);
                return 1;
            case kPadUseCheck:
                Settings().PadEnable = Checked(system, page, kPadUseCheck) ? 1 : 0;
                WritePageValue(Settings().PadEnable, 1, u"PadEnable");
                FillPadControls(shell_, page, Config().pads);
                return 1;
            case kConnectCheck:
                // The setting changes before the boxes are redrawn from it. AutoUpdate keeps its
                // value while the network is off, and switching the network on does not start an
                // update check here.
                Settings().ConnectNetwork = Checked(system, page, kConnectCheck) ? 1 : 0;
                WritePageValue(Settings().ConnectNetwork, 1, u"ConnectNetwork");
                RefreshNetworkBoxes(system, page);
                return 1;
            case kAutoUpdateCheck:
                AutoUpdateChanged(system, page);
                return 1;
            case kChangeLanguage:
                ChangeLanguage(system, page);
                return 1;
            case kResetPage:
                Reset(system, page);
                return 1;
            default:
                return 0;
        }
    }

    DialogShell& shell_;
    std::shared_ptr<State> state_;
};

}  // namespace

platform::dialog::procedure_fn MakeStartupSettingsPage(DialogShell& shell,
                                                       StartupSettingsConfig config) {
    // Each call builds a page with its own State, so two pages do not share fonts or config.
    return StartupSettingsPage(shell, std::move(config));
}

// Stands in when no update check is installed: check returns false, so AutoUpdateChanged leaves
// the dialog open. The object is static, which keeps the returned reference valid.
UpdateCheckPort& UpdateCheckPort::Plain() {
    struct PlainCheck final : UpdateCheckPort {
        bool check(void*) override {
            if (FirstAbsentUse(kPortId))
                LogPrintfW(u"%s: %s", u"update_check", u"no update check; no installer started");
            return false;
        }
    };
    static PlainCheck plain;
    return plain;
}

}  // namespace shell
