// The program's display settings: the window system's displays as adapters
// (every mode is a 32-bit one, format 22), the device owner's checks, and
// the publication of the settings to the device owner and the shell.

#include "app/display_settings.h"

#include <algorithm>

#include "app/screen_size.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "platform/display.h"
#include "platform/window.h"

namespace {

// Answers the settings rules from two sources: platform calls for modes, desktops and monitors,
// and the Direct3D owner for the device checks. It has no fields of its own and looks at
// g_D3DApplication anew in each check, so an answer can change once the owner exists.
class ProgramDevice final : public DisplayDevice {
public:
    std::uint32_t AdapterCount() override {
        if (g_D3DApplication && g_D3DApplication->d3d)
            return g_D3DApplication->d3d->GetAdapterCount();
        // Without a Direct3D object the count is 1 when display 0 has a desktop mode, else 0.
        return platform::desktop_mode(0) ? 1 : 0;
    }
    bool AdapterMode(std::uint32_t adapter, std::uint32_t format, std::uint32_t index,
                     DisplayMode* mode) override {
        // EnumerateModes also asks for format 23; refusing it here ends that pass at index 0.
        if (format != D3DFMT_X8R8G8B8)
            return false;
        platform::display_mode_t m;
        // A false result past the last mode is what ends the caller's loop over the indices.
        if (!platform::display_mode(static_cast<int>(adapter), static_cast<int>(index), &m))
            return false;
        *mode =
            DisplayMode{static_cast<std::uint32_t>(m.width), static_cast<std::uint32_t>(m.height),
                        static_cast<std::uint32_t>(std::max(m.refresh_rate, 0)), format, adapter};
        return true;
    }
    std::optional<DisplayMode> DesktopMode(std::uint32_t adapter) override {
        auto m = platform::desktop_mode(static_cast<int>(adapter));
        if (!m)
            return std::nullopt;
        // A window system that shows nothing has no screen a window must fit
        // (its "desktop" is a made-up 1024x768): it counts as a full-HD one,
        // so a run without a display draws at the standard size.
        if (platform::window::headless() && (m->width < 1920 || m->height < 1080)) {
            // Each side is raised on its own: 1024x768 becomes 1920x1080, while 2560x1024 becomes
            // 2560x1080.
            m->width = std::max(m->width, 1920);
            m->height = std::max(m->height, 1080);
        }
        // The refresh rate is clamped before the cast, because a negative one would turn into a
        // huge unsigned number.
        return DisplayMode{
            static_cast<std::uint32_t>(m->width), static_cast<std::uint32_t>(m->height),
            static_cast<std::uint32_t>(std::max(m->refresh_rate, 0)), D3DFMT_X8R8G8B8, adapter};
    }
    std::optional<MonitorRectangle> Monitor(std::uint32_t adapter) override {
        const auto bounds = platform::display_bounds(static_cast<int>(adapter));
        if (!bounds)
            return std::nullopt;
        return MonitorRectangle{bounds->left, bounds->top, bounds->right, bounds->bottom};
    }
    bool D3D9On12Available() override { return Shell.D3D9On12Available; }
    bool D3D9On12InUse() override { return false; }
    bool RemakeDirect3D(bool prefer9on12) override { return D3D_CreateDirect3D(prefer9on12); }
    bool DeviceTypeUsable(std::int32_t device_type) override {
        D3DApplication* app = g_D3DApplication;
        if (!app || !app->d3d)
            return false;
        // D3DDEVTYPE values start at 1, so a DeviceType of 0 names no device. The capabilities are
        // looked at only after CheckDevice has returned a success code.
        return app->CheckDevice(0, static_cast<D3DDEVTYPE>(device_type)) >= 0 &&
               app->caps.DeviceType != 0;
    }
    bool CanRenderWindowed() override {
        // False without an owner, yet that alone does not force full screen: LoadDisplaySettings
        // asks this only after DeviceTypeUsable said yes, which itself takes an owner.
        return g_D3DApplication && (g_D3DApplication->check_flags & 2) != 0;
    }
    bool FullColorAvailable() override {
        // False without an owner as well. ConfigurePresentParameters then sets fullcolor to 0 and
        // picks the 16-bit back buffer, except in a window, where the desktop's format replaces
        // it.
        return g_D3DApplication && (g_D3DApplication->check_flags & 1) != 0;
    }
    // The device renders into a window and discards its back buffer.
    bool DiscardSwapEffect() override { return true; }
    bool DepthAccepted(std::uint32_t back_buffer_format, std::uint32_t depth_format) override {
        D3DApplication* app = g_D3DApplication;
        if (!app || !app->d3d)
            return false;
        const auto back = static_cast<D3DFORMAT>(back_buffer_format);
        // The one format stands for both the adapter and the render target, so the check assumes
        // that no colour conversion takes place between them.
        return app->d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, back, back,
                                                static_cast<D3DFORMAT>(depth_format)) >= 0;
    }
    bool MultisampleAccepted(std::uint32_t format, std::uint32_t multisample) override {
        D3DApplication* app = g_D3DApplication;
        // With no Direct3D object to ask, only "no multisampling" can be promised.
        if (!app || !app->d3d)
            return multisample == D3DMULTISAMPLE_NONE;
        // The check is made for windowed use whatever the current mode is; the null pointer means
        // that the number of quality levels is not wanted.
        return app->d3d->CheckDeviceMultiSampleType(
                   0, D3DDEVTYPE_HAL, static_cast<D3DFORMAT>(format), true,
                   static_cast<D3DMULTISAMPLE_TYPE>(multisample), nullptr) >= 0;
    }
};

}  // namespace

