/*
 * Keeps the script hook, the extension registrar and the scenario link as plain pointers it does
 * not own. Until a link is set, GetScenarioLink returns a default one whose shutdown takes the
 * script engine down and initialises it again.
 */
#include "script/scenario_link.h"

namespace {

ScriptEngineHook g_hook = nullptr;
ScriptHostExtensionRegistrar g_registrar = nullptr;
ScenarioLink* g_link = nullptr;

}  // namespace

void SetScenarioScriptHook(ScriptEngineHook hook) {
    g_hook = hook;
}

ScriptEngineHook GetScenarioScriptHook() {
    return g_hook;
}

void SetScriptHostExtensionRegistrar(ScriptHostExtensionRegistrar registrar) {
    g_registrar = registrar;
}

ScriptHostExtensionRegistrar GetScriptHostExtensionRegistrar() {
    return g_registrar;
}

void ScenarioLink::ShutdownScenario() {
    ShutdownScriptEngine();
    InitScriptEngine();
}

void SetScenarioLink(ScenarioLink* link) {
    g_link = link;
}

ScenarioLink& GetScenarioLink() {
    static ScenarioLink default_link;
    return g_link ? *g_link : default_link;
}
