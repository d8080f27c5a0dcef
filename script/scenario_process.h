#pragma once

// The scenario process: the game mode "Script" that runs the top label of
// the script stack frame by frame and shows the visual-novel scenario. There
// is one per script-stack entry; the script engine's hook creates and
// releases them as entries are pushed and popped.

#include <cstdint>
#include <string>

#include "app/process.h"

struct ScriptEngine;

class CScriptProcess final : public CProcess {
public:
    CScriptProcess();
    ~CScriptProcess() override;

    int Update(double seconds) override;
    int Draw() override;
    int HandleMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                      std::intptr_t lparam) override;

    std::string cancel_label;
    std::uint32_t cancel_input = 0;  // a byte's worth: 1 after a cancel input
};

// The script engine's hook: event 3 answers whether a "Script" process is on
// top (1 or 0), event 4 creates a scenario process, event 5 drops one
// reference of the top process; every event but 3 answers 1.
std::int32_t ScenarioProcessHook(ScriptEngine* engine, std::int32_t event, std::int32_t success,
                                 void* user);

// The topmost process named "Script", or null.
CScriptProcess* TopScriptProcess();

// `_SetCancelLabel` (null or "" clears the label and the cancel input flag),
// `_GetCancelLabel` (null when empty) and `_IsCancelInput`, on the topmost
// "Script" process.
void SetCancelLabel(const char* label);
const char* GetCancelLabel();
bool IsCancelInput();

// Installs the scenario into the script host and the shell: the process
// hook, the scenario's side of the script step, the shell's script hooks, the
// sprite list's drawing and the start-up log line that names the absent
// scenario ports. Once per program: the shell's hook lists would otherwise
// run the scenario's parts twice.
void InstallScenario();
// The scenario's port of the main window (app/window_ports.h); part of
// InstallScenario.
void InstallScenarioWindowPort();

// The scenario's page flow, shared with the page commands.
// Leaves the current page: page counter -1, page wait, auto-mode wait and
// deadline cleared, a set error flag becomes -1, the window's page-leave
// step (at once or with its fade) and the voices stopped with "VoiceSkip".
void LeaveScenarioPage(bool at_once);
// Hides the current message window (at once or with its fade) and refreshes
// the slot planes when the hiding asks for it.
void HideScenarioWindow(bool at_once);
