/*
 * Owns the single script engine and takes it from creation to shut-down. InitScriptEngine fills
 * the slot, has CreateLuaState build the state, installs the scenario hook and then runs the
 * start-up scripts; ShutdownScriptEngine undoes this through ResetScriptEngine. CreateLuaState
 * resets first as well, so it can also replace the state of an existing engine. The error counter
 * lies outside the engine, one per thread.
 */
#include "script/host/script_engine.h"

#include <lua.hpp>

#include <memory>

#include "base/files/file_kinds.h"
#include "gamedata/common/script_variables.h"
#include "script/host/bit_libraries.h"
#include "script/host/scenario_link.h"
#include "script/host/script_api_open.h"
#include "script/host/script_call.h"
#include "script/host/script_engine_testing.h"
#include "script/host/script_error.h"
#include "script/host/script_globals.h"
#include "script/host/script_stack.h"

namespace {

std::unique_ptr<ScriptEngine>& EngineSlot() {
    static std::unique_ptr<ScriptEngine> engine;
    return engine;
}

thread_local std::int32_t t_script_error_count = 0;

// Set when "init" has run; never cleared in a run of the program.
bool g_initialized_once = false;

}  // namespace

ScriptEngine* GetScriptEngine() {
    return EngineSlot().get();
}

std::int32_t& ScriptErrorCount() {
    return t_script_error_count;
}

void ResetScriptEngine(ScriptEngine& engine) {
    // ScriptEngine has no destructor that closes the state, so it must be closed here before the
    // pointer is dropped.
    if (engine.state) {
        lua_close(engine.state);
        engine.state = nullptr;
    }
    engine.error_handler = nullptr;
    engine.stack.clear();
    // A new state has executed no script, so no path may stay marked as loaded.
    engine.loaded_scripts.clear();
}

void CreateLuaState(ScriptEngine& engine) {
    ResetScriptEngine(engine);
    ScriptErrorCount() = 0;
    lua_State* state = luaL_newstate();
    engine.state = state;
    if (state) {
        luaL_openlibs(state);
        engine.error_handler = ScriptErrorHandler;
        lua_register(state, "print", ScriptPrint);
        lua_atpanic(state, ScriptPrint);
        OpenBit32Library(state);
        OpenFlag32Library(state);
        lua_register(state, "coroutine_resume", ScriptCoroutineResume);
        if (const ScriptApiOpener open_api = GetScriptApiOpener())
            open_api(state);
    }
    // This drops an installed hook, so the caller has to set it after this call, as
    // InitScriptEngine does.
    engine.hook = nullptr;
    engine.hook_user = nullptr;
    engine.outermost = 1;
}

bool InitScriptEngine() {
    std::unique_ptr<ScriptEngine>& slot = EngineSlot();
    if (slot)
        return true;
    // The slot is filled before any script runs: GetScriptEngine then works during start-up, and a
    // nested InitScriptEngine returns at once.
    slot = std::make_unique<ScriptEngine>();
    ScriptEngine* engine = slot.get();
    CreateLuaState(*engine);
    engine->hook = GetScenarioLink().ProcessHook();
    engine->hook_user = nullptr;

    // A missing or failing "_global" is logged by LoadScript; creation goes on.
    const std::u16string global = CreateFileNameA(6, "_global");
    LoadScript(engine, global.c_str());

    if (engine->state)
        RegisterScriptHostExtensions(engine->state);
    CallScriptFunction(engine, "reload", nullptr, 0, nullptr);
    if (!g_initialized_once) {
        CallScriptFunction(engine, "init", nullptr, 0, nullptr);
        // Set whatever the call returned, so a failed "init" is not repeated by a later creation.
        g_initialized_once = true;
    }
    RegisterSystemMemoryVariables();
    return true;
}

void ShutdownScriptEngine() {
    std::unique_ptr<ScriptEngine>& slot = EngineSlot();
    if (slot) {
        ResetScriptEngine(*slot);
        slot.reset();
    }
    GetScriptVariableTable().clear();
}

void CollectScriptGarbage() {
    const ScriptEngine* engine = GetScriptEngine();
    if (engine && engine->state)
        lua_gc(engine->state, LUA_GCCOLLECT, 0);
}

void ResetScriptInitOnceForTesting() {
    g_initialized_once = false;
}
