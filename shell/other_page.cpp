/*
 * Shows and stores the settings of template 133: cursor, explanation window, graphics, disguise
 * and the battle group. Init copies ShellSettings into the controls, Command and Scroll write
 * changes back to it as they happen, and Destroy reads the remaining check boxes and writes the
 * values to the registry. The two texture filters are the exception: they are written when chosen.
 * Reset sets the defaults in the settings and in the controls and clears the stored values. What
 * depends on the machine or the running program comes through OtherPageSources, whose functions
 * may be empty, while its settings pointer must be set.
 */
#include "shell/other_page.h"
#include "platform/window.h"

#include <algorithm>
#include <memory>

#include "app/cursor.h"
#include "app/frame.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "base/store/registry.h"
#include "base/system/memory_status.h"
#include "base/text/dialog_texts.h"
#include "device/common/shell_values.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/texture/d3d_image_cache.h"
#include "device/texture/d3d_texture.h"
#include "platform/format.h"
#include "shell/battle_group.h"
#include "shell/dialog_framework.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_templates.h"
#include "shell/dialog_utilities.h"
#include "shell/options_sheet.h"
#include "shell/sound_pages.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_system;
using platform::dialog::units;
namespace style = platform::dialog::style;

constexpr std::uint64_t kOneGiB = 1ull << 30;
// Milliseconds for one slider step. With the slider's range of 0 to 3 the delay can be 0, 500,
// 1000 or 1500.
constexpr std::int32_t kBalloonStep = 500;
// Filter items: application texts 56 ("None") to 61 ("Anisotropy(x16)").
constexpr std::uint32_t kFirstFilterText = 56;
// One past the highest filter value: 0 and 1 are the first two items, and 2 to 5 are the
// anisotropic ones.
constexpr std::int32_t kFilterValueCount = 6;
// Disguise items: 158 "No Disguise", then 142 to 144.
constexpr std::uint32_t kDisguiseTexts[] = {158, 142, 143, 144};

// The shader switches: box, setting.
struct ShaderSwitch {
    std::int32_t control;
    const char16_t* name;
    // A member pointer, so that loops over the table can read and set the matching field without a
    // case for each box.
    std::int32_t ShellSettings::*value;
};
// The bump row must stay ahead of the reflection row: Reset walks the table in order and enables
// the reflection box from the BumpEnable it has just set.
constexpr ShaderSwitch kShaderSwitches[] = {
    {kShadowBox, u"ShadowEnable", &ShellSettings::ShadowEnable},
    {kGlareBox, u"GlareEnable", &ShellSettings::GlareEnable},
    {kBumpBox, u"BumpEnable", &ShellSettings::BumpEnable},
    {kReflectBox, u"ReflectLevel", &ShellSettings::ReflectLevel},
};

// The values reset deletes, in its order.
constexpr const char16_t* kOtherResetDeletes[] = {
    u"BalloonEnable",    u"BalloonTime",        u"AdvEffectEnable",
    u"EnableImageCache", u"ShadowEnable",       u"GlareEnable",
    u"BumpEnable",       u"ReflectLevel",       u"CursorAutoMove",
    u"CursorSpeed",      u"CursorImage",        u"LimitDifferenceCG",
    u"HSceneSkip",       u"WindowDisguiseType", u"FullScreenDisguiseType",
    u"PauseInactive"};

int CheckState(bool on) {
    return on ? BST_CHECKED : BST_UNCHECKED;
}

// The page's procedure object. It answers 1 for a message it handled and 0 for the rest, and keeps
// what changes in a State shared by its copies.
class OtherPage {
public:
    OtherPage(DialogShell& shell, OtherPageSources sources)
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
            case WM_HSCROLL:
                // For a slider, lParam of WM_HSCROLL is the control's handle; Scroll finds the id
                // from it.
                Scroll(*system, page, reinterpret_cast<handle>(lparam));
                return 1;
            case WM_COMMAND:
                return Command(*system, page, static_cast<std::int32_t>(wparam & 0xFFFF),
                               static_cast<std::uint16_t>((wparam >> 16) & 0xFFFF));
            case WM_DESTROY:
                Destroy(*system, page);
                return 1;
            default:
                // wParam is the id of the label to refresh. Command sends this to its own page
                // after one of the two switches is clicked.
                if (message == kRefreshLabel) {
                    RefreshLabel(*system, page, static_cast<std::int32_t>(wparam));
                    return 1;
                }
                // Comes from the sheet on a DPI change, and once from Init with both parameters 0.
                // In either case the two boxes are fitted again, after the font was dealt with,
                // since their width depends on it.
                if (message == kPageDpiChanged) {
                    if (state_->font)
                        state_->font->apply_size(wparam, true, lparam != 0);
                    FitControlToText(*system, system->item(page, kCursorAutoMoveBox));
                    FitControlToText(*system, system->item(page, kBalloonBox));
                    return 1;
                }
                return 0;
        }
    }

