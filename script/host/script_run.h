#pragma once

// The per-frame script step and the entries through which the rest of the
// program starts label calls.

#include <cstdint>

// One step of the top entry: calls its loop function with its label and acts
// on the result code (the first character of the first result):
//   nil  wait: the step ends with true and the same function runs next frame;
//   'c'  push the script (second result; "" the current one) at the label
//        (third result; "" the current one) on top of the current entry;
//   'e'  replace the current entry by that script at that label;
//   'j'  restart the current script at the label;
//   'r'  pop the current entry and re-enter the caller at its own label,
//        unless another mode now lies on top (hook event 3 answers 0);
//   else "error: RunScript: result code error. <c>", the result as a second
//        line and the script-stack listing.
// After 'c', 'e', 'j' and 'r' the new top entry runs in the same step. A step
// that fails adds 1 to ScriptErrorCount, and no step runs while that counter
// is not 0. A missing result (nil) where a script or label is expected counts
// as "": the current script or label.
bool RunScript();

// Pushes `label` of the script at `path` (null: the top entry's script) on top
// of the current scripts, creating the engine first: 1 on success, else 0 (also
// with an empty stack and no path).
std::int32_t CallScript(const char16_t* path, const char* label);

// Starts the entry script "trial" at `label` ("top" at program start); when
// its file does not exist, the script on top of the stack instead.
void StartEntryScript(const char* label);

// Shuts the scenario down (which re-creates the engine) and starts the entry
// script at "restart"; without the entry script's file, the script that was
// on top of the stack before the shut-down.
void RestartScript();

// The scenario process's per-frame step: leaves a waiting page, begins the
// step, runs RunScript and then updates the layer animations once per 0.1
// seconds of script time gathered during the step (plus once).
bool RunScenarioScriptStep();
