/*
 * Looks up the program's version strings in tables held in memory. ReadVersionString takes the
 * current block from GetVersionBlock, and FindVersionString tries one language after another on
 * it. Each try goes through QueryVersionString, which builds a path that QueryVersionValue takes
 * apart and matches against the tables. Two pieces of state are shared between calls: the block
 * override, guarded by its mutex, and the language tried first, an atomic kept once it is known.
 */
#include "base/text/version_block.h"

#include <atomic>
#include <mutex>

#include "base/lang/language_settings.h"
#include "base/text/product_info_testing.h"
#include "platform/format.h"

namespace {

constexpr std::uint16_t kUnicodeCodePage = 1200;

VersionStringTable Strings(std::uint16_t language, const char16_t* product) {
    return VersionStringTable{
        {language, kUnicodeCodePage},
        {
            {u"ProductName", product},
            {u"CompanyName", u"VelmarchWorks"},
            {u"FileDescription", product},
            {u"CopyrightYear", u"2025"},
            {u"LegalCopyright", u"Copyright (C) 2025 VelmarchWorks"},
        },
    };
}

// The program's own version strings: English and Japanese.
const VersionBlock& BuiltInBlock() {
    // Allocated once and never freed, so pointers and references to the block stay valid even
    // while statics are destroyed at exit.
    static const VersionBlock* const block = new VersionBlock{
        {Strings(0x0409, u"Orbelle IV"), Strings(0x0411, u"\u30AA\u30EB\u30D9\u30EB IV")},
        {{0x0409, kUnicodeCodePage}, {0x0411, kUnicodeCodePage}},
    };
    return *block;
}

struct BlockOverride {
    std::mutex mutex;
    // Kept apart from the pointer because a null block is a valid override, meaning that the
    // program has no version block.
    bool active = false;
    const VersionBlock* block = nullptr;
};

BlockOverride& Override() {
    static BlockOverride* const state = new BlockOverride;
    return *state;
}

// The language tried first: -1 until taken from the settings.
std::atomic<std::int32_t> g_language{-1};

char16_t LowerAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

// Takes the next component after a '\' off the front of `path`.
bool NextComponent(std::u16string_view& path, std::u16string_view& component) {
    // From "\StringFileInfo\040904b0\ProductName" the first call takes "StringFileInfo" and leaves
    // "\040904b0\ProductName". The next backslash stays in front because the following call
    // requires it; after the last component the path is empty.
    if (path.empty() || path.front() != u'\\')
        return false;
    path.remove_prefix(1);
    const std::size_t end = path.find(u'\\');
    component = path.substr(0, end);
    path.remove_prefix(end == std::u16string_view::npos ? path.size() : end);
    return true;
}

}  // namespace

// The result points into `block` and lives no longer than it does. Path parts are compared without
// regard to ASCII case.
const std::u16string* QueryVersionValue(const VersionBlock& block, std::u16string_view sub_block) {
    std::u16string_view root, name, key;
    if (!NextComponent(sub_block, root) || !EqualsNoCase(root, u"StringFileInfo"))
        return nullptr;
    // Exactly three components are accepted; a fourth, or a trailing backslash, leaves something
    // in sub_block and the lookup fails.
    if (!NextComponent(sub_block, name) || !NextComponent(sub_block, key) || !sub_block.empty())
        return nullptr;
    for (const VersionStringTable& table : block.string_tables) {
        // Language and code page as four hex digits each: 0x0409 with 1200 (0x04b0) gives
        // "040904b0". The search goes on past a matching table that lacks the key, so a later
        // table of the same name can still supply it.
        const std::u16string table_name =
            platform::format(u"%04x%04x", table.translation.language, table.translation.code_page);
        if (!EqualsNoCase(name, table_name))
            continue;
        for (const auto& [string_key, value] : table.strings) {
            if (EqualsNoCase(key, string_key))
                return &value;
        }
    }
    return nullptr;
}

std::u16string QueryVersionString(const VersionBlock& block, std::uint16_t language,
                                  std::uint16_t code_page, std::u16string_view key) {
    const std::u16string path =
        platform::format(u"\\StringFileInfo\\%04x%04x\\%s", language, code_page, key);
    const std::u16string* value = QueryVersionValue(block, path);
    // A missing value and an empty one look the same to the caller, and FindVersionString moves on
    // to its next candidate for both.
    return value ? *value : std::u16string();
}

// The first non-empty text wins, in this order: the current language, language 0, then the block's
// translations as listed. With the built-in block and a language it has no table for, the first
// two tries fail and the English table answers.
std::u16string FindVersionString(const VersionBlock& block, std::u16string_view key) {
    std::int32_t language = g_language.load(std::memory_order_acquire);
    if (language < 0) {
        // While the settings are still being built the current language is
        // not known yet; that try is left out and nothing is kept.
        if (const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo()) {
            language = info->langid;
            // From here on the settings are no longer asked, so a later change of language has no
            // effect on lookups until ResetVersionLanguageForTesting.
            g_language.store(language, std::memory_order_release);
        }
    }
    if (language >= 0) {
        std::u16string text =
            QueryVersionString(block, static_cast<std::uint16_t>(language), kUnicodeCodePage, key);
        if (!text.empty())
            return text;
    }
    std::u16string text = QueryVersionString(block, 0, kUnicodeCodePage, key);
    if (!text.empty())
        return text;
    for (const VersionTranslation& translation : block.translations) {
        text = QueryVersionString(block, translation.language, translation.code_page, key);
        if (!text.empty())
            return text;
    }
    return std::u16string();
}

const VersionBlock* GetVersionBlock() {
    BlockOverride& state = Override();
    {
        // The lock covers reading the override, not the use of the block after the return, so a
        // replaced block must stay alive until running lookups have finished.
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.active)
            return state.block;
    }
    return &BuiltInBlock();
}

std::u16string ReadVersionString(std::u16string_view key) {
    const VersionBlock* block = GetVersionBlock();
    return block ? FindVersionString(*block, key) : std::u16string();
}

void SetVersionBlockForTesting(const VersionBlock* block) {
    BlockOverride& state = Override();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.active = true;
    state.block = block;
}

void ResetVersionBlockForTesting() {
    BlockOverride& state = Override();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Clearing `active` is what brings the built-in block back; a null pointer alone would mean no
    // block.
    state.active = false;
    state.block = nullptr;
}

void ResetVersionLanguageForTesting() {
    g_language.store(-1, std::memory_order_release);
}
