#include "base/files/pak_language.h"

#include "base/lang/language_settings.h"

PakLanguageKeys GetPakLanguageKeys() {
    PakLanguageKeys keys;
    // Null only on the thread that is building the settings right now.
    if (const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo())
        keys.current = PakUpperCase(info->folder);
    if (const char16_t* fallback = GetFallbackLanguageFolder())
        keys.fallback = PakUpperCase(fallback);
    return keys;
}