private:
    // Made in the constructor, so copies of the procedure taken before WM_INITDIALOG still see the
    // font that Init creates later.
    struct State {
        OtherPageSources sources;
        std::unique_ptr<DialogFontHolder> font;
    };

    ShellSettings& Values() { return *state_->sources.settings; }
    // Without a source the program counts as windowed, which leaves the pause box usable.
    bool Windowed() const { return state_->sources.windowed ? state_->sources.windowed() : true; }
    // Without a source the shaders count as absent, so boxes that depend on them are disabled.
    bool PixelShaders() const {
        return state_->sources.pixel_shaders && state_->sources.pixel_shaders();
    }
    bool VertexShaders() const {
        return state_->sources.vertex_shaders && state_->sources.vertex_shaders();
    }
    // Reuse of images is on by default from 1 GiB of memory upward: 512 MiB gives 0, exactly 1 GiB
    // gives 1. An unknown amount counts as 0 bytes and gives 0. Reset and Destroy both take the
    // default from here, so a reset value also counts as the default when it is stored.
    std::int32_t ImageCacheDefault() const {
        const std::uint64_t memory =
            state_->sources.total_memory ? state_->sources.total_memory() : 0;
        return memory >= kOneGiB ? 1 : 0;
    }
    std::int32_t StartupCursorImage() const {
        return state_->sources.startup_cursor_image ? state_->sources.startup_cursor_image() : 2;
    }
    void RunFrame() {
        if (state_->sources.run_frame)
            state_->sources.run_frame();
    }
    // A box that exists and shows.
    static bool Shown(dialog_system& system, handle page, std::int32_t id) {
        // The layout built by OtherPageTemplate has no shader boxes. With it this is false for the
        // shader switches, and their settings are left as they are.
        const handle h = system.item(page, id);
        return h && system.is_visible(h);
    }

    void Init(dialog_system& system, handle page) {
        AttachPageToSheet(shell_, page);
        DialogTarget target(system, page);
        const FontSpec description = ApplyDialogText(&target, "133");
        state_->font = std::make_unique<DialogFontHolder>(system);
        state_->font->apply(page, description, false, true);
        ShellSettings& v = Values();

        // In full screen the pause box is shown ticked and disabled whatever the setting says.
        // Destroy does not read it in that mode, so the forced tick never reaches the setting.
        const bool windowed = Windowed();
        system.check_button(page, kPauseInactiveBox, CheckState(v.PauseInactive != 0 || !windowed));
        system.enable(system.item(page, kPauseInactiveBox), windowed);
        system.check_button(page, kAdvEffectBox, CheckState(v.AdvEffectEnable != 0));
        system.check_button(page, kImageCacheBox, CheckState(v.EnableImageCache != 0));
        system.check_button(page, kLimitDifferenceBox, CheckState(v.LimitDifferenceCG != 0));

        ShowShaderSwitches(system, page);

        const handle cursor = system.item(page, kCursorImageBox);
        system.combo_reset(cursor);
        // An item's position in the list is the value kept in CursorImage, so the names must be
        // added in the order of the source.
        if (state_->sources.cursor_names) {
            for (const std::u16string& name : state_->sources.cursor_names())
                system.combo_add(cursor, name);
        }
        system.combo_select(cursor, v.CursorImage);

        const handle window_disguise = system.item(page, kWindowDisguiseBox);
        const handle full_disguise = system.item(page, kFullScreenDisguiseBox);
        system.combo_reset(window_disguise);
        system.combo_reset(full_disguise);
        // The window list gets all four texts, the full-screen list the first three. The position
        // is the stored type, so both lists must start with the same texts in the same order.
        for (std::size_t i = 0; i < std::size(kDisguiseTexts); ++i) {
            system.combo_add(window_disguise, ApplicationText(kDisguiseTexts[i]));
            if (i < 3)
                system.combo_add(full_disguise, ApplicationText(kDisguiseTexts[i]));
        }
        system.combo_select(window_disguise, v.WindowDisguiseType);
        system.combo_select(full_disguise, v.FullScreenDisguiseType);

        system.check_button(page, kBalloonBox, CheckState(v.BalloonEnable != 0));
        system.check_button(page, kCursorAutoMoveBox, CheckState(v.CursorAutoMove != 0));
        const handle balloon = system.item(page, kBalloonTimeSlider);
        system.slider_set_tick_frequency(balloon, 1);
        system.slider_set_range(balloon, 0, 3);
        // The division drops a remainder: 500 gives position 1, and a stored 700 also gives 1.
        system.slider_set_position(balloon, v.BalloonTime / kBalloonStep);
        const handle speed = system.item(page, kCursorSpeedSlider);
        system.slider_set_tick_frequency(speed, 1);
        system.slider_set_range(speed, 1, 4);
        // The slider runs against the setting: CursorSpeed 4 stands at position 1 and CursorSpeed
        // 1 at position 4. Scroll and Reset use the same 5 - x, so the three places must change
        // together.
        system.slider_set_position(speed, 5 - v.CursorSpeed);
        // Besides writing the text, these calls enable or disable the label and its slider by the
        // switch above them, so the settings must be in place first.
        RefreshLabel(system, page, kCursorSpeedLabel);
        RefreshLabel(system, page, kBalloonTimeLabel);

        // Must come before FillFilters, which picks the selected item by the filter values in the
        // settings.
        LoadTextureFilterSettings(v);
        FillFilters(system, page);

        SetUpBattleGroup(shell_, page, v);

        // Pairs a control with the number of its explanation text. The two filter boxes share text
        // 55.
        AttachExplanations(
            shell_, page,
            shell_.Explanations(133, {{kBalloonBox, 66},
                                      {kBalloonTimeSlider, 67},
                                      {kCursorAutoMoveBox, 68},
                                      {kCursorSpeedSlider, 69},
                                      {kCursorImageBox, 74},
                                      {kAdvEffectBox, 73},
                                      {kImageCacheBox, 192},
                                      {kFilterMinBox, 55},
                                      {kFilterMagBox, 55},
                                      {kLimitDifferenceBox, 106},
                                      {kWindowDisguiseBox, 140},
                                      {kFullScreenDisguiseBox, 141},
                                      {kOtherReset, 198},
                                      {kPauseInactiveBox, 194},
                                      {kShadowBox, 115},
                                      {kGlareBox, 116},
                                      {kBumpBox, 117},
                                      {kReflectBox, 118},
                                      {kExplanationEndControl, kExplanationEndText}}));
        // Posted, not sent, so it is handled after Init has returned. Its zero parameters make it
        // a plain request to fit the boxes to their texts.
        system.post_message(page, kPageDpiChanged, 0, 0);
    }

    // The shader switches that show: their settings, enabled as the
    // shaders allow.
    void ShowShaderSwitches(dialog_system& system, handle page) {
        // Shadows need pixel shaders, bump mapping needs pixel and vertex shaders, and reflection
        // needs both and bump mapping switched on. Glare is left enabled in every case. A disabled
        // box still shows its stored setting.
        const ShellSettings& v = Values();
        const bool pixel = PixelShaders();
        const bool both = pixel && VertexShaders();
        for (const ShaderSwitch& s : kShaderSwitches) {
            if (!Shown(system, page, s.control))
                continue;
            system.check_button(page, s.control, CheckState(v.*s.value != 0));
            bool enabled = true;
            if (s.control == kShadowBox)
                enabled = pixel;
            else if (s.control == kBumpBox)
                enabled = both;
            else if (s.control == kReflectBox)
                enabled = both && v.BumpEnable != 0;
            system.enable(system.item(page, s.control), enabled);
        }
    }

    // Fills both filter boxes with what the device supports and selects the current setting.
    // Without a source for the capabilities a default TextureFilterCaps is used.
    void FillFilters(dialog_system& system, handle page) {
        const TextureFilterCaps caps =
            state_->sources.texture_caps ? state_->sources.texture_caps() : TextureFilterCaps{};
        const std::pair<std::int32_t, std::int32_t ShellSettings::*> boxes[] = {
            {kFilterMinBox, &ShellSettings::TextureFilterMin},
            {kFilterMagBox, &ShellSettings::TextureFilterMag}};
        for (const auto& [id, value] : boxes) {
            const handle box = system.item(page, id);
            system.combo_reset(box);
            // Stays -1 when the stored filter is not among the supported ones; the box then shows
            // no selection and the setting is not altered.
            int selected = -1;
            for (std::int32_t filter : SupportedFilterValues(caps, id == kFilterMagBox)) {
                // Filter value and text number run in step: value 0 takes text 56 and value 5
                // takes text 61.
                const int item = system.combo_add(
                    box, ApplicationText(kFirstFilterText + static_cast<std::uint32_t>(filter)));
                // The value is kept with the item because positions can differ from it. If the
                // device lacks point filtering, linear is at position 0 but still carries value 1.
                system.combo_set_item_data(box, item, filter);
                if (filter == Values().*value)
                    selected = item;
            }
            system.combo_select(box, selected);
        }
    }

    // Finds the item by its value, not by its position, for the reason FillFilters stores item
    // data. If the box does not offer the value, the selection is cleared.
    void SelectFilter(dialog_system& system, handle page, std::int32_t id, std::int32_t value) {
        const handle box = system.item(page, id);
        int selected = -1;
        for (int i = 0; i < system.combo_count(box); ++i) {
            if (system.combo_item_data(box, i) == value)
                selected = i;
        }
        system.combo_select(box, selected);
    }

    // Brings one label and its slider in line with the settings: the text from the value, the
    // enabled state from the switch that governs it. An id other than the two labels does nothing.
    // Callers change the settings first, since nothing is read from the controls here.
    void RefreshLabel(dialog_system& system, handle page, std::int32_t label) {
        const ShellSettings& v = Values();
        bool on = false;
        std::int32_t slider = 0;
        if (label == kCursorSpeedLabel) {
            system.set_item_text(page, label, CursorSpeedLabel(v.CursorSpeed));
            on = v.CursorAutoMove != 0;
            slider = kCursorSpeedSlider;
        } else if (label == kBalloonTimeLabel) {
            system.set_item_text(page, label, BalloonTimeLabel(v.BalloonTime));
            on = v.BalloonEnable != 0;
            slider = kBalloonTimeSlider;
        } else {
            return;
        }
        system.enable(system.item(page, label), on);
        system.enable(system.item(page, slider), on);
    }

    void Scroll(dialog_system& system, handle page, handle slider) {
        const std::int32_t id = system.id_of(slider);
        if (id == kCursorSpeedSlider) {
            // The inverse of Init's mapping: position 1 stores 4, position 4 stores 1. The change
            // is in memory at once and reaches the registry in Destroy.
            Values().CursorSpeed = 5 - system.slider_position(slider);
            RefreshLabel(system, page, kCursorSpeedLabel);
        } else if (id == kBalloonTimeSlider) {
            // Position 3 stores 1500 milliseconds.
            Values().BalloonTime = system.slider_position(slider) * kBalloonStep;
            RefreshLabel(system, page, kBalloonTimeLabel);
        }
    }

    // Handles the notifications that take effect at once. A known control with a different
    // notification code answers 0, like an unknown control. The check boxes that Destroy reads
    // have no case here.
    std::intptr_t Command(dialog_system& system, handle page, std::int32_t id, std::uint16_t code) {
        ShellSettings& v = Values();
        switch (id) {
            case kCursorAutoMoveBox:
            case kBalloonBox:
                if (code != BN_CLICKED)
                    return 0;
                (id == kCursorAutoMoveBox ? v.CursorAutoMove : v.BalloonEnable) =
                    system.is_checked(page, id) == BST_CHECKED ? 1 : 0;
                // Sent after the setting was written, because RefreshLabel reads the setting and
                // not the box. The cursor switch refreshes the speed label, the explanation switch
                // the time label.
                system.send_message(
                    page, kRefreshLabel,
                    static_cast<std::uintptr_t>(id == kCursorAutoMoveBox ? kCursorSpeedLabel
                                                                         : kBalloonTimeLabel),
                    0);
                return 1;
            case kWindowDisguiseBox:
            case kFullScreenDisguiseBox:
            case kCursorImageBox: {
                if (code != CBN_SELCHANGE)
                    return 0;
                const int selected = system.combo_selection(system.item(page, id));
                // A list without a selection answers -1. The message counts as handled and the
                // setting keeps its value.
                if (selected < 0)
                    return 1;
                if (id == kWindowDisguiseBox) {
                    v.WindowDisguiseType = selected;
                } else if (id == kFullScreenDisguiseBox) {
                    v.FullScreenDisguiseType = selected;
                } else {
                    // The chosen cursor is put to use straight away through the source; storing it
                    // waits for Destroy.
                    v.CursorImage = selected;
                    if (state_->sources.cursor_image_changed)
                        state_->sources.cursor_image_changed(selected);
                }
                return 1;
            }
            case kFilterMinBox:
            case kFilterMagBox: {
                if (code != CBN_SELCHANGE)
                    return 0;
                const handle box = system.item(page, id);
                const int selected = system.combo_selection(box);
                if (selected < 0)
                    return 1;
                // The filter's value comes from the item data, as the position may be shifted by
                // filters the device lacks.
                const auto value = static_cast<std::int32_t>(system.combo_item_data(box, selected));
                // The choice goes to the setting and to the global of the same name, so that both
                // hold the new filter before the frame is run.
                const bool min = id == kFilterMinBox;
                (min ? v.TextureFilterMin : v.TextureFilterMag) = value;
                (min ? TextureFilterMin : TextureFilterMag) = value;
                // Written here because Destroy's table does not hold the filters. The pair is the
                // value and its default, 1.
                RegWriteDwordUnlessDefault({static_cast<std::uint32_t>(value), 1}, kMainSection,
                                           min ? u"TextureFilterMin" : u"TextureFilterMag");
                RunFrame();
                return 1;
            }
            case kShadowBox:
            case kGlareBox:
            case kBumpBox:
            case kReflectBox:
                if (code != BN_CLICKED)
                    return 0;
                // The table finds the setting that belongs to the clicked box; the setting becomes
                // 1 or 0.
                for (const ShaderSwitch& s : kShaderSwitches) {
                    if (s.control == id)
                        v.*s.value = system.is_checked(page, id) == BST_CHECKED ? 1 : 0;
                }
                // Checking BumpEnable alone is enough. The bump box is itself enabled only with
                // both kinds of shaders, which is the other condition for reflection.
                if (id == kBumpBox)
                    system.enable(system.item(page, kReflectBox), v.BumpEnable != 0);
                RunFrame();
                return 1;
            case kBtlSortBox:
                if (code != CBN_SELCHANGE)
                    return 0;
                BattleSortModeChanged(shell_, page, v);
                return 1;
            case kOtherReset:
                if (code != BN_CLICKED)
                    return 0;
                // The user is asked first, and nothing is changed unless the answer allows it.
                if (AskResetPage(page))
                    Reset(system, page);
                return 1;
            default:
                return 0;
        }
    }

    // Sets the settings, then the controls, then the registry. The values must equal the defaults
    // in Destroy's table: otherwise Destroy would see a difference when the page closes and store
    // again what was deleted here.
    void Reset(dialog_system& system, handle page) {
        ShellSettings& v = Values();
        v.CursorAutoMove = 1;
        v.CursorSpeed = 4;
        system.check_button(page, kCursorAutoMoveBox, BST_CHECKED);
        // Speed 4 puts the slider at position 1.
        system.slider_set_position(system.item(page, kCursorSpeedSlider), 5 - v.CursorSpeed);
        RefreshLabel(system, page, kCursorSpeedLabel);
        // The default cursor is the one the source reports as the startup image, or 2 without a
        // source. It is handed to the program as well, just as Command does for a choice by hand.
        v.CursorImage = StartupCursorImage();
        system.combo_select(system.item(page, kCursorImageBox), v.CursorImage);
        if (state_->sources.cursor_image_changed)
            state_->sources.cursor_image_changed(v.CursorImage);
        v.BalloonEnable = 1;
        // 500 milliseconds is slider position 1, and the label then shows 0 seconds and 5 tenths.
        v.BalloonTime = 500;
        system.check_button(page, kBalloonBox, BST_CHECKED);
        system.slider_set_position(system.item(page, kBalloonTimeSlider),
                                   v.BalloonTime / kBalloonStep);
        RefreshLabel(system, page, kBalloonTimeLabel);
        // Type 2 is the third item, text 143, which both disguise lists contain.
        v.WindowDisguiseType = 2;
        v.FullScreenDisguiseType = 2;
        system.combo_select(system.item(page, kWindowDisguiseBox), 2);
        system.combo_select(system.item(page, kFullScreenDisguiseBox), 2);
        // A switch whose box is missing or hidden keeps its value in memory, since the user could
        // not see it change.
        for (const ShaderSwitch& s : kShaderSwitches) {
            if (!Shown(system, page, s.control))
                continue;
            v.*s.value = 1;
            system.check_button(page, s.control, BST_CHECKED);
            if (s.control == kReflectBox)
                system.enable(system.item(page, kReflectBox), v.BumpEnable != 0);
        }
        // Value 1 is linear filtering. The settings and the globals are set together, as in
        // Command.
        v.TextureFilterMin = 1;
        v.TextureFilterMag = 1;
        TextureFilterMin = 1;
        TextureFilterMag = 1;
        SelectFilter(system, page, kFilterMinBox, 1);
        SelectFilter(system, page, kFilterMagBox, 1);
        // The filters are treated differently from the names in kOtherResetDeletes: a stored value
        // is overwritten with 1 and stays stored, and one that is not stored is not created.
        for (const char16_t* name : {u"TextureFilterMin", u"TextureFilterMag"}) {
            if (RegReadValue(kMainSection, name, nullptr, 0, nullptr))
                RegWriteDword(1, kMainSection, name);
        }
        v.PauseInactive = 0;
        v.AdvEffectEnable = 1;
        v.EnableImageCache = ImageCacheDefault();
        v.LimitDifferenceCG = 0;
        v.HSceneSkip = 1;
        // The setting is 0, yet the box is ticked again in full screen, in keeping with how Init
        // shows it there.
        system.check_button(page, kPauseInactiveBox, CheckState(!Windowed()));
        system.check_button(page, kAdvEffectBox, BST_CHECKED);
        system.check_button(page, kImageCacheBox, CheckState(v.EnableImageCache != 0));
        system.check_button(page, kLimitDifferenceBox, BST_UNCHECKED);
        system.check_button(page, kHSceneSkipBox, BST_CHECKED);
        // With the stored values gone, the defaults count. The list has to name the same settings
        // as Destroy's writes, with PauseInactive added.
        for (const char16_t* name : kOtherResetDeletes)
            RegDeleteSetting(kMainSection, name);
        ResetBattleGroup(shell_, page, v);
    }

    // Runs while the controls still exist, which it needs in order to read them. It stores the
    // battle group, collects the boxes Command does not follow, writes the values, and releases
    // the font last.
    void Destroy(dialog_system& system, handle page) {
        ShellSettings& v = Values();
        StoreBattleGroup(shell_, page, v);
        const auto take = [&](std::int32_t id, std::int32_t& value) {
            // Mend: a value whose box the layout lacks keeps its stored value.
            if (system.item(page, id))
                value = system.is_checked(page, id) == BST_CHECKED ? 1 : 0;
        };
        take(kAdvEffectBox, v.AdvEffectEnable);
        take(kImageCacheBox, v.EnableImageCache);
        take(kLimitDifferenceBox, v.LimitDifferenceCG);
        // In full screen the pause box carries a forced tick, so it is neither read here nor
        // written below, and the user's windowed choice survives.
        const bool windowed = Windowed();
        if (windowed)
            take(kPauseInactiveBox, v.PauseInactive);
        const std::int32_t cache_default = ImageCacheDefault();
        // Each row holds the registry name, the present value and the default it is compared with.
        // A new setting needs a row here, a value in Reset and a name in kOtherResetDeletes.
        const struct {
            const char16_t* name;
            std::int32_t value;
            std::int32_t default_value;
        } writes[] = {
            {u"BalloonEnable", v.BalloonEnable, 1},
            {u"BalloonTime", v.BalloonTime, 500},
            {u"AdvEffectEnable", v.AdvEffectEnable, 1},
            {u"EnableImageCache", v.EnableImageCache, cache_default},
            {u"ShadowEnable", v.ShadowEnable, 1},
            {u"GlareEnable", v.GlareEnable, 1},
            {u"BumpEnable", v.BumpEnable, 1},
            {u"ReflectLevel", v.ReflectLevel, 1},
            {u"CursorAutoMove", v.CursorAutoMove, 1},
            {u"CursorSpeed", v.CursorSpeed, 4},
            {u"CursorImage", v.CursorImage, StartupCursorImage()},
            {u"LimitDifferenceCG", v.LimitDifferenceCG, 0},
            {u"HSceneSkip", v.HSceneSkip, 1},
            {u"WindowDisguiseType", v.WindowDisguiseType, 2},
            {u"FullScreenDisguiseType", v.FullScreenDisguiseType, 2},
        };
        for (const auto& w : writes) {
            RegWriteDwordUnlessDefault(
                {static_cast<std::uint32_t>(w.value), static_cast<std::uint32_t>(w.default_value)},
                kMainSection, w.name);
        }
        if (windowed) {
            RegWriteDwordUnlessDefault({static_cast<std::uint32_t>(v.PauseInactive), 0},
                                       kMainSection, u"PauseInactive");
        }
        // The cache switch takes effect when the page closes, not when the box is clicked.
        // Switching reuse off also drops the images already held.
        D3D_EnableImageCache = v.EnableImageCache != 0;
        if (v.EnableImageCache == 0 && state_->sources.clear_image_cache)
            state_->sources.clear_image_cache();
        if (state_->font)
            state_->font->reset();
    }

    DialogShell& shell_;
    // Shared: the dialog system copies the procedure.
    std::shared_ptr<State> state_;
};

}  // namespace

