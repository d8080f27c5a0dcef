/*
 * Shows the current display settings on a settings page: check boxes, the highest-resolution
 * button and the resolution list. Data flows one way, from state, device, settings and system
 * generation to the controls; nothing is written back. FillDisplayControls does the whole page and
 * empties the list before refilling it, so it can be called again after a change, with
 * ModeItemText wording each mode.
 */
#include "shell/display_controls.h"

#include <algorithm>
#include <cmath>

#include "app/settings.h"
#include "device/gfx/d3d_constants.h"
#include "platform/format.h"
#include "shell/dialog_utilities.h"

namespace shell {

namespace {

// Numbers of the application texts used as notes in the list.
constexpr std::uint32_t kNotFullScreenText = 93;
constexpr std::uint32_t kWiderText = 78;
constexpr std::uint32_t kTallerText = 79;
constexpr std::uint32_t kNoResolutionText = 145;

int CheckState(bool on) {
    return on ? BST_CHECKED : BST_UNCHECKED;
}

}  // namespace

// Numbers are padded to four places so that sizes line up, as in " 800 x  600". Adapters count
// from 0 but are shown from 1. fullscreen_on_first matters only for windowed play, where a size
// without a full-screen match gets a note.
std::u16string ModeItemText(const DisplayMode& mode, bool fullscreen, bool several_adapters,
                            bool fullscreen_on_first) {
    const auto w = static_cast<std::int32_t>(mode.width);
    const auto h = static_cast<std::int32_t>(mode.height);
    const auto hz = static_cast<std::int32_t>(mode.refresh);
    std::u16string text;
    if (!fullscreen) {
        text = platform::format(u"%4d x %4d", w, h);
        if (!fullscreen_on_first)
            text += platform::format(u" (%s)", ApplicationText(kNotFullScreenText));
    } else if (several_adapters) {
        text = platform::format(u"#%d  %4d x %4d %dHz", static_cast<std::int32_t>(mode.adapter + 1),
                                w, h, hz);
    } else {
        text = platform::format(u"%4d x %4d %dHz", w, h, hz);
    }
    const double aspect = AspectOf(w, h);
    constexpr double kStandard = 16.0 / 9.0;
    // 16:9 is about 1.778, and the margin of 0.01 lets near misses through: 1366 x 768 (1.779)
    // gets no note, 2560 x 1080 (2.370) is wider and 1920 x 1200 (1.6) is taller.
    if (aspect - kStandard > 0.01) {
        text += platform::format(u" (%s)", ApplicationText(kWiderText));
    } else if (kStandard - aspect > 0.01) {
        text += platform::format(u" (%s)", ApplicationText(kTallerText));
    }
    return text;
}

// True for Vista and 7 only: from Windows 8 on, desktop composition cannot be turned off.
bool CanDisableComposition(const SystemGenerations& generations) {
    return generations.vista_or_later && !generations.windows8_or_later;
}

void FillDisplayControls(platform::dialog::dialog_system& system, handle page,
                         const DisplaySettingsState& state, DisplayDevice& device,
                         const SystemGenerations& generations, const ShellSettings& settings) {
    const bool fullscreen = state.FullscreenPlay();
    const DisplayValues& v = state.values;
    const auto item = [&](std::int32_t id) { return system.item(page, id); };

    system.check_button(page, kFullScreenCheck, CheckState(fullscreen));
    // Without windowed rendering the box is greyed, so full screen cannot be left here.
    system.enable(item(kFullScreenCheck), device.CanRenderWindowed());
    // From Vista on the box counts as checked and is hidden; before that it follows the back
    // buffer's format.
    const bool full_colour =
        generations.vista_or_later || state.present.BackBufferFormat == D3DFMT_X8R8G8B8;
    system.check_button(page, kFullColorCheck, CheckState(full_colour));
    system.enable(item(kFullColorCheck), fullscreen && device.FullColorAvailable());
    system.show(item(kFullColorCheck), !generations.vista_or_later);

    system.check_button(
        page, kVsyncCheck,
        CheckState(state.present.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE));
    system.check_button(page, kHardwareCursorCheck, CheckState(v.hw_cursor != 0));
    system.check_button(page, kShadersCheck, CheckState(v.shader_enable != 0));
    system.check_button(page, kWheelCheck, CheckState(v.wheel_enable != 0));
    system.check_button(page, kMipmapsCheck, CheckState(settings.MipMap != 0));
    // Inverted: the box stands for turning composition off, so the setting 0 checks it.
    system.check_button(page, kCompositionCheck, CheckState(settings.DwmComposition == 0));
    system.show(item(kCompositionCheck), CanDisableComposition(generations));
    system.check_button(page, kD3D9On12Check, CheckState(v.d3d9on12 != 0));
    system.show(item(kD3D9On12Check), device.D3D9On12Available());
    system.check_button(page, kMovieSkipCheck, CheckState(settings.MovieSkip != 0));
    // Above 0 is on, below 0 is off, and 0 follows the system: on from Vista.
    system.check_button(page, kNewMovieCheck,
                        CheckState(settings.EvrMode2 > 0 ||
                                   (settings.EvrMode2 == 0 && generations.vista_or_later)));
    system.show(item(kMovieSkipCheck), false);
    system.show(item(kNewMovieCheck), false);

    const bool several = state.SeveralAdapters();
    if (const handle highest = item(kHighestResolution)) {
        const platform::dialog::window_state* s = system.state(highest);
        // The split bit is cleared first and added back only for several adapters, so a refill
        // also removes an arrow no longer wanted.
        const std::uint32_t style = s ? s->style & ~platform::dialog::style::split_button : 0;
        system.set_style(highest, several ? style | platform::dialog::style::split_button : style);
    }

    const handle list = item(kResolutionList);
    system.combo_reset(list);
    for (std::size_t i = 0; i < state.windowed.size(); ++i) {
        const DisplayMode& mode = state.windowed[i];
        // Compares width and height on adapter 0 only; the refresh rate does not count.
        const bool on_first = std::any_of(
            state.fullscreen.begin(), state.fullscreen.end(), [&](const DisplayMode& m) {
                return m.adapter == 0 && m.width == mode.width && m.height == mode.height;
            });
        const int index = system.combo_add(list, ModeItemText(mode, fullscreen, several, on_first));
        // The item data ties the entry to its index in state.windowed; -1, used below for the
        // no-resolution entry, means no mode.
        system.combo_set_item_data(list, index, static_cast<std::intptr_t>(i));
    }
    if (state.windowed.empty()) {
        const int index = system.combo_add(list, ApplicationText(kNoResolutionText));
        system.combo_set_item_data(list, index, -1);
        system.combo_select(list, index);
    } else {
        // state.current is used as a list position, so the list must keep the order in which the
        // modes were added.
        system.combo_select(list, state.current);
    }
}

}  // namespace shell
