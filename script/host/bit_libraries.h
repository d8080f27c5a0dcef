#pragma once

// The tables `bit32` (bit arithmetic on 32-bit patterns) and `flag32` (flag
// words) of every Lua state. Lua 5.1 numbers are doubles: an argument becomes
// a pattern by truncation toward zero to a 64-bit integer (signed when
// negative, saturating out of range, NaN as 0) whose low 32 bits are kept, so
// -1 gives all ones and 2^32 + 5 gives 5. Results are unsigned (0..2^32-1),
// signed (-2^31..2^31-1) or boolean, fixed per function. A bad call empties
// the Lua stack and raises "bit32.<name>: invalid arguments." (or flag32's).

struct lua_State;

// Each sets its global table and leaves the stack as it was.
void OpenBit32Library(lua_State* state);
void OpenFlag32Library(lua_State* state);
