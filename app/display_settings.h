#pragma once

// The display settings of section "main": the values that choose window or
// full screen, size, adapter, colour depth, depth buffer and vertical sync,
// turned into the device's present parameters and into the two mode lists
// that the start-up settings page offers.
//
// The rules work on a state object and the adapters and device checks
// handed in (tests use fake displays); the program's state, adapters and
// publication to the device owner and the shell are at the end.

#include <cstdint>
#include <optional>

#include "app/display_modes.h"
#include "device/gfx/d3d_records.h"

// What the device layer answers about adapters, formats and the device.
class DisplayDevice : public DisplayAdapters {
public:
    // Direct3D 9 on 12 can be used at all, and whether the Direct3D object
    // was made with it.
    virtual bool D3D9On12Available() = 0;
    virtual bool D3D9On12InUse() = 0;
    // Makes the Direct3D object again; false leaves the old one.
    virtual bool RemakeDirect3D(bool prefer9on12) = 0;
    // The capabilities of `device_type` can be queried and the type used.
    virtual bool DeviceTypeUsable(std::int32_t device_type) = 0;
    // The device can render into a window; full screen in 32-bit colour.
    virtual bool CanRenderWindowed() = 0;
    virtual bool FullColorAvailable() = 0;
    // The presentation flag: discard (else copy) on present.
    virtual bool DiscardSwapEffect() = 0;
    virtual bool DepthAccepted(std::uint32_t back_buffer_format, std::uint32_t depth_format) = 0;
    virtual bool MultisampleAccepted(std::uint32_t format, std::uint32_t multisample) = 0;
};

// The operating-system generations some rules depend on; this system counts
// as both.
struct SystemGenerations {
    bool vista_or_later = true;
    bool windows8_or_later = true;
};

// The values read from the settings store, with their defaults.
struct DisplayValues {
    std::int32_t d3d9on12 = 0;  // process-wide; not read here
    std::int32_t dev_type = 1;
    std::int32_t fullscreen = 0;
    std::int32_t vsync = 1;
    std::int32_t hw_cursor = 1;
    std::int32_t shader_enable = 1;
    std::int32_t wheel_enable = 1;
    std::int32_t fullcolor = 1;
    std::int32_t depth_format = 0;
    std::int32_t refresh_rate = 0;
    std::int32_t display_adapter = 0;
    std::int32_t screen_width = 1280;
    std::int32_t screen_height = 720;
    std::int32_t field_reduce = 0;
    std::int32_t char_reduce = 0;
};

struct DisplaySettingsState {
    DisplayValues values;
    double aspect = 16.0 / 9.0;  // of the screen size
    D3DPRESENT_PARAMETERS present{};
    std::uint32_t adapter = 0;  // the device's adapter
    bool device_usable = false;
    DisplayModeList windowed;    // the current list (a copy of the other in full screen)
    DisplayModeList fullscreen;  // every adapter's modes
    std::uint32_t preferred_adapter = 0;
    // The entry of the current list that the stored settings name; -1 when
    // none does.
    int current = -1;

    bool FullscreenPlay() const { return present.Windowed == 0; }
    // Full-screen modes span more than one adapter.
    bool SeveralAdapters() const;
};

// Reads the settings over `state` and rebuilds the present parameters and
// both lists. `standard` is ChooseScreenSize's size; absent "ScreenWidth"
// and "ScreenHeight" keep the state's.
void LoadDisplaySettings(DisplaySettingsState& state, DisplayDevice& device,
                         const SystemGenerations& generations, std::int32_t standard_width,
                         std::int32_t standard_height);

// Fills the present parameters (adapter, swap effect, back-buffer format,
// depth format, refresh rate, interval, multisample) from the state's values
// and its windowed flag.
void ConfigurePresentParameters(DisplaySettingsState& state, DisplayDevice& device,
                                const SystemGenerations& generations);

// The desktop mode of adapter 0, or 1280x720 in format 22 when unknown.
DisplayMode DesktopOfFirstAdapter(DisplayAdapters& adapters);

// --- The program's --------------------------------------------------------

DisplaySettingsState& ProcessDisplaySettings();
// The window system's displays and the device owner's checks.
DisplayDevice& ProgramDisplayDevice();
SystemGenerations ProgramGenerations();

// The program's LoadDisplaySettings without a page: the process state is
// rebuilt and published (the device owner's present parameters and adapter,
// the screen size, "HWCursor", "ShaderEnable").
void LoadDisplaySettings();
// The process state's values to the device owner, the shell and the
// switches.
void PublishDisplaySettings();
// The window-mode switch's share: the device owner's present parameters get
// the adapter, back-buffer format and depth format of their windowed flag.
void UpdatePresentParameters();

// The monitor's rectangle, or {0, 0, screen width, screen height} of the
// primary screen for an unknown monitor.
MonitorRectangle GetMonitorRect(void* monitor);
