#pragma once

// The script engine: the program's one Lua 5.1 state and what the host keeps
// beside it (the script stack of label calls, the set of script files already
// executed in the state, the message handler of every protected call, and the
// hook through which the scenario learns about pushes and pops of the stack).
//
// The engine is reached through one process-wide pointer, null while no engine
// exists; only the user-interface thread creates, uses and destroys it.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

// One label call on the script stack: a script file positioned at a label.
struct ScriptStackEntry {
    std::u16string path;    // as the caller passed it (normally from CreateFileName, kind 6)
    std::u16string name;    // the path's file name without folder and extension
    std::string label;      // UTF-8: the label the entry was entered at
    std::u16string prefix;  // the name with every character other than a letter,
                            // a digit or '_' replaced by '_'; names the label functions
};

struct ScriptEngine;

// Told about label-protocol events (ScriptHookEvent); `user` is the engine's
// hook user value. Only the answer to kScriptHookQueryScenarioOnTop is read.
using ScriptEngineHook = std::int32_t (*)(ScriptEngine* engine, std::int32_t event,
                                          std::int32_t success, void* user);

enum ScriptHookEvent : std::int32_t {
    kScriptHookExecDone = 0,            // an outermost ExecScript finished; success: its result
    kScriptHookCallDone = 1,            // an outermost CallScriptLabel finished
    kScriptHookJumpDone = 2,            // an outermost JumpScript finished
    kScriptHookQueryScenarioOnTop = 3,  // after a return: 1 when a scenario process is on top
    kScriptHookPushed = 4,              // an entry was pushed and its jump function called
    kScriptHookPopped = 5,              // the top entry was popped
};

struct ScriptEngine {
    std::vector<ScriptStackEntry> stack;      // bottom first
    std::set<std::u16string> loaded_scripts;  // paths executed in the current state; exact compare
    lua_State* state = nullptr;               // null before creation or when creation failed
    lua_CFunction error_handler = nullptr;    // message handler of every protected call
    ScriptEngineHook hook = nullptr;
    void* hook_user = nullptr;
    // 1 while no label-protocol operation is in progress; nested steps of
    // ExecScript and JumpScript run with it cleared.
    std::uint8_t outermost = 1;
};

// The engine, or null.
ScriptEngine* GetScriptEngine();

// The calling thread's script error counter: every protected call of the
// engine sets it to 0 first and every error report adds 1, so a call counts as
// successful only while it stays 0. RunScript refuses to run while it is not 0.
std::int32_t& ScriptErrorCount();

// Creates the engine when none exists: a fresh state, the scenario hook, the
// script "_global", the host extensions, "reload" (every creation) and "init"
// (first creation in the run), the system memory-variable names. True, also
// when the engine existed (then nothing happens) and when a script step failed.
bool InitScriptEngine();

// Closes the state and frees the engine when one exists; in every case the
// script-variable table is emptied afterwards.
void ShutdownScriptEngine();

// A full garbage collection of the engine's Lua state, when the engine and
// its state exist.
void CollectScriptGarbage();

// Builds a fresh Lua state inside `engine`: the standard libraries, the host's
// print (also the panic function), bit32 and flag32, coroutine_resume and the
// script API. A state that cannot be made leaves `engine.state` null; every
// later call then fails with an error line.
void CreateLuaState(ScriptEngine& engine);

// Closes the state, clears the error handler, empties the stack and the
// loaded-script set.
void ResetScriptEngine(ScriptEngine& engine);
