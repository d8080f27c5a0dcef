#pragma once

// The "Other Settings" page of the settings sheet (template 133, command
// 41014): the automatic cursor movement and its speed, the explanation
// window and its delay, the disguises of the F1 key, the texture filters,
// the cursor image, the image cache, pausing while inactive, the scenario's
// effects and the "Battle" group (shell/battle_group.h). The filters are
// written at once; the other values when the page closes (only those that
// differ from their default or are stored already).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialog/dialog_system.h"
#include "platform/dialog/dialog_template.h"

struct ShellSettings;

namespace shell {

class DialogShell;

inline constexpr std::int32_t kCursorAutoMoveBox = 1203;
inline constexpr std::int32_t kCursorSpeedLabel = 1204;
inline constexpr std::int32_t kCursorSpeedSlider = 1205;
inline constexpr std::int32_t kBalloonBox = 1206;
inline constexpr std::int32_t kBalloonTimeLabel = 1207;
inline constexpr std::int32_t kBalloonTimeSlider = 1208;
inline constexpr std::int32_t kWindowDisguiseBox = 1209;
inline constexpr std::int32_t kFullScreenDisguiseBox = 1210;
inline constexpr std::int32_t kCursorImageBox = 1211;
inline constexpr std::int32_t kPauseInactiveBox = 1212;
inline constexpr std::int32_t kAdvEffectBox = 1213;
inline constexpr std::int32_t kFilterMinBox = 1214;
inline constexpr std::int32_t kFilterMagBox = 1215;
inline constexpr std::int32_t kOtherReset = 1216;
inline constexpr std::int32_t kLimitDifferenceBox = 1321;
inline constexpr std::int32_t kShadowBox = 1330;
inline constexpr std::int32_t kGlareBox = 1331;
inline constexpr std::int32_t kBumpBox = 1332;
inline constexpr std::int32_t kReflectBox = 1333;
inline constexpr std::int32_t kImageCacheBox = 1352;

// Message 1048 (WM_USER + 24) to the page with wParam 1204 or 1207: the
// label is written again, and it and its slider are enabled exactly when
// its switch is on.
inline constexpr std::uint32_t kRefreshLabel = 0x0400 + 24;

// What the device offers for texture filtering: its texture filter
// capabilities (D3DPTFILTERCAPS_*) and its greatest anisotropy.
struct TextureFilterCaps {
    std::uint32_t filter_caps = 0;
    std::uint32_t max_anisotropy = 0;
};
// The filter values 0 to 5 that the capabilities allow, for minification
// (`magnify` false) or magnification.
std::vector<std::int32_t> SupportedFilterValues(const TextureFilterCaps& caps, bool magnify);

// "Speed(...)" with the cursor speed's name, and "%d.%d Seconds Until
// Display" of a delay in milliseconds.
std::u16string CursorSpeedLabel(std::int32_t speed);
std::u16string BalloonTimeLabel(std::int32_t milliseconds);

// Where the page meets the program.
struct OtherPageSources {
    ShellSettings* settings = nullptr;
    // The game runs in a window.
    std::function<bool()> windowed;
    std::function<TextureFilterCaps()> texture_caps;
    std::function<bool()> pixel_shaders;
    std::function<bool()> vertex_shaders;
    // The cursor table's names, and the image index start-up settled.
    std::function<std::vector<std::u16string>()> cursor_names;
    std::function<std::int32_t()> startup_cursor_image;
    // The cursor shows another image.
    std::function<void(std::int32_t image)> cursor_image_changed;
    // Total physical memory in bytes.
    std::function<std::uint64_t()> total_memory;
    // One frame behind the sheet.
    std::function<void()> run_frame;
    // Empties the image cache.
    std::function<void()> clear_image_cache;
};
// The program's: Settings, the window-mode flag, the device's capabilities,
// the shader checks, the cursor table, the memory status, RunFrame and the
// image cache.
OtherPageSources ProgramOtherSources();

platform::dialog::dialog_template OtherPageTemplate();
platform::dialog::procedure_fn MakeOtherPage(DialogShell& shell, OtherPageSources sources);

}  // namespace shell
