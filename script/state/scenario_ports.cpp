/*
 * Keeps one untyped pointer per port id in a table shared by the whole process, and reports which
 * slots are empty. The header's templates cast to and from void*, so the id is the only thing that
 * ties a slot to its class. The name queries pair slots with kPortNames by index, and both the
 * missing list and the log line are built from AbsentScenarioPorts.
 */
#include "script/state/scenario_ports.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/log.h"
#include "base/wiring_fault.h"

namespace {

constexpr auto kPortCount = static_cast<std::size_t>(ScenarioPortId::kCount);

// Indexed by ScenarioPortId, so the entries must stand in the enum's order. The size follows
// kCount: an id added without a name here leaves an empty view at the end.
constexpr std::array<std::string_view, kPortCount> kPortNames = {
    "history", "voice",       "layers",         "links",   "snapshot",
    "choices", "frame_menus", "system_windows", "effects", "dialogs",
};

std::array<void*, kPortCount>& InstalledPorts() {
    static std::array<void*, kPortCount> ports{};
    return ports;
}

}  // namespace

std::string_view ScenarioPortName(ScenarioPortId id) {
    const auto index = static_cast<std::size_t>(id);
    return index < kPortCount ? kPortNames[index] : std::string_view();
}

namespace scenario_ports_detail {

void* Installed(ScenarioPortId id) {
    return InstalledPorts()[static_cast<std::size_t>(id)];
}

void Install(ScenarioPortId id, void* port) {
    void*& slot = InstalledPorts()[static_cast<std::size_t>(id)];
    // Null (taking a port out) and the same pointer again pass quietly. When the report returns,
    // the new port still takes the slot.
    if (slot && port && slot != port) {
        const std::string_view name = ScenarioPortName(id);
        ReportWiringFault(u"the scenario port \"" + std::u16string(name.begin(), name.end()) +
                          u"\" is installed twice");
    }
    slot = port;
}

}  // namespace scenario_ports_detail

std::vector<std::string> AbsentScenarioPorts() {
    std::vector<std::string> absent;
    for (std::size_t i = 0; i < kPortCount; ++i) {
        if (!InstalledPorts()[i])
            absent.emplace_back(kPortNames[i]);
    }
    return absent;
}

std::vector<std::string> MissingScenarioPorts(const std::vector<std::string>& built) {
    const std::vector<std::string> absent = AbsentScenarioPorts();
    std::vector<std::string> missing;
    for (const std::string& name : built) {
        const bool known =
            std::find(kPortNames.begin(), kPortNames.end(), name) != kPortNames.end();
        // An unknown name is not in `absent` either, so without the `known` test it would count as
        // installed.
        const bool installed =
            known && std::find(absent.begin(), absent.end(), name) == absent.end();
        if (!installed)
            missing.push_back(name);
    }
    return missing;
}

void LogAbsentScenarioPorts() {
    const std::vector<std::string> absent = AbsentScenarioPorts();
    if (absent.empty())
        return;
    std::string names;
    for (const std::string& name : absent)
        names += (names.empty() ? "" : ", ") + name;
    LogPrintfW(u"Scenario ports absent: %s", names);
}

void ResetScenarioPortsForTesting() {
    InstalledPorts().fill(nullptr);
}
