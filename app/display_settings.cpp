/*
 * Turns the stored display values into present parameters and mode lists. LoadDisplaySettings
 * reads the store step by step into the state, has ConfigurePresentParameters choose the formats,
 * then builds the lists and corrects the stored size against them. The order matters: the windowed
 * flag must be set before the formats are chosen, and the back-buffer format before modes are
 * enumerated, because only modes of that format are listed. What the device can do comes in
 * through the DisplayDevice argument.
 */
#include "app/display_settings.h"

#include <algorithm>

#include "base/store/registry.h"
#include "device/gfx/d3d_constants.h"

namespace {

constexpr const char16_t* kDisplaySection = u"main";

std::int32_t ReadDisplayDword(const char16_t* name, std::int32_t fallback) {
    const std::optional<std::uint32_t> value = RegReadDword(kDisplaySection, name);
    // The stored value is unsigned and is reread as signed, so 0xFFFFFFFF becomes -1; callers have
    // to expect negative values.
    return value ? static_cast<std::int32_t>(*value) : fallback;
}

bool SameModeSize(const DisplayMode& mode, std::int32_t width, std::int32_t height) {
    // Compared in 64 bits, so a negative stored size cannot equal a large unsigned mode size.
    return static_cast<std::int64_t>(mode.width) == width &&
           static_cast<std::int64_t>(mode.height) == height;
}

}  // namespace

bool DisplaySettingsState::SeveralAdapters() const {
    return !fullscreen.empty() &&
           std::any_of(fullscreen.begin(), fullscreen.end(), [&](const DisplayMode& m) {
               return m.adapter != fullscreen.front().adapter;
           });
}

DisplayMode DesktopOfFirstAdapter(DisplayAdapters& adapters) {
    if (std::optional<DisplayMode> desktop = adapters.DesktopMode(0))
        return *desktop;
    return DisplayMode{1280, 720, 0, D3DFMT_X8R8G8B8, 0};
}

void ConfigurePresentParameters(DisplaySettingsState& state, DisplayDevice& device,
                                const SystemGenerations& generations) {
    DisplayValues& v = state.values;
    D3DPRESENT_PARAMETERS& pp = state.present;
    // The caller must have set Windowed and MultiSampleType beforehand: both are inputs here,
    // although they lie in the structure being filled.
    const bool windowed = pp.Windowed != 0;
    state.adapter = windowed ? 0 : static_cast<std::uint32_t>(v.display_adapter);
    pp.SwapEffect = device.DiscardSwapEffect() ? D3DSWAPEFFECT_DISCARD : D3DSWAPEFFECT_COPY;

    v.fullcolor = generations.vista_or_later ? 1 : ReadDisplayDword(u"Fullcolor", 1);
    // The device has the last word: even a fullcolor of 1 falls to 0 when it cannot do 32-bit full
    // screen.
    if (!device.FullColorAvailable())
        v.fullcolor = 0;
    pp.BackBufferFormat = v.fullcolor != 0 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
    // A window shares the desktop with other programs, so its back buffer takes the desktop's
    // format and the choice by fullcolor counts only in full screen.
    if (windowed)
        pp.BackBufferFormat = static_cast<D3DFORMAT>(DesktopOfFirstAdapter(device).format);

    pp.EnableAutoDepthStencil = 1;
    const auto back = static_cast<std::uint32_t>(pp.BackBufferFormat);
    // A stored format of 0 means no preference. Otherwise it is tried first, then D24S8, then
    // D24X4S4; D15S1 is the last resort and is taken without asking the device. All are checked
    // against the back-buffer format, which must therefore be final by now.
    if (v.depth_format != 0 &&
        device.DepthAccepted(back, static_cast<std::uint32_t>(v.depth_format))) {
        pp.AutoDepthStencilFormat = static_cast<D3DFORMAT>(v.depth_format);
    } else if (device.DepthAccepted(back, D3DFMT_D24S8)) {
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    } else if (device.DepthAccepted(back, D3DFMT_D24X4S4)) {
        pp.AutoDepthStencilFormat = D3DFMT_D24X4S4;
    } else {
        pp.AutoDepthStencilFormat = D3DFMT_D15S1;
    }

    // Direct3D 9 requires a refresh rate of 0 for a windowed device.
    pp.FullScreen_RefreshRateInHz = windowed ? 0 : static_cast<std::uint32_t>(v.refresh_rate);
    pp.PresentationInterval =
        v.vsync != 0 ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;

    const auto multisample = static_cast<std::uint32_t>(pp.MultiSampleType);
    // Direct3D 9 allows multisampling only with the discard swap effect, and the colour and depth
    // buffers must use the same sample type, so both formats are asked about.
    const bool keep = pp.SwapEffect == D3DSWAPEFFECT_DISCARD &&
                      device.MultisampleAccepted(back, multisample) &&
                      device.MultisampleAccepted(
                          static_cast<std::uint32_t>(pp.AutoDepthStencilFormat), multisample);
    // The quality goes back to 0 with the type, since a quality level has meaning only for the
    // type it was chosen for.
    if (!keep) {
        pp.MultiSampleType = D3DMULTISAMPLE_NONE;
        pp.MultiSampleQuality = 0;
    }
}