// Lists the filter values in ascending order that the device can use for shrinking or, with
// `magnify`, for enlarging. With all three capability bits and a maximum anisotropy of 4 the
// result is 0, 1, 2, 3. Without a matching bit it is empty.
std::vector<std::int32_t> SupportedFilterValues(const TextureFilterCaps& caps, bool magnify) {
    const std::uint32_t point = magnify ? D3DPTFILTERCAPS_MAGFPOINT : D3DPTFILTERCAPS_MINFPOINT;
    const std::uint32_t linear = magnify ? D3DPTFILTERCAPS_MAGFLINEAR : D3DPTFILTERCAPS_MINFLINEAR;
    const std::uint32_t anisotropic =
        magnify ? D3DPTFILTERCAPS_MAGFANISOTROPIC : D3DPTFILTERCAPS_MINFANISOTROPIC;
    std::vector<std::int32_t> values;
    if (caps.filter_caps & point)
        values.push_back(0);
    if (caps.filter_caps & linear)
        values.push_back(1);
    if (caps.filter_caps & anisotropic) {
        for (std::int32_t value = 2; value < kFilterValueCount; ++value) {
            // Value v stands for a degree of 2 to the power v - 1: values 2, 3, 4 and 5 need a
            // maximum of at least 2, 4, 8 and 16.
            if (caps.max_anisotropy >= (1u << (value - 1)))
                values.push_back(value);
        }
    }
    return values;
}