// The state is built on the first call and lives until the program ends. Loading, publishing and
// UpdatePresentParameters all work on this one object, so what one leaves in it the next one sees.
DisplaySettingsState& ProcessDisplaySettings() {
    static DisplaySettingsState state;
    return state;
}

DisplayDevice& ProgramDisplayDevice() {
    static ProgramDevice device;
    return device;
}

// Both generation flags keep their default of true, so in the program "Fullcolor" is not read from
// the store and fullcolor starts at 1.
SystemGenerations ProgramGenerations() {
    return SystemGenerations{};
}

void LoadDisplaySettings() {
    DisplaySettingsState& state = ProcessDisplaySettings();
    // These three values must be in place before the rules run: the loader does not read the
    // 9-on-12 preference from the store, and it uses the screen size already in the state when the
    // store has none.
    state.values.d3d9on12 = Settings.D3D9On12;
    state.values.screen_width = Shell.ScreenWidth;
    state.values.screen_height = Shell.ScreenHeight;
    const ScreenSize* standard = ChooseScreenSize();
    LoadDisplaySettings(state, ProgramDisplayDevice(), ProgramGenerations(), standard->width,
                        standard->height);
    PublishDisplaySettings();
}

void PublishDisplaySettings() {
    const DisplaySettingsState& state = ProcessDisplaySettings();
    // The preference goes back as well as in, because the loader sets it to 0 when 9-on-12 is
    // unavailable.
    Settings.D3D9On12 = state.values.d3d9on12;
    Settings.HWCursor = state.values.hw_cursor;
    D3D_ShaderEnableSetting = state.values.shader_enable;
    // A size with a zero or negative side is not passed on; the shell then keeps the one it had.
    if (state.values.screen_width > 0 && state.values.screen_height > 0) {
        Shell.ScreenWidth = state.values.screen_width;
        Shell.ScreenHeight = state.values.screen_height;
    }
    if (D3DApplication* app = g_D3DApplication) {
        // The whole structure is replaced next, and the settings rules never fill in the window
        // handle. Without saving and restoring it the owner would lose its window.
        void* window = app->present_parameters.hDeviceWindow;
        app->present_parameters = state.present;
        app->present_parameters.hDeviceWindow = window;
        // Nothing is shown without a display: frames go out at once.
        if (platform::window::headless())
            app->present_parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        D3DApp::SetAdapterNumber(state.adapter);
    }
}

void UpdatePresentParameters() {
    D3DApplication* app = g_D3DApplication;
    if (!app)
        return;
    DisplaySettingsState& state = ProcessDisplaySettings();
    // The data runs both ways here: the owner's windowed flag and multisample type go in first,
    // since ConfigurePresentParameters reads both, and the formats and the adapter chosen from
    // them come back out.
    state.present.Windowed = app->present_parameters.Windowed;
    state.present.MultiSampleType = app->present_parameters.MultiSampleType;
    ConfigurePresentParameters(state, ProgramDisplayDevice(), ProgramGenerations());
    // Only the two formats and the adapter reach the owner; the refresh rate, interval, swap
    // effect and multisample results stay in the process state.
    app->present_parameters.BackBufferFormat = state.present.BackBufferFormat;
    app->present_parameters.AutoDepthStencilFormat = state.present.AutoDepthStencilFormat;
    D3DApp::SetAdapterNumber(state.adapter);
}

MonitorRectangle GetMonitorRect(void* monitor) {
    // Two failures lead to the primary screen below: a monitor without a display index, and an
    // index whose bounds cannot be had.
    if (const auto index = platform::monitor_display_index(monitor)) {
        if (const auto bounds = platform::display_bounds(*index))
            return MonitorRectangle{bounds->left, bounds->top, bounds->right, bounds->bottom};
    }
    const platform::window::size screen = platform::window::primary_screen_size();
    return MonitorRectangle{0, 0, screen.width, screen.height};
}
