/*
 * Fills the controls that switch pad use on and pick a pad. A fill reads the stored settings, sets
 * the check box and the mode list, and goes on to the device list only when pads are enabled and
 * the mode is the chosen one. It then rebuilds the process-wide device lists from the sources
 * handed in and gives the items positions in those lists as their values. Such a value is
 * meaningful only until the next rebuild, which replaces the lists.
 */
#include "shell/pad_controls.h"

#include <algorithm>

#include "app/pad_settings.h"
#include "platform/codepage.h"
#include "platform/win32_input.h"
#include "shell/dialog_framework.h"
#include "shell/dialog_utilities.h"

namespace shell {

namespace {

constexpr std::uint32_t kAutomaticText = 208;
constexpr std::uint32_t kChooseText = 209;
constexpr std::uint32_t kXInputItemText = 207;
constexpr std::uint32_t kConnectedText = 206;
constexpr std::uint32_t kPleaseSelectText = 215;
constexpr std::size_t kPadItemCapacity = 1024;

PadDeviceLists& Lists() {
    static PadDeviceLists lists;
    return lists;
}

// Fills running now (process-wide).
int& FillGuard() {
    // A plain int that counts nested calls, so fills belong on a single thread.
    static int guard = 0;
    return guard;
}

// Releases the guard on each way out of a fill, the early return for disabled pads included. Not
// copyable, because a copy would count down a second time.
struct GuardScope {
    GuardScope() { ++FillGuard(); }
    ~GuardScope() { --FillGuard(); }
    GuardScope(const GuardScope&) = delete;
    GuardScope& operator=(const GuardScope&) = delete;
};

}  // namespace

PadSources SystemPadSources() {
    PadSources sources;
    sources.xinput_state = [](std::uint32_t user) -> std::uint32_t {
        // Gives only these two answers, so with the system's sources all four ports are listed,
        // empty ones too.
        return platform::input::gamepad_connected(user) ? ERROR_SUCCESS
                                                        : ERROR_DEVICE_NOT_CONNECTED;
    };
    sources.xinput_name = platform::input::gamepad_name;
    sources.joysticks = platform::input::list_joysticks;
    return sources;
}

// The reference stays valid for the whole run, but RebuildPadDevices changes what it shows.
const PadDeviceLists& PadDevices() {
    return Lists();
}

void RebuildPadDevices(const PadSources& sources) {
    PadDeviceLists& lists = Lists();
    lists = {};
    for (std::uint32_t user = 0; user < 4; ++user) {
        const std::uint32_t answer =
            sources.xinput_state ? sources.xinput_state(user) : ERROR_DEVICE_NOT_CONNECTED;
        // A port left out here shifts the later ones: without user 1, user 2 stands at index 1.
        // Index and user are therefore not interchangeable, and the fill looks for the stored pad
        // by user.
        if (answer != ERROR_SUCCESS && answer != ERROR_DEVICE_NOT_CONNECTED)
            continue;
        XInputEntry entry;
        entry.user = user;
        entry.connected = answer == ERROR_SUCCESS;
        if (entry.connected && sources.xinput_name)
            entry.name = sources.xinput_name(user);
        lists.xinput.push_back(std::move(entry));
    }
    if (sources.joysticks) {
        for (platform::input::joystick_info& device : sources.joysticks())
            lists.direct.push_back({std::move(device)});
    }
    std::stable_sort(lists.direct.begin(), lists.direct.end(),
                     [](const DirectInputEntry& a, const DirectInputEntry& b) {
                         return a.device.joystick_id < b.device.joystick_id;
                     });
}

int AddPadItem(platform::dialog::dialog_system& system, handle selector, std::intptr_t value,
               std::intptr_t current, std::u16string_view format, platform::format_args args) {
    char16_t text[kPadItemCapacity];
    // A negative result with text in the buffer still adds that text; only a negative result with
    // an empty buffer gives up.
    if (platform::vformat_to(text, kPadItemCapacity, format, args) < 0 && text[0] == 0)
        return -1;
    const int index = system.combo_add(selector, text);
    if (index < 0)
        return -1;
    system.combo_set_item_data(selector, index, value);
    if (value == current)
        system.combo_select(selector, index);
    return index;
}

void FillPadControls(DialogShell& shell, handle page, const PadSources& sources) {
    platform::dialog::dialog_system* system = shell.system();
    if (!system || FillGuard() != 0)
        return;
    const GuardScope guard;

    const PadSettings settings = ReadPadSettings();
    system->check_button(page, kPadUseCheck, settings.enabled ? BST_CHECKED : BST_UNCHECKED);
    system->enable(system->item(page, kPadGroup), settings.enabled);
    const handle mode = system->item(page, kPadModeSelector);
    system->enable(mode, settings.enabled);
    system->combo_reset(mode);
    // Matches the item values 0 and 1 below, so AddPadItem selects the right mode by itself.
    const std::intptr_t chosen = settings.chosen ? 1 : 0;
    AddPadItem(*system, mode, 0, chosen, ApplicationText(kAutomaticText), {});
    AddPadItem(*system, mode, 1, chosen, ApplicationText(kChooseText), {});

    const handle selector = system->item(page, kPadDeviceSelector);
    // Attached once: a control that has its explanation keeps it.
    for (std::int32_t id : {kPadUseCheck, kPadModeSelector, kPadDeviceSelector}) {
        if (const handle control = system->item(page, id))
            AttachDialogTooltip(shell, control, ApplicationText(kPadTooltipText));
    }
    // Disabled and emptied before the early return, so the list shows no old devices while pads
    // are off or the mode is automatic. Only a completed fill enables it again.
    system->enable(selector, false);
    system->combo_reset(selector);
    if (!settings.enabled || !settings.chosen)
        return;

    // Read before the state is set to 0 below, so that the search further down works with the
    // identity as it was stored.
    const PadIdentity identity = ReadPadIdentity(ReadPadState());
    // Automatic while the devices are looked at, so a pad found now is not
    // taken as the stored choice before it is settled.
    const bool stored = identity.kind != PadIdentityKind::automatic;
    if (stored)
        WritePadState(0);
    RebuildPadDevices(sources);
    const PadDeviceLists& lists = PadDevices();

    // List positions start at 0, so -1 matches no device: a stored pad that is not found leaves
    // the list without a selection.
    std::intptr_t current = kPadItemNone;
    if (identity.kind == PadIdentityKind::xinput) {
        for (std::size_t i = 0; i < lists.xinput.size(); ++i) {
            if (lists.xinput[i].user == identity.xinput_user)
                current = static_cast<std::intptr_t>(i);
        }
    } else if (identity.kind == PadIdentityKind::device) {
        // The first joystick with the stored GUID wins. With four XInput entries, a match at i = 1
        // gives the value 5, the same sum the items get below.
        for (std::size_t i = 0; i < lists.direct.size() && current == kPadItemNone; ++i) {
            if (lists.direct[i].device.guid.bytes == identity.identity)
                current = static_cast<std::intptr_t>(lists.xinput.size() + i);
        }
    }

    // Mend: the language file's template goes through the typed formatter,
    // which never reads an argument it was not given.
    const std::u16string item_format = ApplicationText(kXInputItemText);
    for (std::size_t i = 0; i < lists.xinput.size(); ++i) {
        const XInputEntry& entry = lists.xinput[i];
        const std::u16string mark = entry.connected ? ApplicationText(kConnectedText) : u"";
        // Users count from 0, the shown number from 1: user 0 reads as 1, user 3 as 4.
        const platform::format_arg args[] = {static_cast<std::int32_t>(entry.user + 1), mark};
        AddPadItem(*system, selector, static_cast<std::intptr_t>(i), current, item_format, args);
    }
    for (std::size_t i = 0; i < lists.direct.size(); ++i) {
        // A name that is not valid UTF-8 becomes an empty label; the device keeps its item, and
        // the others keep their values.
        const std::u16string name =
            platform::utf8_to_utf16(lists.direct[i].device.instance_name).value_or(u"");
        const platform::format_arg args[] = {name};
        AddPadItem(*system, selector, static_cast<std::intptr_t>(lists.xinput.size() + i), current,
                   u"%s", args);
    }
    // No item matched, either because no pad was stored or because it is not in the lists. An
    // unplugged XInput port does not end here, since empty ports are listed and can be selected.
    if (system->combo_selection(selector) < 0) {
        const int index = AddPadItem(*system, selector, kPadItemNone, kPadItemNone,
                                     ApplicationText(kPleaseSelectText), {});
        system->combo_select(selector, index);
    }
    // Undoes the WritePadState(0) above. A return added between the two would leave the state at
    // 0.
    if (stored)
        WritePadState(1);
    FitComboDropWidth(shell, selector);
    system->enable(selector, true);
}

void FillPadControls(DialogShell& shell, handle page) {
    FillPadControls(shell, page, SystemPadSources());
}

}  // namespace shell
