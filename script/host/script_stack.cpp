/*
 * Keeps the stack of running scripts and calls the Lua function that belongs to a label.
 * CallScriptLabel adds entries: it loads the script through LoadScript, pushes the entry and calls
 * the jump function. ExecScript pops the top entry and goes on to CallScriptLabel, and JumpScript
 * goes through ExecScript with the top entry's own path. The three share the engine's `outermost`
 * flag, which an outer call clears while an inner one runs, so that one completion event reaches
 * the hook.
 */
#include "script/host/script_stack.h"

#include <cwctype>

#include "base/files/backslash_path.h"
#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/files/localized_path.h"
#include "base/log.h"
#include "base/text/grapheme.h"
#include "platform/codepage.h"
#include "platform/local_buffer.h"
#include "script/host/script_call.h"
#include "script/host/script_engine.h"

namespace {

std::u16string WideLabel(const char* label) {
    return label ? platform::utf8_to_utf16(label).value_or(std::u16string()) : std::u16string();
}

// Tests single UTF-16 units. Surrogate halves are refused first, so a character outside the basic
// plane turns into two underscores in a prefix. The C library's test serves only when no character
// classes are available.
bool IsLetterOrDigit(char16_t unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return false;
    if (const GRAPHEME::CharacterClasses* classes = GRAPHEME::GetCharacterClasses())
        return classes->is_alnum(unit);
    return std::iswalnum(static_cast<wint_t>(unit)) != 0;
}

void CallStackHook(ScriptEngine* engine, std::int32_t event, std::int32_t success) {
    if (engine->hook)
        engine->hook(engine, event, success, engine->hook_user);
}

}  // namespace

// Only the last dot counts: "dir\a.b.lua" gives "a.b", and "C:main.lua" gives "main".
std::u16string ScriptNameOfPath(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    if (slash == std::u16string_view::npos && name.size() >= 2 && name[1] == u':')
        name.remove_prefix(2);  // a drive without a folder
    const std::size_t dot = name.rfind(u'.');
    if (dot != std::u16string_view::npos)
        name = name.substr(0, dot);
    return std::u16string(name);
}

std::u16string ScriptFunctionPrefix(std::u16string_view name) {
    std::u16string prefix(name);
    for (char16_t& unit : prefix) {
        if (unit != u'_' && !IsLetterOrDigit(unit))
            unit = u'_';
    }
    return prefix;
}

// Replaces the first "%s" as plain text, so "_%s_jump_" with "a_b" gives "_a_b_jump_". A prefix
// that cannot be converted leaves nothing in its place.
std::string ScriptLabelFunctionName(const char* format, std::u16string_view prefix) {
    std::string name = format ? format : "";
    const std::size_t at = name.find("%s");
    if (at != std::string::npos)
        name.replace(at, 2, platform::utf16_to_utf8(prefix).value_or(std::string()));
    return name;
}

bool LoadScript(ScriptEngine* engine, const char16_t* path) {
    if (!engine)
        return false;
    // The key is the path exactly as passed, without case folding, so two spellings of one file
    // count as two scripts and execute it twice.
    const std::u16string key = path ? path : u"";
    if (engine->loaded_scripts.count(key))
        return true;
    const platform::local_buffer buffer =
        path ? LoadLocalizedFileOwned(path) : platform::local_buffer();
    // Lua's messages and the logs name the script by its resolved path.
    const std::u16string shown = ShownPath(path);
    if (buffer.empty() || buffer.size() == 0) {
        LogPrintfW(u"error: LoadScript: script is not found. %s", shown);
        return false;
    }
    const bool ok = RunScriptChunk(engine, reinterpret_cast<const char*>(buffer.data()),
                                   buffer.size(), path ? shown.c_str() : nullptr);
    // Recorded only after the chunk succeeded; doing it earlier would make the next call return
    // true for a script whose functions may not exist.
    if (ok)
        engine->loaded_scripts.insert(key);
    return ok;
}

void WriteScriptCallStack(const ScriptEngine& engine) {
    if (LogEnabled)
        LogPrintfW(u"-- Script call stack");
    // The path is looked up again from the entry's name as read kind 6, so the listing does not
    // show the stored `path`.
    for (auto it = engine.stack.rbegin(); it != engine.stack.rend(); ++it) {
        const char16_t* path = CreateFileName(GetReadKindTable(), 6, it->name);
        const std::u16string resolved = ResolveLocalizedPath(path, nullptr);
        LogPrintfW(u"%s[%s]:", resolved, WideLabel(it->label.c_str()));
    }
    if (LogEnabled)
        LogPrintfW(u"--");
}

