#pragma once

// What the script host needs of the scenario side that builds on it: the hook
// that keeps one scenario process per script-stack entry, the registrations
// of the host extension functions, and the scenario values that the per-frame
// script step touches. The scenario installs its pieces at start-up; until
// then the host runs with none of them (no hook, no extensions) and with the
// plain behaviour of ScenarioLink's defaults.

#include <cstdint>
#include <string>
#include <string_view>

#include "script/host/script_engine.h"

// The hook InitScriptEngine installs in every engine it creates; null: none.
void SetScenarioScriptHook(ScriptEngineHook hook);
ScriptEngineHook GetScenarioScriptHook();

// Registers host extension functions in a state. Several parts may add one;
// InitScriptEngine runs them all, in the order added, after the script
// "_global" has been loaded. A null registrar is not added.
using ScriptHostExtensionRegistrar = void (*)(lua_State* state);
void AddScriptHostExtensionRegistrar(ScriptHostExtensionRegistrar registrar);
void RegisterScriptHostExtensions(lua_State* state);
// Forgets every registrar. For tests.
void ClearScriptHostExtensionRegistrars();

// The reset of all game data (the game data builds on the script host and
// installs it at start-up); null: none. The script variables' new-game reset
// and the scenario shut-down call it through ResetAllGameData.
using GameDataResetHook = void (*)();
void SetGameDataResetHook(GameDataResetHook hook);
GameDataResetHook GetGameDataResetHook();
// Runs the installed reset; without one, logs one line per run and does
// nothing.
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

// Saving and loading, which the save code above the script host installs
// at start-up: the scenario's save command and the script API's load and
// global-variable calls reach them here. A null member: not installed.
struct SaveLoadHooks {
    // TakeSaveSnapshot: title (null: none), label (null: none), save now,
    // overwrite, kind (0 normal, 1 suspend) -> 0, 3 or SaveGameData's result.
    std::int32_t (*take_snapshot)(const char16_t* title, const char* label, bool save_now,
                                  bool overwrite, std::int32_t kind) = nullptr;
    // _LoadGameData: a slot (negative: the current autosave) -> LoadGameData's
    // result; -1 for a slot above 110.
    std::int32_t (*load_slot)(std::int32_t slot) = nullptr;
    // _LoadGameFile's slot -1: the newest automatic slot (found first when
    // not yet known).
    std::int32_t (*newest_autosave)() = nullptr;
    // _saved_label: the resume label in the header of the save snapshot
    // ("" when none).
    std::string (*saved_label)() = nullptr;
    // _RedefinitionMemoryVar: a variable name (null: every global one).
    bool (*redefine_global)(const char* name) = nullptr;
    // LoadGlobalGameData: the memory variables from the stored system record.
    bool (*load_global)() = nullptr;
    // The automatic save of the state dump: false when there is none.
    bool (*autosave_info)(AutoSaveInfo* info) = nullptr;
};
void SetSaveLoadHooks(const SaveLoadHooks& hooks);
const SaveLoadHooks& GetSaveLoadHooks();

// Marking a gallery picture as seen (not saved now): the gallery lives with
// the title screen above the script host, which installs the hook at
// start-up; null: none. `name` is the picture name as the scenario gives it.
using GallerySeenHook = void (*)(std::u16string_view name);
void SetGallerySeenHook(GallerySeenHook hook);
// Runs the installed hook; without one, does nothing.
void MarkGallerySeen(std::u16string_view name);

// The scenario values of the script step and the restart.
class ScenarioLink {
public:
    virtual ~ScenarioLink() = default;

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

// The link in use; never null (a default link when none is set). Setting null
// returns to the default. The caller keeps the object alive while it is set.
void SetScenarioLink(ScenarioLink* link);
ScenarioLink& GetScenarioLink();
