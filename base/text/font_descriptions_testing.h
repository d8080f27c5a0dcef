#pragma once

// Test hooks of the language's font descriptions (base/font_descriptions.h). Not for
// the program: its sets are built once per process.

#include "base/text/font_choice.h"

// Answers "is this family installed" with `check` instead of the system's
// font list; an empty function restores the system's.
void SetFontFamilyCheckForTesting(FontFamilyCheck check);

// Drops every kept set, description and face set, so the next calls build
// them again. Pointers handed out before become invalid.
void ResetFontSpecsForTesting();
