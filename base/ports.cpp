/*
 * Keeps a table of untyped pointers, one slot per PortId, which Install fills and Installed reads.
 * A null pointer means the port is absent, and the listing functions build on that test:
 * MissingPorts and LogAbsentPorts both start from AbsentPorts. The table does not own the objects,
 * so each must outlive its use through the slot. No lock is taken here, so calls from several
 * threads need outside ordering.
 */
#include "base/ports.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/log.h"
#include "base/wiring_fault.h"

namespace {

constexpr auto kPortCount = static_cast<std::size_t>(PortId::kCount);

// Looked up by the numeric value of PortId, so the order must follow the enumeration. A name left
// out would still compile and leave an empty entry at the end.
constexpr std::array<std::string_view, kPortCount> kPortNames = {
    "key_input",
    "sound_cache",
    "script_calls",
    "battle_document",
    "battle_player",
    "menu_place",
    "menu_gauges",
    "menu_valets",
    "menu_skills",
    "item_lists",
    "menu_bag",
    "menu_equipment",
    "menu_floor",
    "menu_messages",
    "effects",
    "window_system_menu",
    "window_scenario",
    "disguise",
    "shell_dialogs",
    "window_sound",
    "tray",
    "scenario_link",
    "save_load",
    "game_data_reset",
    "gallery",
    "history",
    "voice",
    "layers",
    "links",
    "snapshot",
    "choices",
    "frame_menus",
    "system_windows",
    "dialogs",
    "scenario_messages",
    "title",
    "camp",
    "battle_functions",
    "field",
    "system_menu",
    "debug_overlay",
    "menu_shell",
    "overlays",
    "update_check",
    "battle_screen",
    "battle_actor_link",
    "battle_actor_making",
    "battle_actors",
    "battle_camera",
    "battle_sound",
    "battle_effects",
    "battle_hud",
    "battle_party_presentation",
    "battle_rewards",
    "battle_saved_battle",
    "battle_menu",
};

// `port` is the pointer in use, `resident` the one that ResetPortsForTesting puts back, and
// `absence_used` the memory of FirstAbsentUse.
struct Slot {
    void* port = nullptr;
    void* resident = nullptr;
    bool absence_used = false;
};

// Built on first use: installations run during static initialisation.
std::array<Slot, kPortCount>& Slots() {
    static std::array<Slot, kPortCount> slots{};
    return slots;
}

std::size_t IndexOf(PortId id) {
    return static_cast<std::size_t>(id);
}

}  // namespace

std::string_view PortName(PortId id) {
    const std::size_t index = IndexOf(id);
    return index < kPortCount ? kPortNames[index] : std::string_view();
}

namespace ports_detail {

// The index is not checked, so id must be below PortId::kCount.
void* Installed(PortId id) {
    return Slots()[IndexOf(id)].port;
}

void Install(PortId id, void* port, bool resident) {
    Slot& slot = Slots()[IndexOf(id)];
    // Installing the same pointer again, or null to clear the slot, is accepted quietly; only a
    // second, different port is a fault.
    if (slot.port && port && slot.port != port) {
        const std::string_view name = PortName(id);
        ReportWiringFault(u"the port \"" + std::u16string(name.begin(), name.end()) +
                          u"\" is installed twice");
    }
    slot.port = port;
    if (resident)
        slot.resident = port;
}

}  // namespace ports_detail

// The flag stays set when a port is installed later; only ResetPortsForTesting clears it.
bool FirstAbsentUse(PortId id) {
    Slot& slot = Slots()[IndexOf(id)];
    const bool first = !slot.absence_used;
    slot.absence_used = true;
    return first;
}

std::vector<std::string> AbsentPorts() {
    std::vector<std::string> absent;
    for (std::size_t i = 0; i < kPortCount; ++i) {
        if (!Slots()[i].port)
            absent.emplace_back(kPortNames[i]);
    }
    return absent;
}

std::vector<std::string> MissingPorts(const std::vector<std::string>& built) {
    const std::vector<std::string> absent = AbsentPorts();
    std::vector<std::string> missing;
    for (const std::string& name : built) {
        // A name missing from the table would not be in `absent` either and would pass as
        // installed, so it has to be checked on its own.
        const bool known =
            std::find(kPortNames.begin(), kPortNames.end(), name) != kPortNames.end();
        const bool installed =
            known && std::find(absent.begin(), absent.end(), name) == absent.end();
        if (!installed)
            missing.push_back(name);
    }
    return missing;
}

void LogAbsentPorts() {
    const std::vector<std::string> absent = AbsentPorts();
    if (absent.empty())
        return;
    std::string names;
    for (const std::string& name : absent)
        names += (names.empty() ? "" : ", ") + name;
    LogPrintfW(u"Ports absent: %s", names);
}

void ResetPortsForTesting() {
    for (Slot& slot : Slots()) {
        // A port without a resident becomes absent again. If A was installed as resident, then
        // cleared, and B was installed without the flag, A returns.
        slot.port = slot.resident;
        slot.absence_used = false;
    }
}
