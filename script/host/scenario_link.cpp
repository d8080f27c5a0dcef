/*
 * Connects the script host to the parts built above it and supplies the answers used while those
 * parts are absent. The free functions look up the port in use at each call and forward to it,
 * while each Plain function hands out one shared fallback object. Separately, a list of registrars
 * is kept and run for a Lua state in the order they were added.
 */
#include "script/host/scenario_link.h"

#include <algorithm>
#include <vector>

#include "base/log.h"

namespace {

std::vector<ScriptHostExtensionRegistrar>& Registrars() {
    // Being local, the list is built on first use, so a registrar can be added even during static
    // initialization of another source file.
    static std::vector<ScriptHostExtensionRegistrar> registrars;
    return registrars;
}

class NoGameDataReset final : public GameDataResetPort {
public:
    void ResetAllGameData() override {
        if (FirstAbsentUse(kPortId))
            LogPrintfW(u"%s: %s", u"ResetAllGameData", u"no game data reset installed");
    }
};

class NoGallery final : public GalleryPort {
public:
    void MarkSeen(std::u16string_view) override {}
};

}  // namespace

void AddScriptHostExtensionRegistrar(ScriptHostExtensionRegistrar registrar) {
    // An installation that runs again (a test's set-up, for one) adds nothing.
    std::vector<ScriptHostExtensionRegistrar>& registrars = Registrars();
    if (registrar && std::find(registrars.begin(), registrars.end(), registrar) == registrars.end())
        registrars.push_back(registrar);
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

GameDataResetPort& GameDataResetPort::Plain() {
    static NoGameDataReset port;
    return port;
}

void ResetAllGameData() {
    GetPort<GameDataResetPort>().ResetAllGameData();
}

std::optional<std::int32_t> SaveLoadPort::TakeSnapshot(const char16_t*, const char*, bool, bool,
                                                       std::int32_t) {
    // An empty optional differs from every number, so a caller can tell the absence of save code
    // from a result of 0.
    return std::nullopt;
}

std::optional<std::int32_t> SaveLoadPort::LoadSlot(std::int32_t) {
    return std::nullopt;
}

std::optional<std::int32_t> SaveLoadPort::NewestAutosave() {
    return std::nullopt;
}

std::string SaveLoadPort::SavedLabel() {
    return {};
}

bool SaveLoadPort::RedefineGlobal(const char*) {
    return false;
}

bool SaveLoadPort::LoadGlobal() {
    return false;
}

bool SaveLoadPort::AutosaveInfo(AutoSaveInfo*) {
    return false;
}

SaveLoadPort& SaveLoadPort::Plain() {
    // This port has a body for each of its functions and serves as its own fallback; the reset and
    // gallery ports have pure virtual functions and need the small classes above.
    static SaveLoadPort port;
    return port;
}

GalleryPort& GalleryPort::Plain() {
    static NoGallery port;
    return port;
}

void MarkGallerySeen(std::u16string_view name) {
    GetPort<GalleryPort>().MarkSeen(name);
}

void ScenarioLink::ShutdownScenario() {
    // The old engine must be gone before the new one is made. Initialization then runs the
    // registrars again for the new state.
    ShutdownScriptEngine();
    InitScriptEngine();
}

ScenarioLink& ScenarioLink::Plain() {
    static ScenarioLink link;
    return link;
}