bool CallScriptLabel(ScriptEngine* engine, const char16_t* path, const char* label,
                     const char16_t* tag) {
    if (!engine)
        return false;
    // Loading comes first, so a script that is not found gets no entry and no push event.
    if (!LoadScript(engine, path)) {
        LogPrintfW(u"error%s script is not found. %s[%s]", tag ? tag : u"",
                   path ? ShownPath(path) : std::u16string(), WideLabel(label));
        WriteScriptCallStack(*engine);
        return false;
    }
    ScriptStackEntry entry;
    entry.path = path ? path : u"";
    entry.name = ScriptNameOfPath(entry.path);
    entry.label = label ? label : "";
    entry.prefix = ScriptFunctionPrefix(entry.name);
    const std::string function = ScriptLabelFunctionName("_%s_jump_", entry.prefix);
    ScriptValueList args;
    args.AddString(entry.label);
    // Pushed before the jump function runs, so that code called from there finds this script and
    // label on top of the stack.
    engine->stack.push_back(std::move(entry));

    const bool ok = CallScriptFunction(engine, function.c_str(), nullptr, 0, &args);
    CallStackHook(engine, kScriptHookPushed, ok ? 1 : 0);
    if (engine->outermost)
        CallStackHook(engine, kScriptHookCallDone, ok ? 1 : 0);
    return ok;
}

bool ExecScript(ScriptEngine* engine, const char16_t* path, const char* label) {
    if (!engine)
        return false;
    // The arguments may name the entry that is popped here.
    const std::u16string path_copy = path ? path : u"";
    const std::string label_copy = label ? label : "";
    const char16_t* new_path = path ? path_copy.c_str() : nullptr;
    const char* new_label = label ? label_copy.c_str() : nullptr;
    // The old entry is gone before the new script is loaded, so a failed load leaves the stack one
    // entry shorter. With an empty stack this is a plain push without the pop event.
    if (!engine->stack.empty()) {
        engine->stack.pop_back();
        CallStackHook(engine, kScriptHookPopped, 0);
    }
    bool ok = false;
    if (engine->outermost) {
        // With the flag cleared, CallScriptLabel sends its push event but not the call-done event;
        // the exec-done event takes its place. The flag must be set again afterwards, or later
        // outermost calls would report no completion.
        engine->outermost = 0;
        ok = CallScriptLabel(engine, new_path, new_label, u": ExecScript:");
        engine->outermost = 1;
        CallStackHook(engine, kScriptHookExecDone, ok ? 1 : 0);
    } else {
        ok = CallScriptLabel(engine, new_path, new_label, u": ExecScript:");
    }
    return ok;
}

bool JumpScript(ScriptEngine* engine, const char* label) {
    if (!engine)
        return false;
    if (engine->stack.empty()) {
        LogPrintfW(u"error: JumpScript: script is not found. [%s]", WideLabel(label));
        return false;
    }
    const std::string label_copy = label ? label : "";
    const std::u16string path = engine->stack.back().path;
    bool ok = false;
    // Clearing the flag here silences both inner completion events. An outermost jump whose script
    // loads sends pop, push and jump-done, in that order.
    if (engine->outermost) {
        engine->outermost = 0;
        ok = ExecScript(engine, path.c_str(), label_copy.c_str());
        engine->outermost = 1;
        CallStackHook(engine, kScriptHookJumpDone, ok ? 1 : 0);
    } else {
        ok = ExecScript(engine, path.c_str(), label_copy.c_str());
    }
    return ok;
}

bool ScriptLabelExists(ScriptEngine* engine, const char16_t* path, const char* label) {
    if (!engine || engine->stack.empty())
        return false;
    std::u16string prefix;
    if (path) {
        // Compared without regard to case, from the bottom of the stack up; a match supplies its
        // stored prefix and spares the load.
        const std::u16string wanted = backslash_path::upper_case(path);
        bool found = false;
        for (const ScriptStackEntry& entry : engine->stack) {
            if (backslash_path::upper_case(entry.path) == wanted) {
                prefix = entry.prefix;
                found = true;
                break;
            }
        }
        if (!found) {
            if (!LoadScript(engine, path))
                return false;
            // The same prefix rule as for a pushed entry, so that a script
            // whose name holds a hyphen finds its exist function here too.
            prefix = ScriptFunctionPrefix(ScriptNameOfPath(path));
        }
    } else {
        prefix = engine->stack.back().prefix;
    }
    const std::string function = ScriptLabelFunctionName("_%s_exist_", prefix);
    ScriptValueList args;
    args.AddString(label ? label : "");
    ScriptValueList results;
    if (!CallScriptFunction(engine, function.c_str(), &results, 1, &args))
        return false;
    // Only a Lua boolean true counts: a number, a string or a missing result reads as false.
    return !results.values.empty() && results.values[0].type == ScriptValue::kBoolean &&
           results.values[0].boolean;
}

// With three entries, 0 gives index 2 and 2 gives index 0. The range check must come before the
// subtraction, which is unsigned and would wrap for a larger `n`.
const char16_t* GetScriptFileName(int n) {
    const ScriptEngine* engine = GetScriptEngine();
    if (!engine || n < 0 || static_cast<std::size_t>(n) >= engine->stack.size())
        return nullptr;
    return engine->stack[engine->stack.size() - 1 - n].name.c_str();
}

const char* GetScriptName(int n) {
    const ScriptEngine* engine = GetScriptEngine();
    if (!engine || n < 0 || static_cast<std::size_t>(n) >= engine->stack.size())
        return nullptr;
    return engine->stack[engine->stack.size() - 1 - n].label.c_str();
}
