#pragma once

// Windows language ids (LANGID: primary language in the low 10 bits,
// sub-language above) of the user's language, from the locale environment.

#include <cstdint>
#include <string_view>

// The LANGID of a POSIX locale name ("ja_JP.UTF-8", "en_GB@euro", "de"):
// language and territory are matched without regard to case ('-' may stand
// for '_'); a territory the table lacks, or none, gives the language's
// default sub-language ("de_XX" and "de" give 1031 as "de_DE" does). "C",
// "POSIX", an empty name and unknown languages give 1033 (en-US), the
// language of a system without locale settings.
std::uint16_t LangIdFromLocaleName(std::string_view locale_name);

// The user's default language id: the locale of messages as POSIX takes it
// (the first non-empty of LC_ALL, LC_MESSAGES and LANG), through
// LangIdFromLocaleName. Read anew at every call.
std::uint16_t GetUserDefaultLangID();
