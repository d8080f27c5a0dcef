#pragma once

// Test hooks of the process-wide text tables (base/localized_text.h,
// base/named_text.h). Not for the program: its tables load once per run.

// Drops the process-wide numbered tables and the "keyboard" table, so their
// next lookups load their sections again (from GetLanguageBin). Texts and
// pairs handed out before become invalid.
void ResetTextTablesForTesting();
void ResetKeyboardTextTableForTesting();
