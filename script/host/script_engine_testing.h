#pragma once

// For tests only: lets the next engine creation run "init" again, as the
// first creation of a program run does.
void ResetScriptInitOnceForTesting();
