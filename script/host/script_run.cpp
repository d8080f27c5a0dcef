#include "script/host/script_run.h"

#include <cmath>
#include <string>
#include <utility>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "platform/codepage.h"
#include "platform/fpu_precision.h"
#include "script/host/scenario_link.h"
#include "script/host/script_call.h"
#include "script/host/script_engine.h"
#include "script/host/script_stack.h"

namespace {

// Layer animation updates after one step are capped at an hour of 0.1-second
// steps, so a runaway wait cannot stall the frame.
constexpr std::int64_t kMaxAnimationSteps = 36000;

// The whole number of 0.1-second steps in `seconds`, truncated toward zero;
// -1 for NaN, saturating at the cap.
std::int64_t AnimationStepsOf(double seconds) {
    const double steps = seconds / 0.1;
    if (std::isnan(steps))
        return -1;
    if (steps >= static_cast<double>(kMaxAnimationSteps))
        return kMaxAnimationSteps;
    if (steps <= -1.0)
        return -1;
    return static_cast<std::int64_t>(std::trunc(steps));
}

std::u16string ScriptPathOf(const std::u16string& name) {
    return CreateFileName(GetReadKindTable(), 6, name);
}

void CallHook(ScriptEngine* engine, std::int32_t event, std::int32_t success) {
    if (engine->hook)
        engine->hook(engine, event, success, engine->hook_user);
}

// The first character of a result code, as UTF-8 ("" for an empty code).
std::string FirstCharacter(const std::string& code) {
    if (code.empty())
        return {};
    std::size_t length = 1;
    while (length < code.size() && (static_cast<unsigned char>(code[length]) & 0xC0) == 0x80)
        ++length;
    return code.substr(0, length);
}

void LogResultCodeError(const ScriptEngine& engine, const ScriptValue& code) {
    const std::string character =
        code.type == ScriptValue::kString ? FirstCharacter(code.text) : std::string();
    LogPrintfU8(u8"error: RunScript: result code error. %s",
                reinterpret_cast<const char8_t*>(character.c_str()));
    if (code.type == ScriptValue::kString)
        LogPrintfU8(u8"%s", reinterpret_cast<const char8_t*>(code.text.c_str()));
    WriteScriptCallStack(engine);
}

// One turn of the step loop. `done` is set when the step ends; the result is
// the step's result then, else whether the action succeeded.
bool StepOnce(ScriptEngine* engine, bool& done) {
    const ScriptStackEntry top = engine->stack.back();
    const std::string function = ScriptLabelFunctionName("_%s_loop_", top.prefix);
    ScriptValueList args;
    args.AddString(top.label);
    ScriptValueList results;
    if (!CallScriptFunction(engine, function.c_str(), &results, 3, &args) ||
        ScriptErrorCount() != 0 || results.values.size() < 3) {
        done = true;
        return false;
    }
    const ScriptValue& code = results.values[0];
    if (code.type == ScriptValue::kNil) {
        done = true;
        return true;
    }
    // The entry on top now (the loop function may have changed the stack).
    if (engine->stack.empty()) {
        done = true;
        return true;
    }
    const ScriptStackEntry current = engine->stack.back();
    const char* script_text = results.StringAt(1);
    const char* label_text = results.StringAt(2);
    const std::u16string script_name = script_text && script_text[0]
                                           ? platform::utf8_to_utf16(script_text).value_or(u"")
                                           : current.name;
    const std::string label = label_text && label_text[0] ? label_text : current.label;

    const char letter = code.type == ScriptValue::kString && !code.text.empty() ? code.text[0] : 0;
    switch (letter) {
        case 'c':
            return CallScriptLabel(engine, ScriptPathOf(script_name).c_str(), label.c_str(),
                                   u": CallScript:");
        case 'e':
            return ExecScript(engine, ScriptPathOf(script_name).c_str(), label.c_str());
        case 'j':
            return JumpScript(engine, label.c_str());
        case 'r': {
            engine->stack.pop_back();
            CallHook(engine, kScriptHookPopped, 0);
            if (engine->hook &&
                engine->hook(engine, kScriptHookQueryScenarioOnTop, 0, engine->hook_user) == 0) {
                done = true;  // another mode lies on top; the caller resumes later
                return true;
            }
            if (engine->stack.empty()) {
                done = true;
                return true;
            }
            const std::string caller_label = engine->stack.back().label;
            engine->outermost = 0;
            const bool ok = JumpScript(engine, caller_label.c_str());
            engine->outermost = 1;
            return ok;
        }
        default:
            LogResultCodeError(*engine, code);
            done = true;
            return false;
    }
}

}  // namespace

bool RunScript() {
    if (ScriptErrorCount() != 0)
        return false;
    ScriptEngine* engine = GetScriptEngine();
    bool result = engine != nullptr;
    if (engine) {
        const platform::fpu_precision_53 precision;
        bool done = false;
        while (!done && !engine->stack.empty()) {
            const bool ok = StepOnce(engine, done);
            if (!ok) {
                result = false;
                break;
            }
            result = true;
        }
    }
    if (!result)
        ++ScriptErrorCount();
    return result;
}

std::int32_t CallScript(const char16_t* path, const char* label) {
    InitScriptEngine();
    GetScenarioLink().ResetWheelAccumulator();
    ScriptEngine* engine = GetScriptEngine();
    if (!engine)
        return 0;
    std::u16string target;
    if (path) {
        target = path;
    } else {
        // The top entry's path (its bare name would not name a file).
        if (engine->stack.empty())
            return 0;
        target = engine->stack.back().path;
    }
    return CallScriptLabel(engine, target.c_str(), label, u": CallScript:") ? 1 : 0;
}

namespace {

// Starts "trial" at `label`; without its file, `fallback` or, when that is
// empty, the script on top of the stack.
void StartEntryScriptOr(const char* label, std::u16string fallback) {
    std::u16string path = CreateFileNameA(6, "trial");
    InitScriptEngine();
    GetScenarioLink().ResetWheelAccumulator();
    ScriptEngine* engine = GetScriptEngine();
    if (!engine)
        return;
    if (path.empty() || !FileExists(path.c_str(), nullptr, nullptr)) {
        if (fallback.empty()) {
            if (engine->stack.empty())
                return;
            fallback = engine->stack.back().path;
        }
        path = std::move(fallback);
    }
    ExecScript(engine, path.c_str(), label);
}

}  // namespace

void StartEntryScript(const char* label) {
    StartEntryScriptOr(label, std::u16string());
}

void RestartScript() {
    // The shut-down empties the stack: its top is remembered for a missing
    // entry script.
    std::u16string top;
    if (const ScriptEngine* engine = GetScriptEngine(); engine && !engine->stack.empty())
        top = engine->stack.back().path;
    GetScenarioLink().ShutdownScenario();
    StartEntryScriptOr("restart", std::move(top));
}

bool RunScenarioScriptStep() {
    ScenarioLink& link = GetScenarioLink();
    link.LeavePageBeforeStep();
    link.BeginScriptStep();
    link.ResetWheelAccumulator();
    const bool result = RunScript();
    const std::int64_t steps = AnimationStepsOf(link.ScriptStepTime());
    for (std::int64_t i = 0; i <= steps; ++i)
        link.UpdateLayerAnimations(0.1);
    return result;
}
