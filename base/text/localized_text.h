#pragma once

// The numbered text tables: every user-interface text of the program (dialog
// captions, menu words, message-box questions, option descriptions, save and
// load prompts) is looked up by table and id.
//
//   const char16_t* yes = LocalizedTextTable::get(TextTable::system, 5);  // u"Yes"
//
// A table is one section of the current language's resource file
// (GetLanguageBin, base/language_bin.h) with a compiled-in English list as
// fallback, text by text, so a missing, partial or broken resource file still
// leaves a complete English interface. Sections are read on the first lookup
// of their table; their values are turned into text on first use of each id
// and kept. Every returned text stays valid, unchanged, until the program
// ends; callers keep the pointers and never free them.

#include <atomic>
#include <cstdint>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "base/lock.h"

// A compiled-in fallback list: `count` pointers, the last one null; an entry
// may be null (no text) or empty.
struct BuiltinTextList {
    const char16_t* const* texts = nullptr;
    std::uint32_t count = 0;
};

// The process-wide tables. Adding one takes a value here, its section name
// and built-in list in the table of base/text/localized_text_tables.cpp, and
// the list itself (base/text/builtin_texts.h).
enum class TextTable : int {
    system,      // "system": application texts (dialogs, menus, message boxes, options)
    config,      // "config": headings and values of the settings screens
    saveload,    // "saveload": save, load, copy, move and delete prompts and labels
    app,         // "app": the game's own option texts (battle switches, item organising)
    pad_dinput,  // "pad_dinput": names of a DirectInput pad's buttons, by button index
    pad_xinput,  // "pad_xinput": names of an XInput pad's buttons, by button index
};
inline constexpr int kTextTableCount = 6;

struct TextTablePair;

// Ids of a map section above this are refused as unknown keys: the entries run
// from 0 to the highest id, and one stray huge key must not cost (or, failing
// the allocation, disable) the whole table.
inline constexpr std::int32_t kMaxTextTableKey = 65535;

// One numbered section of the language resource file.
class LocalizedTextTable {
public:
    // `section` is a literal: it is kept, not copied.
    explicit LocalizedTextTable(const char* section);
    ~LocalizedTextTable();
    LocalizedTextTable(const LocalizedTextTable&) = delete;
    LocalizedTextTable& operator=(const LocalizedTextTable&) = delete;

    // The one lookup every caller uses: the section's text of `id` when it has
    // a usable one, else the built-in text of `id` when id is below the
    // list's count (possibly null), else null. Queued log lines are written
    // first when the log file is named, and the section is loaded on the
    // first call. Never fails; any thread.
    static const char16_t* get(TextTablePair& pair, std::uint32_t id);
    static const char16_t* get(TextTable table, std::uint32_t id);

    // Reads the section from the language document and publishes its entries
    // (state 1), or marks the table failed (state -1) when there is no
    // document, the section is neither an array nor a map, or building it
    // failed. Problems with members are logged. A table that is already
    // loaded or failed is left as it is; two threads may build at once, the
    // first to publish wins.
    void load();
    // Same, with the document given (null: none). Not for the program, whose
    // tables all read the one document of GetLanguageBin.
    void load(const nlohmann::json* document);

    // The section's text of `index`: null with `missing` set when the index is
    // not below the entries (or the table is not loaded); null for an entry
    // without text; otherwise the entry's text, with `missing` set when its
    // value could not be decoded (the text is then empty). An array
    // section's entry is decoded on its first request, and a decode error is
    // logged then, once.
    const char16_t* find(std::uint32_t index, bool& missing);

    // 0 not loaded, 1 loaded, -1 failed (final for the run).
    std::int32_t state() const { return state_.load(std::memory_order_acquire); }
    const char* section() const { return section_; }

private:
    struct Entry;

    CCriticalSection lock_{"localized-text table"};  // guards publication of the entries, the state
                                                     // and decoded entries
    std::unique_ptr<Entry[]> entries_;
    std::uint32_t count_ = 0;
    std::atomic<std::int32_t> state_{0};
    const nlohmann::json* values_;  // the array section, or a shared null value
    const char* section_;
};

// What callers hold: a table with its fallback list.
struct TextTablePair {
    TextTablePair(const char* section, BuiltinTextList list) : table(section), fallback(list) {}

    LocalizedTextTable table;
    BuiltinTextList fallback;
};

// The process-wide pair of `table`, built on first use.
TextTablePair& GetTextTablePair(TextTable table);
