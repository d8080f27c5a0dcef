/*
 * Finds texts by name, first in a section of the language document and then in a compiled-in list.
 * GetKeyboardText joins the two: it loads the section on first use, asks the table, and turns to
 * the built-in list when that gives no usable text. The section is indexed once at loading, while
 * its values are decoded one by one as they are requested and kept in a cache under the lock. A
 * lookup in a table that is not loaded reports the name as missing.
 */
#include "base/text/named_text.h"

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/lang/language_bin.h"
#include "base/log.h"
#include "base/text/builtin_texts.h"
#include "base/text/localized_text_testing.h"
#include "base/text/text_table_load.h"
#include "base/text/text_table_log.h"
#include "base/text/text_table_value.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A member name without the spaces and tabs at both ends.
std::string_view KeyOf(const std::string& name) {
    // The result is a view into `name`, which must outlive it. A name made only of blanks gives an
    // empty key.
    std::string_view key(name);
    while (!key.empty() && IsBlank(key.front()))
        key.remove_prefix(1);
    while (!key.empty() && IsBlank(key.back()))
        key.remove_suffix(1);
    return key;
}

}  // namespace

NamedTextTable::NamedTextTable(const char* section) : section_(section) {}

NamedTextTable::~NamedTextTable() = default;

void NamedTextTable::load() {
    load(GetLanguageBin());
}

void NamedTextTable::load(const nlohmann::json* document) {
    LoadTextTableOnce(state_, lock_, [&](auto publish) {
        if (const nlohmann::json* section = FindTextSection(document, section_, false)) {
            std::unordered_map<std::string_view, Member> raw;
            // The object is walked in name order and try_emplace keeps what is already there, so
            // of " Yen" and "Yen" the one with the leading space, which sorts first, wins.
            for (const auto& member : section->get_ref<const nlohmann::json::object_t&>()) {
                // The key views the document's own string, not the copy in Member, so it stays
                // good when the map is moved.
                const auto [it, added] =
                    raw.try_emplace(KeyOf(member.first), Member{member.first, &member.second});
                if (!added) {
                    LogPrintfU8Queued(u8"Error: '%S.bin': %s: %s: key_t is duplicated. (before:%s)",
                                      LanguageFileBaseName(), section_, member.first,
                                      it->second.name);
                }
            }
            publish([&] {
                cache_.clear();
                raw_ = std::move(raw);
            });
        }
    });
}

const char16_t* NamedTextTable::find(std::string_view name, bool& missing) {
    missing = true;
    try {
        // Until the state is 1, raw_ may still be replaced by a load, so nothing below may touch
        // it.
        if (state_.load(std::memory_order_acquire) != 1)
            return nullptr;
        const Entry* entry = nullptr;
        {
            CCriticalSectionScope scope(lock_);
            const auto it = cache_.find(name);
            if (it != cache_.end())
                entry = &it->second;
        }
        // Decoding runs outside the lock, so two threads may decode the same name at once; both
        // then return the one entry that was stored.
        if (!entry) {
            // The raw map does not change once published.
            Entry made;
            const auto raw = raw_.find(name);
            if (raw == raw_.end()) {
                // Unknown names are cached as well, so each different name asked for adds an
                // entry.
                made.state = 2;
            } else {
                const HRESULT hr = EntryText(*raw->second.value, made.text);
                if (hr < 0) {
                    const std::string& full = raw->second.name;
                    LogPrintfU8Queued(u8"Error: '%S.bin': %s: %s: Decode error. (0x%08x)",
                                      LanguageFileBaseName(), section_,
                                      full.empty() ? std::string("???") : full,
                                      static_cast<std::uint32_t>(hr));
                    made.state = -1;
                } else {
                    // A result of 1 from EntryText means the value holds no text; other
                    // non-negative results mean `text` was filled.
                    made.state = hr == 1 ? 2 : 1;
                }
            }
            CCriticalSectionScope scope(lock_);
            // The first caller to store wins; node addresses stay put.
            entry = &cache_.try_emplace(std::string(name), std::move(made)).first->second;
        }
        // State 2 returns null with `missing` false, while a failed decode returns a text with
        // `missing` true, so a caller has to look at both.
        missing = entry->state == 0 || entry->state == -1;
        if (entry->state == 2)
            return nullptr;
        return entry->text.c_str();
    } catch (...) {
        missing = true;
        return nullptr;
    }
}

BuiltinNamedTexts::BuiltinNamedTexts(const BuiltinNamedTextList& list) : list_(list) {}

BuiltinNamedTexts::~BuiltinNamedTexts() = default;

const char16_t* BuiltinNamedTexts::find(std::string_view name) {
    if (state_.load(std::memory_order_acquire) == 0) {
        CCriticalSectionScope scope(lock_);
        // Another thread may have built the map while this one waited for the lock. The lock
        // already orders this read, so relaxed is enough.
        if (state_.load(std::memory_order_relaxed) == 0) {
            try {
                for (std::uint32_t i = 0; i < list_.count; ++i) {
                    const BuiltinNamedText& pair = list_.pairs[i];
                    // Neither names nor texts are copied, so the list's strings must outlive the
                    // map. emplace keeps the first of two pairs with equal names.
                    if (pair.name && pair.text)
                        map_.emplace(pair.name, pair.text);
                }
                state_.store(1, std::memory_order_release);
            } catch (...) {
                // A half-filled map is dropped and the failure is final: later calls return null
                // without building again.
                map_.clear();
                state_.store(-1, std::memory_order_release);
            }
        }
    }
    if (state_.load(std::memory_order_acquire) != 1)
        return nullptr;
    const auto it = map_.find(name);
    return it == map_.end() ? nullptr : it->second;
}

namespace {

struct KeyboardTexts {
    NamedTextTable table{"keyboard"};
    BuiltinNamedTexts fallback{kKeyboardBuiltinTexts};
};

// Returns a reference to the pointer itself, so that the reset can put a new object in its place.
KeyboardTexts*& KeyboardTextsSlot() {
    static KeyboardTexts* texts = new KeyboardTexts;
    return texts;
}

}  // namespace

const char16_t* GetKeyboardText(std::string_view name) {
    try {
        FlushPendingLogWhenNamed();
    } catch (...) {
        // The queued lines wait for the next flush.
    }
    KeyboardTexts& texts = *KeyboardTextsSlot();
    // A failed load leaves the state at -1, so the section is not read again on every lookup.
    if (texts.table.state() == 0)
        texts.table.load();
    if (texts.table.state() == 1) {
        bool missing = false;
        const char16_t* text = texts.table.find(name, missing);
        // As in the numbered tables, a value that did not decode gives way
        // to the built-in text.
        if (text && !missing)
            return text;
    }
    return texts.fallback.find(name);
}

void ResetKeyboardTextTableForTesting() {
    KeyboardTexts*& slot = KeyboardTextsSlot();
    delete slot;
    slot = new KeyboardTexts;
}
