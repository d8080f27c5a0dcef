#pragma once

// Test hook of the process-wide language resource document
// (base/language_bin.h). Not for the program: it loads the document once.

// Drops the document and the load decision, so the next GetLanguageBin loads
// the current language's file again. Pointers handed out before become
// invalid.
void ResetLanguageBinForTesting();
