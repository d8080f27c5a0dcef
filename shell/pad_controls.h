#pragma once

// The game-pad controls of the start-up settings page: the "Use a Gamepad"
// check box (1283), the Gamepad group (1438), the mode selector (1349:
// application texts 208 "Automatic", value 0, and 209 "Choose", value 1) and
// the device selector (1343), filled from the stored choice
// (app/pad_settings.h) and the pads attached.
//
// The device selector lists the four XInput ports (the attached game
// controllers by player index) and then every attached joystick by its
// name. Its item values: the XInput entries' list index, then the
// DirectInput entries' index after them; "Please Select" has kPadItemNone.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialog/dialog_system.h"
#include "platform/format.h"
#include "platform/input_pads.h"

namespace shell {

class DialogShell;
using platform::dialog::handle;

inline constexpr std::int32_t kPadUseCheck = 1283;
inline constexpr std::int32_t kPadGroup = 1438;
inline constexpr std::int32_t kPadModeSelector = 1349;
inline constexpr std::int32_t kPadDeviceSelector = 1343;
inline constexpr std::intptr_t kPadItemNone = -1;

struct XInputEntry {
    std::uint32_t user = 0;
    bool connected = false;
    std::string name;  // UTF-8, empty when not connected
};

struct DirectInputEntry {
    platform::input::joystick_info device;
};

// Where the pads come from (tests hand in their own).
struct PadSources {
    // ERROR_SUCCESS for a connected pad at the user index,
    // ERROR_DEVICE_NOT_CONNECTED for an empty port, anything else: the port
    // cannot be asked.
    std::function<std::uint32_t(std::uint32_t user)> xinput_state;
    std::function<std::string(std::uint32_t user)> xinput_name;
    std::function<std::vector<platform::input::joystick_info>()> joysticks;
};
// The window system's pads (platform/input_pads.h).
PadSources SystemPadSources();

// The device lists as the last fill built them.
struct PadDeviceLists {
    std::vector<XInputEntry> xinput;
    std::vector<DirectInputEntry> direct;
};
const PadDeviceLists& PadDevices();

// Rebuilds the lists: users 0..3 answered with success or not-connected,
// then the joysticks sorted by joystick id, equal ids in the order found.
void RebuildPadDevices(const PadSources& sources);

// Adds the item formatted from `format` and `args` (cut to 1023 UTF-16
// units) with `value`, selected when `value` equals `current`; the index
// of the item, -1 when it could not be added.
int AddPadItem(platform::dialog::dialog_system& system, handle selector, std::intptr_t value,
               std::intptr_t current, std::u16string_view format, platform::format_args args);

// Fills the page's pad controls; does nothing while a fill is running
// (a process-wide guard: the selectors' own notifications may ask again).
void FillPadControls(DialogShell& shell, handle page, const PadSources& sources);
void FillPadControls(DialogShell& shell, handle page);

// Their explanation (attached by the fill): application text 205.
inline constexpr std::uint32_t kPadTooltipText = 205;

}  // namespace shell
