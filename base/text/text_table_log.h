#pragma once

// Log helpers shared by the text tables (base/localized_text.h,
// base/named_text.h).

// Writes the log lines queued before the log file was named, once it is
// named; before that the lines stay queued. Once named, the log is taken to
// stay named for the run, so later calls cost a lock and no allocation.
void FlushPendingLogWhenNamed();

// The current language's folder name ("lang_en-US"), which names its resource
// file in the tables' error lines ("'lang_en-US.bin'"); the built-in
// language's while the language settings are being built on this thread.
const char16_t* LanguageFileBaseName();
