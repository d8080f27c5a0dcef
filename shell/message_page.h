#pragma once

// The "Message" page of the settings sheet (template 137, command 41013):
// the message window's colour and density, the text speed with a preview of
// a sample line, the automatic feed's speed, the message font and six
// switches. Colour, speeds and font act on the game at once and the
// switches when the page closes; the values are written when it closes
// (only those that differ from their default or are stored already), the
// font when it is chosen.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/dialog/dialog_system.h"
#include "platform/dialog/dialog_template.h"
#include "platform/font_list.h"

struct ShellSettings;

namespace shell {

class DialogShell;

// The six switches.
inline constexpr std::int32_t kMsgSkipUnseenBox = 1257;
inline constexpr std::int32_t kMsgSkipLowCancelBox = 1258;
inline constexpr std::int32_t kMsgUseRubyBox = 1262;
inline constexpr std::int32_t kMsgAutoNoVoiceBox = 1261;
inline constexpr std::int32_t kMsgAlreadyColorBox = 1263;
inline constexpr std::int32_t kMsgBtnAutoHideBox = 1264;
// Speeds and preview.
inline constexpr std::int32_t kTextSpeedSlider = 1253;
inline constexpr std::int32_t kTextPreview = 1255;
inline constexpr std::int32_t kAutoFeedLabel = 1259;
inline constexpr std::int32_t kAutoFeedSlider = 1260;
// Colour: slider and number field of hue, saturation, value and density.
struct ColourControls {
    std::int32_t slider;
    std::int32_t field;
};
inline constexpr std::array<ColourControls, 4> kColourControls = {
    ColourControls{1313, 1327}, {1315, 1328}, {1314, 1329}, {1325, 1251}};
inline constexpr std::int32_t kDensityPicture = 1360;
// Font and reset.
inline constexpr std::int32_t kFontChange = 1339;
inline constexpr std::int32_t kFontName = 1340;
inline constexpr std::int32_t kFontDefault = 1347;
inline constexpr std::int32_t kMessageReset = 1265;
// The preview's window timer.
inline constexpr std::uintptr_t kPreviewTimer = 3;
inline constexpr std::uint32_t kPreviewIntervalMs = 10;
// The pause after the whole sample showed, in seconds.
inline constexpr double kPreviewRestart = 0.5;

// The automatic feed's speeds: the name (application text), the base wait
// in milliseconds and the per-character unit.
struct AutoFeedPreset {
    std::uint32_t name_text;
    std::int32_t interval;
    std::int32_t unit;
};
inline constexpr std::size_t kAutoFeedPresetCount = 5;
const std::array<AutoFeedPreset, kAutoFeedPresetCount>& GetAutoFeedPresets();
// The preset of `index` held to 0..4.
const AutoFeedPreset& GetAutoFeedPreset(int index);
// The first preset whose unit is at most `unit`; else the one whose unit is
// 60; else the middle one.
int FindAutoFeedPresetIndex(std::int32_t unit);

// The preview's state and one step of it: `dt` seconds since the last tick,
// `total` graphemes in the sample, `delay` seconds per grapheme.
struct TextPreview {
    int shown = -1;  // -1 just after the start
    double time = 0.0;
    void Step(double dt, int total, double delay);
};

// Where the page meets the program.
struct MessagePageSources {
    ShellSettings* settings = nullptr;
    // The window colour changed: the message window's back planes take it
    // and the main window is drawn again.
    std::function<void()> colour_changed;
    // The error beep.
    std::function<void()> beep;
    // The font chooser's families; the font configuration's when empty.
    std::function<std::vector<platform::font_family_entry>(bool scalable_only)> font_families;
};
// The program's: Settings, the scenario's slots and the main window, a log
// line for the beep.
MessagePageSources ProgramMessageSources();

platform::dialog::dialog_template MessagePageTemplate();
platform::dialog::procedure_fn MakeMessagePage(DialogShell& shell, MessagePageSources sources);
// The font chooser's hook: the script and size boxes disabled, and slanted
// styles taken out of the style box whenever it is filled.
platform::dialog::procedure_fn MakeMessageFontHook(DialogShell& shell);

}  // namespace shell
