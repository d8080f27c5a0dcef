#pragma once

// What the script host needs of the parts that build on it, each through a
// port (base/ports.h): the scenario (ScenarioLink: the hook that keeps one
// scenario process per script-stack entry and the scenario values that the
// per-frame script step touches), the reset of all game data, saving and
// loading, and the title screen's gallery. Each part installs its port at
// start-up; until then the host runs with the plain answers below. Beside
// them, the registrations of the host extension functions: a list that
// several parts add to.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/ports.h"
#include "script/host/script_engine.h"

// Registers host extension functions in a state. Several parts may add one;
// InitScriptEngine runs them all, in the order added, after the script
// "_global" has been loaded. A null registrar, or one added before, is not
// added.
using ScriptHostExtensionRegistrar = void (*)(lua_State* state);
void AddScriptHostExtensionRegistrar(ScriptHostExtensionRegistrar registrar);
void RegisterScriptHostExtensions(lua_State* state);
// Forgets every registrar. For tests.
void ClearScriptHostExtensionRegistrars();

// The reset of all game data, which the game data installs at start-up (it
// builds on the script host). The script variables' new-game reset and the
// scenario shut-down call it through ResetAllGameData. Plain: logs one line
// per run and does nothing.
class GameDataResetPort {
public:
    static constexpr PortId kPortId = PortId::kGameDataReset;
    static GameDataResetPort& Plain();

    virtual ~GameDataResetPort() = default;
    virtual void ResetAllGameData() = 0;
};
void ResetAllGameData();

// The current automatic save as the state dump prints it: its file and the
// fields of its header (texts already cut to their fields).
struct AutoSaveInfo {
    std::u16string file;
    std::uint32_t size = 0;
    std::uint32_t version = 0;
    std::uint32_t product_version = 0;  // major << 24 | minor << 16 | revision
    std::string product_name;
    std::string script_name;
    std::string label;
};

// Saving and loading, which the save code above the script host installs at
// start-up: the scenario's save command and the script API's load and
// global-variable calls reach them here. The bodies here are the plain
// answers, what the callers see without save code; an implementation may
// leave some of them as they are.
class SaveLoadPort {
public:
    static constexpr PortId kPortId = PortId::kSaveLoad;
    static SaveLoadPort& Plain();

    virtual ~SaveLoadPort() = default;

    // TakeSaveSnapshot: title (null: none), label (null: none), save now,
    // overwrite, kind (0 normal, 1 suspend) -> 0, 3 or SaveGameData's result.
    // Plain: none (no save code).
    virtual std::optional<std::int32_t> TakeSnapshot(const char16_t* title, const char* label,
                                                     bool save_now, bool overwrite,
                                                     std::int32_t kind);
    // _LoadGameData: a slot (negative: the current autosave) -> LoadGameData's
    // result; -1 for a slot above 110. Plain: none.
    virtual std::optional<std::int32_t> LoadSlot(std::int32_t slot);
    // _LoadGameFile's slot -1: the newest automatic slot (found first when
    // not yet known). Plain: none.
    virtual std::optional<std::int32_t> NewestAutosave();
    // _saved_label: the resume label in the header of the save snapshot
    // ("" when none).
    virtual std::string SavedLabel();
    // _RedefinitionMemoryVar: a variable name (null: every global one).
    // Plain: false.
    virtual bool RedefineGlobal(const char* name);
    // LoadGlobalGameData: the memory variables from the stored system
    // record. Plain: false, nothing read.
    virtual bool LoadGlobal();
    // The automatic save of the state dump: false when there is none.
    virtual bool AutosaveInfo(AutoSaveInfo* info);
};
inline SaveLoadPort& SaveLoad() {
    return GetPort<SaveLoadPort>();
}

// Marking a gallery picture as seen (not saved now): the gallery lives with
// the title screen above the script host, which installs the port at
// start-up. `name` is the picture name as the scenario gives it. Plain:
// nothing is marked.
class GalleryPort {
public:
    static constexpr PortId kPortId = PortId::kGallery;
    static GalleryPort& Plain();

    virtual ~GalleryPort() = default;
    virtual void MarkSeen(std::u16string_view name) = 0;
};
void MarkGallerySeen(std::u16string_view name);

// The scenario as the script host uses it: the process hook and the values
// of the script step and the restart. The bodies here are the plain
// answers: no hook, and a shut-down that only re-creates the engine.
class ScenarioLink {
public:
    static constexpr PortId kPortId = PortId::kScenarioLink;
    static ScenarioLink& Plain();

    virtual ~ScenarioLink() = default;

    // The hook InitScriptEngine installs in every engine it creates; null:
    // none.
    virtual ScriptEngineHook ProcessHook() { return nullptr; }
    // Sets the scenario's wheel accumulator to the input snapshot's wheel
    // rest value, discarding the wheel movement gathered before a script call.
    virtual void ResetWheelAccumulator() {}
    // Shuts the scenario down; the script engine is re-created afterwards.
    // The default only re-creates the engine.
    virtual void ShutdownScenario();
    // Leaves a page that waits for the reader before the script runs (page
    // wait flag set and the current slot shown and current).
    virtual void LeavePageBeforeStep() {}
    // Clears the two per-step scenario flags and sets the step's time
    // accumulator to 0.
    virtual void BeginScriptStep() {}
    // Seconds that script commands added to the accumulator during the step.
    virtual double ScriptStepTime() { return 0.0; }
    // One update of the layers' animation programs by `seconds`.
    virtual void UpdateLayerAnimations(double seconds) { static_cast<void>(seconds); }
};

// The link in use: the installed one or the plain answer.
inline ScenarioLink& GetScenarioLink() {
    return GetPort<ScenarioLink>();
}