std::u16string CursorSpeedLabel(std::int32_t speed) {
    // A stored speed outside 1..4 names the nearest of the four.
    const std::int32_t named = std::clamp(speed, 1, 4);
    // Text 80 is the frame and texts 81 to 84 name the speeds, so speed 4 puts text 84 into text
    // 80.
    return platform::format(ApplicationText(80),
                            ApplicationText(80 + static_cast<std::uint32_t>(named)));
}

// Splits the time into whole seconds and one decimal digit: 1500 gives 1 and 5, 500 gives 0 and 5.
// Anything below a tenth is cut off, so 1250 gives 1 and 2.
std::u16string BalloonTimeLabel(std::int32_t milliseconds) {
    return platform::format(ApplicationText(65), milliseconds / 1000, (milliseconds / 100) % 10);
}

// Connects the page to the running program. The window mode, device capabilities and cursor table
// are looked up whenever the page asks, so it sees their state at that moment and not that of the
// connection.
OtherPageSources ProgramOtherSources() {
    OtherPageSources sources;
    sources.settings = &Settings;
    sources.windowed = [] { return Shell.WindowedFlag != 0; };
    sources.texture_caps = [] {
        TextureFilterCaps caps;
        // Without a device the capabilities keep their defaults.
        if (g_D3DApplication) {
            caps.filter_caps = g_D3DApplication->caps.TextureFilterCaps;
            caps.max_anisotropy = g_D3DApplication->caps.MaxAnisotropy;
        }
        return caps;
    };
    sources.pixel_shaders = CanUsePixelShaders;
    sources.vertex_shaders = CanUseVertexShaders;
    sources.cursor_names = [] {
        std::vector<std::u16string> names;
        // Table order is kept, because the position in the list becomes the image index that
        // cursor_image_changed receives.
        for (const CursorRecord& record : Cursor().table)
            names.push_back(record.display_name);
        return names;
    };
    sources.startup_cursor_image = [] { return Cursor().startup_image; };
    sources.cursor_image_changed = [](std::int32_t image) {
        CursorState& c = Cursor();
        const auto count = static_cast<std::int32_t>(c.table.size());
        // Holds the index inside the table: with 3 cursors, 7 becomes 2. The inner max keeps the
        // upper bound at 0 for an empty table, as std::clamp must not get an upper bound below the
        // lower one.
        c.image = std::clamp(image, 0, std::max(count - 1, 0));
        c.failed_image = -1;
    };
    sources.total_memory = GetMemoryStatus;
    sources.run_frame = [] { ::RunFrame(false); };
    sources.clear_image_cache = D3D_ClearImageCache;
    return sources;
}

