#pragma once

// The scripted scene's and the effect test's functions in the program's
// script host.

namespace tavrin::effect {

// Every Lua state the script host makes gets the scene's functions over the
// process's effect runtime and the effect test's over the program's effect
// test. Start-up calls it once; calling it again changes nothing.
void install_effect_script_functions();

}  // namespace tavrin::effect
