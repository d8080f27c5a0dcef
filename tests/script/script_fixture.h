#pragma once

// A program folder for script tests: scripts written into "script\" as
// ".scb" files, the log pointed at a file of its own, and the script host
// reset before and after every test (no engine, no hook, no scenario link,
// "init" not yet run).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/files/file_kinds.h"
#include "base/files/localized_path.h"
#include "gamedata/common/script_variables.h"
#include "platform/codepage.h"
#include "script/host/scenario_link.h"
#include "script/host/script_engine.h"
#include "script/host/script_engine_testing.h"
#include "support/file_tree.h"
#include "support/port_swap.h"

namespace script_testing {

// One hook call.
struct HookEvent {
    std::int32_t event;
    std::int32_t success;
    bool operator==(const HookEvent&) const = default;
};

inline std::vector<HookEvent>& RecordedHookEvents() {
    static std::vector<HookEvent> events;
    return events;
}

// The answer RecordingHook gives to event 3.
inline std::int32_t& ScenarioOnTopAnswer() {
    static std::int32_t answer = 1;
    return answer;
}

inline std::int32_t RecordingHook(ScriptEngine*, std::int32_t event, std::int32_t success, void*) {
    RecordedHookEvents().push_back({event, success});
    return event == kScriptHookQueryScenarioOnTop ? ScenarioOnTopAnswer() : 1;
}

// Installs a scenario link whose process hook is RecordingHook, in place of
// the installed one.
inline void InstallRecordingHook() {
    class hooked_link_t final : public ScenarioLink {
    public:
        ScriptEngineHook ProcessHook() override { return RecordingHook; }
    };
    static hooked_link_t link;
    port_testing::ReplacePort<ScenarioLink>(&link);
}

inline void ResetScriptHost() {
    ShutdownScriptEngine();
    ResetScriptInitOnceForTesting();
    InstallPort<ScenarioLink>(nullptr);
    ClearScriptHostExtensionRegistrars();
    ScriptErrorCount() = 0;
    RecordedHookEvents().clear();
    ScenarioOnTopAnswer() = 1;
}

class ScriptTest : public ::testing::Test {
protected:
    ScriptTest() { ResetScriptHost(); }
    ~ScriptTest() override { ResetScriptHost(); }

    // Writes "script\<name>.scb".
    void WriteScript(const std::string& name, const std::string& text) const {
        tree_.Write("script/" + name + ".scb", text);
    }
    // The path the host builds for a script name.
    static std::u16string ScriptPath(const std::string& name) {
        return CreateFileNameA(6, name.c_str());
    }
    // The script's path as logs and Lua's messages show it: the language
    // placeholder resolved.
    static std::u16string ShownScriptPath(const std::string& name) {
        return ShownPath(ScriptPath(name).c_str());
    }
    static std::string Utf8(const std::u16string& text) { return file_testing::Utf8(text); }
    // What Lua shows as the source of a script's chunk ("@" and the shown
    // path): the path, or "..." and its last 52 bytes when it is longer.
    static std::string ShortSource(const std::string& name) {
        const std::string path = Utf8(ShownScriptPath(name));
        return path.size() > 52 ? "..." + path.substr(path.size() - 52) : path;
    }
    std::vector<std::string> Logged() const { return log_.Lines(); }

    file_testing::FileTree tree_;
    file_testing::LogLines log_;
};

}  // namespace script_testing
