#pragma once

// Tests of the scenario's reset, save points and replay: a program folder
// with scripts, the script host reset around every test, the scenario state
// reset, recording neighbours installed, and a recording effect port. The
// script function "initialized" calls the host function `probe`, which
// records its argument and the script variables present at that moment.

#include <lua.hpp>

#include <map>
#include <string>
#include <vector>

#include "app/process.h"
#include "app/settings.h"
#include "device/effect_runtime_fake.h"
#include "gamedata/common/script_variables.h"
#include "script/host/scenario_link.h"
#include "script/host_fakes.h"
#include "script/layers/save_snapshot.h"
#include "script/port_fakes.h"
#include "script/save_points.h"
#include "script/scenario_choices.h"
#include "script/scenario_reset.h"
#include "script/state/scenario_state.h"
#include "script_fixture.h"

namespace reset_testing {

// What the scenario's neighbours were asked, in order.
inline std::vector<std::string>& Calls(scenario_testing::FakeNeighbours& fakes) {
    return fakes.calls;
}

// One call of "initialized": its argument and the variable names present.
struct InitializedCall {
    bool reset = false;
    std::vector<std::string> variables;
};

inline std::vector<InitializedCall>& InitializedCalls() {
    static std::vector<InitializedCall> calls;
    return calls;
}

inline scenario_testing::FakeNeighbours*& ActiveFakes() {
    static scenario_testing::FakeNeighbours* fakes = nullptr;
    return fakes;
}

inline int Probe(lua_State* state) {
    InitializedCall call;
    call.reset = lua_toboolean(state, 1) != 0;
    for (const auto& [name, value] : GetScriptVariableTable())
        call.variables.push_back(name);
    InitializedCalls().push_back(call);
    if (ActiveFakes())
        ActiveFakes()->calls.emplace_back(call.reset ? "initialized(true)" : "initialized(false)");
    return 0;
}

class RecordingEffects final : public effect_testing::quiet_effects_t {
public:
    void clear_all() override {
        if (ActiveFakes())
            ActiveFakes()->calls.emplace_back("ClearAllEffects");
    }
};

inline int& GameDataResets() {
    static int resets = 0;
    return resets;
}

inline void CountGameDataReset() {
    ++GameDataResets();
    if (ActiveFakes())
        ActiveFakes()->calls.emplace_back("ResetAllGameData");
}

// The memory variables the save code would bring back from its stored record.
inline std::map<std::string, std::int32_t>& StoredMemoryVariables() {
    static std::map<std::string, std::int32_t> stored;
    return stored;
}

inline bool LoadStoredMemoryVariables() {
    for (const auto& [name, value] : StoredMemoryVariables())
        SetScriptVar(name, value);
    return true;
}

constexpr char kGlobal[] =
    "function reload() end\n"
    "function init() end\n"
    "function initialized(reset) probe(reset) end\n";

class ResetTest : public script_testing::ScriptTest {
protected:
    ResetTest() {
        saved_settings_ = Settings;
        Settings = DefaultShellSettings();
        ResetScenarioForTesting();
        ResetScenarioChoicesForTesting();
        InstallSavePoints();
        fakes_.Install();
        InstallPort<tavrin::effect::runtime_port_t>(&effects_);
        ActiveFakes() = &fakes_;
        InitializedCalls().clear();
        GameDataResets() = 0;
        StoredMemoryVariables().clear();
        host_testing::SetGameDataReset(CountGameDataReset);
        host_testing::SaveLoadFunctions hooks;
        hooks.load_global = LoadStoredMemoryVariables;
        host_testing::SetSaveLoadFunctions(hooks);
        AddScriptHostExtensionRegistrar(
            [](lua_State* state) { lua_register(state, "probe", Probe); });
        WriteScript("_global", kGlobal);
    }
    ~ResetTest() override {
        while (!CProcess::GetStack().empty())
            delete CProcess::GetStack().back();
        ActiveFakes() = nullptr;
        port_testing::ReplacePort<SaveLoadPort>(nullptr);
        host_testing::SetGameDataReset(nullptr);
        ResetPortsForTesting();
        ResetScenarioChoicesForTesting();
        ResetScenarioForTesting();
        Settings = saved_settings_;
    }

    scenario_testing::FakeNeighbours fakes_;
    RecordingEffects effects_;
    ShellSettings saved_settings_;
};

}  // namespace reset_testing
