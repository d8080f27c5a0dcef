#pragma once

// Putting the scenario engine back into a known state: the script-side reset
// that tells the scripts ("initialized"), and the shut-down before a
// restart, a load and at exit, which tears down the script engine, the
// display, the snapshot, the history, the processes above the bottom of the
// stack, the effects, the game data, the sounds and the flags, and leaves a
// fresh script engine behind. User-interface thread only.

// Creates the script engine when missing, empties the script variables and
// brings the memory variables back from the save code, clears the save
// code's snapshots, resets the game data when `reset` is set and `keep` is
// not, and calls the script function "initialized" with `reset`. Full
// garbage collections run before and after the call. `_InitVar` passes its
// flag as `reset`.
void InitScriptVariables(bool reset, bool keep_game_data);

// The scenario's whole shut-down, in a fixed order (see scenario_reset.cpp).
void ShutdownScenario();

// Stops every scenario sound (`_playsound`) and forgets the looped ones.
void StopScenarioSounds();

// Releases what the scenario holds and returns its state, the button bar,
// the font cache, the links and the touch areas to their first values. For
// tests.
void ResetScenarioForTesting();
