#include "base/text/localized_text.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/lang/language_bin.h"
#include "base/log.h"
#include "base/text/text_table_load.h"
#include "base/text/text_table_log.h"
#include "base/text/text_table_value.h"

// Entry states: 0 not decoded yet, 1 text, 2 no text (a null value, or a gap
// filled when a map section's entries grew), -1 the value did not decode (the
// text is then empty). An entry's text is written before its state leaves 0
// and never changes after, so readers that see a non-zero state need no lock.
struct LocalizedTextTable::Entry {
    std::u16string text;
    std::atomic<std::int8_t> state{0};
};

namespace {

const nlohmann::json& SharedNull() {
    static const nlohmann::json null_value;
    return null_value;
}

std::int8_t StateOfResult(HRESULT hr) {
    if (hr < 0)
        return -1;
    return hr == 1 ? 2 : 1;
}

// A map section's entry while it is built.
struct BuiltEntry {
    std::u16string text;
    std::int8_t state = 2;
};

// The entries of a map section: members in name order (the document's maps
// are ordered by byte value), later members of one id replacing earlier ones.
std::vector<BuiltEntry> BuildMapEntries(const nlohmann::json& section, const char* section_name) {
    std::vector<BuiltEntry> built;
    for (const auto& member : section.get_ref<const nlohmann::json::object_t&>()) {
        const std::string& name = member.first;
        const TableKey key = ParseTableKey(name.data(), name.size());
        if (key.blank)
            continue;
        // Ids above the cap are refused like names that are not numbers.
        if (!key.ok || key.value > kMaxTextTableKey) {
            LogPrintfU8Queued(u8"Error: '%S.bin': %s: %s: Unknown key.", LanguageFileBaseName(),
                              section_name, name);
            continue;
        }
        std::u16string text;
        const HRESULT hr = ValueToText(member.second, text);
        if (hr < 0) {
            LogPrintfU8Queued(u8"Error: '%S.bin': %s: %s: Decode error. (0x%08x)",
                              LanguageFileBaseName(), section_name, name,
                              static_cast<std::uint32_t>(hr));
        }
        if (key.value < 0) {
            LogPrintfU8Queued(u8"Error: '%S.bin': %s: %s: The key was a negative number.",
                              LanguageFileBaseName(), section_name, name);
            continue;
        }
        const auto index = static_cast<std::size_t>(key.value);
        if (index >= built.size())
            built.resize(index + 1);
        built[index].text = std::move(text);
        built[index].state = StateOfResult(hr);
    }
    return built;
}

}  // namespace

LocalizedTextTable::LocalizedTextTable(const char* section)
    : values_(&SharedNull()), section_(section) {}

LocalizedTextTable::~LocalizedTextTable() = default;

void LocalizedTextTable::load() {
    load(GetLanguageBin());
}

void LocalizedTextTable::load(const nlohmann::json* document) {
    LoadTextTableOnce(state_, lock_, [&](auto publish) {
        if (const nlohmann::json* section = FindTextSection(document, section_, true)) {
            std::unique_ptr<Entry[]> entries;
            std::size_t count = 0;
            const nlohmann::json* values = &SharedNull();
            if (section->is_array()) {
                count = section->size();
                entries = std::make_unique<Entry[]>(count);
                values = section;
            } else {
                std::vector<BuiltEntry> built = BuildMapEntries(*section, section_);
                count = built.size();
                entries = std::make_unique<Entry[]>(count);
                for (std::size_t i = 0; i < count; ++i) {
                    entries[i].text = std::move(built[i].text);
                    entries[i].state.store(built[i].state, std::memory_order_relaxed);
                }
            }
            // An array longer than the id range cannot be reached beyond it.
            if (count > UINT32_MAX)
                count = UINT32_MAX;
            publish([&] {
                entries_ = std::move(entries);
                count_ = static_cast<std::uint32_t>(count);
                values_ = values;
            });
        }
    });
}

const char16_t* LocalizedTextTable::find(std::uint32_t index, bool& missing) {
    missing = true;
    try {
        if (state_.load(std::memory_order_acquire) != 1 || index >= count_)
            return nullptr;
        Entry& entry = entries_[index];
        if (entry.state.load(std::memory_order_acquire) == 0) {
            std::u16string text;
            const HRESULT hr = EntryText((*values_)[index], text);
            if (hr < 0) {
                LogPrintfU8Queued(u8"Error: '%S.bin': %s: %u: Decode error. (0x%08x)",
                                  LanguageFileBaseName(), section_, index,
                                  static_cast<std::uint32_t>(hr));
            }
            CCriticalSectionScope scope(lock_);
            if (entry.state.load(std::memory_order_relaxed) == 0) {
                entry.text = std::move(text);
                entry.state.store(StateOfResult(hr), std::memory_order_release);
            }
        }
        const std::int8_t state = entry.state.load(std::memory_order_acquire);
        missing = state == 0 || state == -1;
        if (state == 2)
            return nullptr;
        return entry.text.c_str();
    } catch (...) {
        missing = true;
        return nullptr;
    }
}

const char16_t* LocalizedTextTable::get(TextTablePair& pair, std::uint32_t id) {
    try {
        FlushPendingLogWhenNamed();
    } catch (...) {
        // The queued lines wait for the next flush.
    }
    LocalizedTextTable& table = pair.table;
    if (table.state() == 0)
        table.load();
    if (table.state() == 1) {
        bool missing = false;
        const char16_t* text = table.find(id, missing);
        // An entry whose value did not decode has only an empty text: the
        // built-in text serves in its place, as for an id the section lacks.
        if (text && !missing)
            return text;
    }
    return id < pair.fallback.count ? pair.fallback.texts[id] : nullptr;
}

const char16_t* LocalizedTextTable::get(TextTable table, std::uint32_t id) {
    return get(GetTextTablePair(table), id);
}
