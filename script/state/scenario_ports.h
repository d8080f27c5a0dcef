#pragma once

// The scenario's ports: one small interface per neighbour of the scenario
// (the message history, the voices, the layers, the links and touch areas,
// the save snapshot and read records, the choices and replay, the frame
// menus, the system windows, the effects and the dialogs). Each is declared
// in its own header beside the scenario code that calls it, and installed by
// the folder that implements it, once, before start-up. A port that is not
// installed gives its plain answer: what the scenario sees in a program
// without that neighbour. Start-up logs which ports are absent, and the
// whole-program test holds every port whose implementation is built to be
// installed (its library lists the port's name under PORTS, cmake/tavrin.cmake).
//
// A port class has `static constexpr ScenarioPortId kId` and `static Port&
// Plain()`, the plain answer.

#include <string>
#include <string_view>
#include <vector>

enum class ScenarioPortId : int {
    kHistory,
    kVoice,
    kLayers,
    kLinks,
    kSnapshot,
    kChoices,
    kFrameMenus,
    kSystemWindows,
    kEffects,
    kDialogs,
    kCount,
};

// The port's name, as start-up logs it and as a library's PORTS lists it
// ("history", "voice", "layers", "links", "snapshot", "choices",
// "frame_menus", "system_windows", "effects", "dialogs").
std::string_view ScenarioPortName(ScenarioPortId id);

namespace scenario_ports_detail {
void* Installed(ScenarioPortId id);
void Install(ScenarioPortId id, void* port);
}  // namespace scenario_ports_detail

// The installed port, or its plain answer.
template <class Port>
Port& ScenarioPort() {
    void* port = scenario_ports_detail::Installed(Port::kId);
    return port ? *static_cast<Port*>(port) : Port::Plain();
}

// Installs `port` (kept alive by the installer while it is installed); null
// takes the port out again. Installing over another port is a wiring fault:
// logged, and fatal in a debug build, since the first would be replaced
// without a word.
template <class Port>
void InstallScenarioPort(Port* port) {
    scenario_ports_detail::Install(Port::kId, port);
}

// The names of the ports not installed, in the order above.
std::vector<std::string> AbsentScenarioPorts();
// Of `built` (the names of the ports whose implementations the program
// links), those not installed, and names that are no port at all.
std::vector<std::string> MissingScenarioPorts(const std::vector<std::string>& built);
// Writes "Scenario ports absent: NAME, NAME, ..." to the log; nothing when
// every port is installed.
void LogAbsentScenarioPorts();

// Takes every port out. For tests.
void ResetScenarioPortsForTesting();
