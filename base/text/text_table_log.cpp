/*
 * Gives the text tables a flush that waits for a log file name, and a language name that falls
 * back to a fixed one.
 */
#include "base/text/text_table_log.h"

#include <atomic>

#include "base/lang/language_settings.h"
#include "base/log.h"

void FlushPendingLogWhenNamed() {
    static std::atomic<bool> named{false};
    if (!named.load(std::memory_order_acquire)) {
        if (GetLogFilePathText().empty())
            return;
        // The flag only goes from false to true, so threads racing here do no harm.
        named.store(true, std::memory_order_release);
    }
    FlushPendingLog();
}

const char16_t* LanguageFileBaseName() {
    const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
    return info ? info->folder.c_str() : u"lang_en-US";
}
