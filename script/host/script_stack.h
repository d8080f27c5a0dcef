#pragma once

// The script stack and its label protocol. Scenario scripts are Lua files
// divided into labels; every script defines three global functions named from
// its function prefix:
//   "_<prefix>_jump_"(label)            called once when an entry is pushed
//   "_<prefix>_loop_"(label) -> code, script, label
//                                        called by every step (script/host/script_run.h)
//   "_<prefix>_exist_"(label) -> bool   asked by ScriptLabelExists
// Paths are wide, labels UTF-8. Failures write "error..." lines, some followed
// by the script-stack listing between "-- Script call stack" and "--".

#include <string>
#include <string_view>

struct ScriptEngine;
struct ScriptStackEntry;

// The file name of `path` without folder and extension.
std::u16string ScriptNameOfPath(std::u16string_view path);
// `name` with every character that is neither a letter, a digit nor '_'
// replaced by '_' ("a-b" gives "a_b").
std::u16string ScriptFunctionPrefix(std::u16string_view name);
// The UTF-8 name of a label function: `format` ("_%s_jump_" and the others)
// filled with the prefix.
std::string ScriptLabelFunctionName(const char* format, std::u16string_view prefix);

// Executes the script file once per Lua state: true at once when the path was
// executed already; a file that cannot be read logs
// "error: LoadScript: script is not found. <path>"; a chunk that fails stays
// unexecuted and runs again on the next call.
bool LoadScript(ScriptEngine* engine, const char16_t* path);

// Loads the script and pushes an entry at `label`, then calls its jump
// function (hook event 4, and event 1 when outermost). The entry stays also
// when the jump function fails. `tag` names the caller in the not-found line
// "error<tag> script is not found. <path>[<label>]".
bool CallScriptLabel(ScriptEngine* engine, const char16_t* path, const char* label,
                     const char16_t* tag);

// Pops the top entry (event 5) and pushes the script at the label in its
// place (event 0 when outermost).
bool ExecScript(ScriptEngine* engine, const char16_t* path, const char* label);

// Re-enters the top script at `label`: its entry is popped and pushed afresh
// (event 2 when outermost). With an empty stack logs
// "error: JumpScript: script is not found. [<label>]".
bool JumpScript(ScriptEngine* engine, const char* label);

// Whether the script at `path` (null: the top entry's script) has the label,
// by its exist function. A script not on the stack is loaded first. False with
// an empty stack.
bool ScriptLabelExists(ScriptEngine* engine, const char16_t* path, const char* label);

// The name and the label of the entry `n` places below the top (0 = top);
// null when `n` is out of range or no engine exists. Valid until the stack
// changes.
const char16_t* GetScriptFileName(int n);
const char* GetScriptName(int n);

// The listing of the stack from the top down: "-- Script call stack", one
// "<resolved path>[<label>]:" line per entry, "--".
void WriteScriptCallStack(const ScriptEngine& engine);
