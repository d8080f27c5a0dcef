#pragma once

// The host's own Lua globals besides the libraries: `print`, which writes to
// the log, and `coroutine_resume`, a coroutine resume whose failure value is
// the host's error report.

struct lua_State;

// print(...): every argument through the global tostring, separated by tabs,
// appended to the log (and the debugger output) with a line break after the
// last. Also the panic function, which prints every value on the stack.
int ScriptPrint(lua_State* state);

// coroutine_resume(co, ...): true and the values the coroutine yielded or
// returned; false and a message when it cannot be resumed; false and the
// error report (script/host/script_error.h) built from the coroutine's own call
// stack when it failed.
int ScriptCoroutineResume(lua_State* state);
