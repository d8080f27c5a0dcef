#pragma once

// Test hooks of the process-wide language settings (base/language_settings.h).
// Not for the program: its settings are built once per process.

#include <functional>

// Drops the settings object, so the next GetLocalizeInfo builds a new one
// from the current program folder, registry and environment. Pointers handed
// out before become invalid. With `also_kept_answers`, IsJapaneseLanguage and
// GetFallbackLanguageFolder compute their answers again too (otherwise they
// keep them for the process, as the program relies on).
void ResetLocalizeInfoForTesting(bool also_kept_answers = false);

// A function that the next constructions run on the building thread after
// the object is allocated and before it is built, while GetLocalizeInfo is
// still under way (to call back into it, or to throw). Empty removes it.
void SetLocalizeInfoBuildHookForTesting(std::function<void()> hook);
