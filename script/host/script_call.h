#pragma once

// Calls from the host into Lua: a global function with plain values as
// arguments and results, and a chunk of Lua text run once. Both are protected
// calls with the engine's message handler: an error writes one log line
//   "<host source> : <what was being done> : <error report>"
// adds 1 to ScriptErrorCount and makes the call return false; the Lua stack
// is left as it was found. The floating-point unit runs at 53-bit precision
// while Lua runs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ScriptEngine;

// The host's source name at the start of the error lines.
inline constexpr char16_t kScriptHostSource[] = u"script\\script_call.cpp";

// A value passed to or returned from Lua. Types other than nil, boolean,
// number and string are carried as nil.
struct ScriptValue {
    enum : std::int32_t { kNil = 0, kBoolean = 1, kNumber = 3, kString = 4 };

    std::int32_t type = kNil;
    bool boolean = false;  // type 1
    double number = 0.0;   // type 3
    std::string text;      // type 4, UTF-8
};

// An argument or result list; room for 20 values is reserved when it is made.
struct ScriptValueList {
    ScriptValueList() { values.reserve(20); }

    void AddString(std::string_view utf8);
    void AddNumber(double number);
    void AddBoolean(bool boolean);
    // The text of value `i` when it exists and is a string, else null.
    const char* StringAt(std::size_t i) const;

    std::vector<ScriptValue> values;
};

// Calls the global function `name` (UTF-8) with `args` (null: none), expecting
// `result_count` results, which are appended to `results` when it is given.
// A global that is not a function logs "the function not found.". True only
// when the call succeeded and no error was reported during it.
bool CallScriptFunction(ScriptEngine* engine, const char* name, ScriptValueList* results,
                        int result_count, const ScriptValueList* args);

// Loads `size` bytes of Lua text as a chunk named after `chunk_name` (the
// script's path; null: no name) and runs it once without arguments. The path
// is converted to UTF-8 and given Lua's file-source mark "@" (unless it begins
// with one), so messages read "<path>:<line>: <message>".
bool RunScriptChunk(ScriptEngine* engine, const char* text, std::size_t size,
                    const char16_t* chunk_name);
