#pragma once

#include "base/files/pak_tree.h"

// The language folders that archive indexes merge over the neutral files, as
// archive keys: the current language's folder and the English fallback folder
// (empty when the current language is English), from the language settings.
PakLanguageKeys GetPakLanguageKeys();
