#pragma once

// The process locale set from the language settings at start-up.
//
// The language settings name C runtime locales ("ENU_USA.1252",
// "ENU_USA.UTF8"); on this system those names are only kept in the settings.
// The process runs in the C.UTF-8 locale, and what the C runtime locale did
// for the language is done by our own tables: the language's code page
// becomes the process's ANSI code page (platform::set_ansi_code_page), which
// every narrow-text conversion and narrow format follows.
//
// Both steps run once, in this order, at the very start of the program,
// before any window, file name or text conversion is made; they build the
// language settings (GetLocalizeInfo) if nothing has yet.

#include <locale>

// The locale of UTF-8 formatting: the classic "C" locale until
// InitUtf8FormatLocale has run. Not to be read while InitUtf8FormatLocale
// runs.
const std::locale& Utf8FormatLocale();

// Makes Utf8FormatLocale the C.UTF-8 locale (the classic locale on a system
// without it). Never throws.
void InitUtf8FormatLocale();

// Sets the process's ANSI code page to the language's code page, forgets the
// calling thread's cached code page (base/trans_code.h), and makes C.UTF-8
// the global C and C++ locale. Never throws: when the settings are not
// available (a call made while they are being built), their code page cannot
// be converted here, or the system lacks C.UTF-8, it uses code page 1252 and
// the classic "C" locale as far as needed, and returns false. True when the
// language's code page and C.UTF-8 were set.
bool InitProcessLocale();