void LoadDisplaySettings(DisplaySettingsState& state, DisplayDevice& device,
                         const SystemGenerations& generations, std::int32_t standard_width,
                         std::int32_t standard_height) {
    DisplayValues& v = state.values;
    // 1. The 9-on-12 preference and the Direct3D object made with it.
    if (!device.D3D9On12Available())
        v.d3d9on12 = 0;
    // The lists describe the adapters of the old Direct3D object, so they are emptied before it is
    // made again; the steps below fill them anew.
    if ((v.d3d9on12 != 0) != device.D3D9On12InUse()) {
        state.windowed.clear();
        state.fullscreen.clear();
        device.RemakeDirect3D(v.d3d9on12 != 0);
    }
    // 2-4.
    v.dev_type = ReadDisplayDword(u"DevType", 1);
    state.device_usable = device.DeviceTypeUsable(v.dev_type);
    v.fullscreen = ReadDisplayDword(u"Fullscreen", 0);
    // Full screen is forced only for a device that works but cannot draw into a window. With an
    // unusable device the stored choice stands.
    if (state.device_usable && !device.CanRenderWindowed())
        v.fullscreen = 1;
    // From here on FullscreenPlay and ConfigurePresentParameters take the mode from this flag, not
    // from v.fullscreen.
    state.present.Windowed = v.fullscreen != 0 ? 0 : 1;
    v.vsync = ReadDisplayDword(u"Vsync", 1);
    v.hw_cursor = ReadDisplayDword(u"HWCursor", 1);
    v.shader_enable = ReadDisplayDword(u"ShaderEnable", 1);
    v.wheel_enable = ReadDisplayDword(u"WheelEnable", 1);
    v.depth_format = ReadDisplayDword(u"DepthFormat", 0);
    // 5-6.
    ConfigurePresentParameters(state, device, generations);
    v.field_reduce = ReadDisplayDword(u"FieldReduce", 0);
    v.char_reduce = ReadDisplayDword(u"CharReduce", 0);
    // 7.
    v.refresh_rate = ReadDisplayDword(u"RefreshRate", 0);
    v.display_adapter = ReadDisplayDword(u"DisplayAdapter", 0);
    // With two adapters a stored 2 becomes 0. The stored refresh rate belonged to the rejected
    // adapter, so it is dropped too, and the desktop's rate replaces the 0 below.
    if (v.display_adapter < 0 ||
        static_cast<std::uint32_t>(v.display_adapter) >= device.AdapterCount()) {
        v.display_adapter = 0;
        v.refresh_rate = 0;
    }
    // When the store has no size, the one the caller put into the state remains.
    v.screen_width = ReadDisplayDword(u"ScreenWidth", v.screen_width);
    v.screen_height = ReadDisplayDword(u"ScreenHeight", v.screen_height);
    state.aspect = AspectOf(v.screen_width, v.screen_height);
    const DisplayMode desktop = DesktopOfFirstAdapter(device);
    const bool fullscreen = state.FullscreenPlay();
    // A window runs at the desktop's rate whatever is stored; full screen falls back to it only
    // when no rate is set.
    if (!fullscreen || v.refresh_rate == 0)
        v.refresh_rate = static_cast<std::int32_t>(desktop.refresh);
    // The adapter may have changed with the stored one.
    state.adapter = fullscreen ? static_cast<std::uint32_t>(v.display_adapter) : 0;
    const auto format = static_cast<std::uint32_t>(state.present.BackBufferFormat);

    // 8.
    EnumerateModes(device, state.fullscreen, false, format, desktop);
    // Sorted here because step 10 copies this list and ReplacementMode walks it from small to
    // large.
    SortModes(state.fullscreen);
    state.preferred_adapter = PreferredAdapter(state.fullscreen);

    if (!fullscreen) {
        // 9.
        EnumerateModes(device, state.windowed, true, format, desktop);
        // Completion is skipped only when no mode was found and the device is unusable; the list
        // then stays empty and no entry becomes current.
        if (!state.windowed.empty() || state.device_usable) {
            CompleteWindowedModes(state.windowed, desktop, format,
                                  static_cast<std::uint32_t>(v.refresh_rate),
                                  static_cast<std::uint32_t>(standard_width),
                                  static_cast<std::uint32_t>(standard_height), v.screen_width,
                                  v.screen_height, state.aspect);
        }
    } else {
        // 10.
        state.windowed = state.fullscreen;
        const bool matched =
            std::any_of(state.windowed.begin(), state.windowed.end(), [&](const DisplayMode& m) {
                return SameModeSize(m, v.screen_width, v.screen_height) &&
                       m.refresh == static_cast<std::uint32_t>(v.refresh_rate) &&
                       m.adapter == static_cast<std::uint32_t>(v.display_adapter);
            });
        if (!matched) {
            // Size, rate and adapter are all taken from one entry, so the search in step 11 finds
            // it. If 1920x1080 at 75 Hz is stored and the list has 1280x720 and 1920x1080 at 60 Hz
            // only, the result is 1920x1080 at 60 Hz.
            if (const std::optional<DisplayMode> r =
                    ReplacementMode(state.windowed, v.screen_width, v.screen_height)) {
                v.screen_width = static_cast<std::int32_t>(r->width);
                v.screen_height = static_cast<std::int32_t>(r->height);
                v.refresh_rate = static_cast<std::int32_t>(r->refresh);
                v.display_adapter = static_cast<std::int32_t>(r->adapter);
            } else {
                // Without a replacement only the size follows the desktop; the refresh rate and
                // the adapter stay as they are.
                v.screen_width = static_cast<std::int32_t>(desktop.width);
                v.screen_height = static_cast<std::int32_t>(desktop.height);
            }
            // Either branch may have changed the size, so the ratio computed earlier no longer
            // holds.
            state.aspect = AspectOf(v.screen_width, v.screen_height);
        }
    }

    // 11.
    state.present.BackBufferWidth = static_cast<std::uint32_t>(std::max(v.screen_width, 0));
    // A negative size would become a huge unsigned one, so it is cut to 0. These are provisional
    // values that a matching entry below overwrites.
    state.present.BackBufferHeight = static_cast<std::uint32_t>(std::max(v.screen_height, 0));
    state.current = -1;
    for (std::size_t i = 0; i < state.windowed.size(); ++i) {
        const DisplayMode& m = state.windowed[i];
        if (!SameModeSize(m, v.screen_width, v.screen_height) || m.format != format)
            continue;
        // In a window the size and format are enough, as rate and adapter play no part there. In
        // full screen one size may be listed at several rates or on several adapters, so those
        // must match too.
        if (fullscreen && (m.refresh != static_cast<std::uint32_t>(v.refresh_rate) ||
                           m.adapter != static_cast<std::uint32_t>(v.display_adapter))) {
            continue;
        }
        state.current = static_cast<int>(i);
        state.present.BackBufferWidth = m.width;
        state.present.BackBufferHeight = m.height;
        // ConfigurePresentParameters ran before the stored rate was read, so the rate of the
        // matched entry is put in here.
        state.present.FullScreen_RefreshRateInHz = fullscreen ? m.refresh : 0;
        state.adapter = fullscreen ? m.adapter : 0;
        // The first match wins, which matters when 800x600 was added to a list that already had
        // it.
        break;
    }
    if (!fullscreen)
        state.present.FullScreen_RefreshRateInHz = 0;
}
