#include "script/host/scenario_link.h"

#include <vector>

#include "base/log.h"

namespace {

ScriptEngineHook g_hook = nullptr;
ScenarioLink* g_link = nullptr;
GameDataResetHook g_reset = nullptr;
SaveLoadHooks g_save_load;
GallerySeenHook g_gallery_seen = nullptr;

std::vector<ScriptHostExtensionRegistrar>& Registrars() {
    static std::vector<ScriptHostExtensionRegistrar> registrars;
    return registrars;
}

}  // namespace

void SetScenarioScriptHook(ScriptEngineHook hook) {
    g_hook = hook;
}

ScriptEngineHook GetScenarioScriptHook() {
    return g_hook;
}

void AddScriptHostExtensionRegistrar(ScriptHostExtensionRegistrar registrar) {
    if (registrar)
        Registrars().push_back(registrar);
}

void RegisterScriptHostExtensions(lua_State* state) {
    // A copy: a registrar may add another, which runs from the next state on.
    const std::vector<ScriptHostExtensionRegistrar> registrars = Registrars();
    for (const ScriptHostExtensionRegistrar registrar : registrars)
        registrar(state);
}

void ClearScriptHostExtensionRegistrars() {
    Registrars().clear();
}

void SetGallerySeenHook(GallerySeenHook hook) {
    g_gallery_seen = hook;
}

void MarkGallerySeen(std::u16string_view name) {
    if (g_gallery_seen)
        g_gallery_seen(name);
}

void SetGameDataResetHook(GameDataResetHook hook) {
    g_reset = hook;
}

GameDataResetHook GetGameDataResetHook() {
    return g_reset;
}

void ResetAllGameData() {
    if (g_reset) {
        g_reset();
        return;
    }
    static bool logged = false;
    if (!logged) {
        logged = true;
        LogPrintfW(u"%s: %s", u"ResetAllGameData", u"no game data reset installed");
    }
}

void SetSaveLoadHooks(const SaveLoadHooks& hooks) {
    g_save_load = hooks;
}

const SaveLoadHooks& GetSaveLoadHooks() {
    return g_save_load;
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
