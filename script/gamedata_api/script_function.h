#pragma once

// The game data's calls of script functions (gamedata/common/script_numbers.h),
// made through the script host: the global function of a name called
// without arguments through the host's call object (its message handler,
// 53-bit precision), with the Lua stack top as it was on every path.

namespace tavrin::data {

// Installs the calls into the game data.
void install_script_calls();

}  // namespace tavrin::data
