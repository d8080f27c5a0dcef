#pragma once

// Script error reports. The message handler of every protected call replaces
// Lua's bare message by a report:
//   <message, '/' turned into '\'>          (or "unknown error")
//   -- Lua call stack
//   <source>(<line>): <name>() <upvalue>=<dump> ... <local>=<dump> ...
//   ...
//   --
// (lines end with "\r\n"; the last "--" has no line break of its own). Frames
// are walked from the innermost outwards; tail calls and the C frames above
// the first Lua frame are left out. Upvalues and locals whose names begin with
// "(" or "_" are not shown.

#include <cstddef>
#include <string>

struct lua_State;

// The text of a failure kind by the status of lua_pcall or luaL_loadbuffer:
// 2 "SCRIPT RUNTIME ERROR", 3 "SCRIPT SYNTAX ERROR", 4 "SCRIPT MEMORY ERROR",
// 6 "SCRIPT FILE ERROR"; "" for any other status.
const char* ScriptErrorKindText(int status);

// Writes "<kind> : <value on top of the stack as text>" into `buffer` of
// `capacity` bytes (4096 at every call site), cut to fit at a character
// boundary; a value that is not text writes as "".
void FormatScriptError(lua_State* state, char* buffer, std::size_t capacity, int status);

// The message handler: replaces the error value by its report.
int ScriptErrorHandler(lua_State* state);

// The report (UTF-8) for the message on top of `state`'s stack; the frames are
// those of `coroutine` when it is given, else of `state`. The stack is left as
// it was.
std::string BuildScriptErrorReport(lua_State* state, lua_State* coroutine);

// Appends the frames of `state` to `out`, one per line, no line break after
// the last.
void WriteLuaCallStack(std::u16string& out, lua_State* state);

// Appends the readable dump of the value at `index` of `state` (no value:
// "none"; tables and userdata expanded). A table met again inside itself, and
// tables nested deeper than kDumpDepthLimit, are written as "{...}".
inline constexpr int kDumpDepthLimit = 16;
void DumpLuaValue(std::u16string& out, lua_State* state, int index);

// Lua's message text with every "/\" pair and every other '/' turned into '\'.
std::u16string BackslashScriptText(std::u16string text);
