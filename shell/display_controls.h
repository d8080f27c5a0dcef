#pragma once

// The display controls of the start-up settings page, filled from the
// display settings (app/display_settings.h): the full-screen, colour,
// synchronisation, cursor, shader, mipmap, wheel, composition, 9-on-12 and
// movie boxes, the highest-resolution button (a split button when the
// full-screen modes span several adapters) and the resolution list.

#include <cstdint>
#include <string>

#include "app/display_settings.h"
#include "platform/dialog/dialog_system.h"

struct ShellSettings;

namespace shell {

using platform::dialog::handle;

inline constexpr std::int32_t kFullScreenCheck = 1272;
inline constexpr std::int32_t kFullColorCheck = 1273;
inline constexpr std::int32_t kResolutionList = 1274;
inline constexpr std::int32_t kRestoreResolution = 1275;
inline constexpr std::int32_t kHighestResolution = 1276;
inline constexpr std::int32_t kStandardSettings = 1277;
inline constexpr std::int32_t kVsyncCheck = 1278;
inline constexpr std::int32_t kShadersCheck = 1279;
inline constexpr std::int32_t kHardwareCursorCheck = 1280;
inline constexpr std::int32_t kMipmapsCheck = 1281;
inline constexpr std::int32_t kCompositionCheck = 1282;
inline constexpr std::int32_t kWheelCheck = 1284;
inline constexpr std::int32_t kMovieSkipCheck = 1285;
inline constexpr std::int32_t kNewMovieCheck = 1286;
inline constexpr std::int32_t kD3D9On12Check = 1296;

// The resolution list's item of `mode`: windowed "%4d x %4d", with
// " (Full Screen Not Available)" when `fullscreen_on_first` is false; full
// screen "#%d  %4d x %4d %dHz" with several adapters, else "%4d x %4d %dHz";
// then " (Wider Than Standard)" or " (Taller Than Standard)" when the aspect
// differs from 16/9 by more than 0.01.
std::u16string ModeItemText(const DisplayMode& mode, bool fullscreen, bool several_adapters,
                            bool fullscreen_on_first);

// Composition can be switched off (between the first two generations).
bool CanDisableComposition(const SystemGenerations& generations);

// Fills the page's display controls from `state` and the switches of
// `settings`.
void FillDisplayControls(platform::dialog::dialog_system& system, handle page,
                         const DisplaySettingsState& state, DisplayDevice& device,
                         const SystemGenerations& generations, const ShellSettings& settings);

}  // namespace shell
