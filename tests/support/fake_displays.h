/*
 * Answers the display settings' questions from plain fields, so a test describes a machine by
 * filling them in. With builds the adapters from desktops and mode lists; the overrides then look
 * up or compare those fields, and a test may change them between calls. Nothing real is made: a
 * request to make Direct3D again is only counted and reported as done.
 */
#pragma once

// Displays made up by a test: each adapter with its desktop, its modes (in
// the order the device lists them) and its monitor, and the device's
// answers the display settings ask for.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/display_settings.h"

namespace display_testing {

// The monitor is optional so that a test can take it away; With gives one to each adapter.
struct FakeAdapter {
    DisplayMode desktop;
    std::vector<DisplayMode> modes;  // adapter fields are filled in
    std::optional<MonitorRectangle> monitor;
};

// A 32-bit mode.
inline DisplayMode Mode(std::uint32_t w, std::uint32_t h, std::uint32_t hz = 60,
                        std::uint32_t adapter = 0) {
    return DisplayMode{w, h, hz, 22, adapter};
}

class FakeDisplays final : public DisplayDevice {
public:
    std::vector<FakeAdapter> adapters;
    bool usable = true;
    bool windowed_ok = true;
    bool full_colour = true;
    bool discard = true;
    std::vector<std::uint32_t> depths{75, 79, 73};  // accepted depth formats
    bool multisample = false;                       // other types than none accepted
    int remakes = 0;

    // One adapter per desktop, each offering `modes` (which may be empty).
    static FakeDisplays With(std::vector<DisplayMode> desktops,
                             std::vector<std::vector<DisplayMode>> modes) {
        FakeDisplays d;
        for (std::size_t i = 0; i < desktops.size(); ++i) {
            FakeAdapter a;
            a.desktop = desktops[i];
            a.desktop.adapter = static_cast<std::uint32_t>(i);
            // `modes` may be shorter than `desktops`; the adapters past its end get no modes.
            a.modes = i < modes.size() ? modes[i] : std::vector<DisplayMode>{};
            // Each monitor starts at 0, 0 and is as large as its desktop, so with two adapters the
            // rectangles overlap unless the test moves one.
            a.monitor = MonitorRectangle{0, 0, static_cast<std::int32_t>(a.desktop.width),
                                         static_cast<std::int32_t>(a.desktop.height)};
            d.adapters.push_back(a);
        }
        return d;
    }

    std::uint32_t AdapterCount() override { return static_cast<std::uint32_t>(adapters.size()); }
    bool AdapterMode(std::uint32_t adapter, std::uint32_t format, std::uint32_t index,
                     DisplayMode* mode) override {
        if (adapter >= adapters.size())
            return false;
        // `index` counts only modes of the asked format. With formats 22, 23, 22 in the list,
        // format 22 and index 1 give the third mode: the first is passed at n = 0 and the second
        // is skipped without counting. Past the last match the result is false and *mode is left
        // as it was.
        std::uint32_t n = 0;
        for (const DisplayMode& m : adapters[adapter].modes) {
            if (m.format != format)
                continue;
            if (n++ == index) {
                *mode = m;
                mode->adapter = adapter;
                return true;
            }
        }
        return false;
    }
    std::optional<DisplayMode> DesktopMode(std::uint32_t adapter) override {
        if (adapter >= adapters.size())
            return std::nullopt;
        return adapters[adapter].desktop;
    }
    std::optional<MonitorRectangle> Monitor(std::uint32_t adapter) override {
        return adapter < adapters.size() ? adapters[adapter].monitor : std::nullopt;
    }
    bool D3D9On12Available() override { return false; }
    bool D3D9On12InUse() override { return false; }
    bool RemakeDirect3D(bool) override {
        ++remakes;
        return true;
    }
    // Type 1 is the only one that can be usable; others are refused whatever the flag says.
    bool DeviceTypeUsable(std::int32_t type) override { return usable && type == 1; }
    bool CanRenderWindowed() override { return windowed_ok; }
    bool FullColorAvailable() override { return full_colour; }
    bool DiscardSwapEffect() override { return discard; }
    bool DepthAccepted(std::uint32_t, std::uint32_t depth) override {
        return std::find(depths.begin(), depths.end(), depth) != depths.end();
    }
    bool MultisampleAccepted(std::uint32_t, std::uint32_t type) override {
        return type == 0 || multisample;
    }
};

}  // namespace display_testing