// Each call makes a page with its own State; copies of the returned procedure share that one.
platform::dialog::procedure_fn MakeOtherPage(DialogShell& shell, OtherPageSources sources) {
    return OtherPage(shell, std::move(sources));
}

// Builds the page's layout in dialog units. A control that the code looks up has its own id, while
// plain labels and group boxes have -1.
platform::dialog::dialog_template OtherPageTemplate() {
    platform::dialog::dialog_template t;
    t.number = 133;
    t.units = kOptionsPageUnits;
    // A child without a frame style of its own, since the page sits inside the sheet's tab
    // control.
    t.style = style::child | style::visible;
    constexpr std::uint32_t kShown = style::visible;
    constexpr std::uint32_t kStop = style::visible | style::tab_stop;
    const auto label = [](std::int32_t id, const char16_t* text, int x, int y, int w) {
        return control_template{id, control_kind::label, units(x, y, w, 9), kShown, text};
    };
    const auto box = [](std::int32_t id, const char16_t* text, int x, int y, int w) {
        return control_template{id, control_kind::check_box, units(x, y, w, 10), kStop, text};
    };
    // The 80 units of height cannot be the closed box, as neighbouring rows are about 16 apart;
    // they leave room for the list that drops down.
    const auto combo = [](std::int32_t id, int x, int y, int w) {
        return control_template{id, control_kind::combo_box, units(x, y, w, 80), kStop, u""};
    };
    const auto group = [](const char16_t* text, int x, int y, int w, int h) {
        return control_template{-1, control_kind::group_box, units(x, y, w, h), kShown, text};
    };
    // In a Windows dialog the order of the controls is also the order in which Tab visits them, so
    // a new control belongs next to its neighbours on screen. The texts of the speed and time
    // labels are replaced by RefreshLabel during Init.
    t.controls = {
        group(u"Operation", 7, 3, 168, 104),
        box(kCursorAutoMoveBox, u"Automatic Mouse Cursor Movement", 14, 13, 156),
        label(kCursorSpeedLabel, u"Speed(Instant)", 24, 26, 144),
        control_template{kCursorSpeedSlider, control_kind::slider, units(20, 35, 148, 15), kStop,
                         u""},
        box(kBalloonBox, u"Explanation Window", 14, 52, 156),
        label(kBalloonTimeLabel, u"0.5 Seconds Until Display", 24, 65, 144),
        control_template{kBalloonTimeSlider, control_kind::slider, units(20, 74, 148, 15), kStop,
                         u""},
        label(-1, u"Mouse Cursor", 14, 93, 66),
        combo(kCursorImageBox, 82, 91, 86),
        box(kPauseInactiveBox, u"Pause When Inactive", 14, 112, 156),
        box(kHSceneSkipBox, u"Take Off Characters' Clothes in the Scenario Part", 14, 112, 156),
        group(u"Graphics", 180, 3, 164, 72),
        label(-1, u"Filter(min)", 187, 15, 50),
        combo(kFilterMinBox, 240, 13, 97),
        label(-1, u"Filter(max)", 187, 31, 50),
        combo(kFilterMagBox, 240, 29, 97),
        box(kAdvEffectBox, u"Enable Effects in the Scenario Part", 187, 47, 155),
        box(kImageCacheBox, u"Reuse and Speed Up Images", 187, 60, 155),
        group(u"Disguise", 180, 78, 164, 48),
        label(-1, u"Window", 187, 91, 50),
        combo(kWindowDisguiseBox, 240, 89, 97),
        label(-1, u"Full Screen", 187, 108, 50),
        combo(kFullScreenDisguiseBox, 240, 106, 97),
        group(u"Battle", 7, 129, 337, 58),
        box(kBtlSkipBox, u"Always Enable Skipping During Battles", 14, 140, 196),
        box(kBtlTextBox, u"Always Enable Unit Information Display", 14, 155, 196),
        box(kBtlExclamationBox, u"Stop in Surprise When Encountering", 14, 170, 196),
        label(-1, u"Organize", 216, 140, 60),
        control_template{kBtlSortBox, control_kind::combo_box, units(216, 151, 121, 80), kStop,
                         u""},
        control_template{kBtlHiddenFirst, control_kind::check_box, units(216, 170, 60, 10), kStop,
                         u""},
        control_template{kBtlHiddenSecond, control_kind::check_box, units(278, 170, 60, 10), kStop,
                         u""},
        control_template{kOtherReset, control_kind::button, units(184, 192, 160, 14), kStop,
                         u"Reset This Page to Default Settings"},
    };
    return t;
}

}  // namespace shell
