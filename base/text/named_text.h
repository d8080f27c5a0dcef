#pragma once

// The text table keyed by name: the "keyboard" section of the current
// language's resource file, which names keys ("_Vk13", "_Sc1D.E0", "Yen"),
// with a compiled-in English list as fallback.
//
//   const char16_t* pause = GetKeyboardText("_Vk13");  // u"Pause"
//
// Texts stay valid, unchanged, until the program ends.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "base/lock.h"

struct BuiltinNamedTextList;

// One section keyed by member name.
class NamedTextTable {
public:
    // `section` is a literal: it is kept, not copied.
    explicit NamedTextTable(const char* section);
    ~NamedTextTable();
    NamedTextTable(const NamedTextTable&) = delete;
    NamedTextTable& operator=(const NamedTextTable&) = delete;

    // Reads the section's members under their names with the spaces and tabs
    // at both ends left out (`key_t`); of two members with one such name the
    // first in name order is kept and the other logged. No document, or a
    // section that is not a map, marks the table failed (state -1) for the
    // run. The document must outlive the table (the program's lives for the
    // run). A table already loaded or failed is left as it is.
    void load();
    void load(const nlohmann::json* document);  // with the document given (null: none)

    // The text of `name`, which must match a `key_t` exactly (no blanks are
    // removed from it): null for an unknown name or a null value; an empty
    // text with `missing` set for a value that does not decode (logged on
    // the first request). Each name is decoded once and kept.
    const char16_t* find(std::string_view name, bool& missing);

    std::int32_t state() const { return state_.load(std::memory_order_acquire); }
    const char* section() const { return section_; }

private:
    struct Member {
        std::string name;                       // the member's full name
        const nlohmann::json* value = nullptr;  // in the document
    };
    struct Entry {
        std::u16string text;
        std::int8_t state = 0;  // 1 text, 2 no text, -1 did not decode
    };
    // The cache is keyed by std::string and searched with a view.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };

    CCriticalSection lock_{"named-text table"};  // guards the state's publication and the cache
    std::unordered_map<std::string_view, Member> raw_;  // by key_t, views into the document
    std::unordered_map<std::string, Entry, NameHash, std::equal_to<>> cache_;
    std::atomic<std::int32_t> state_{0};
    const char* section_;
};

// The fallback of the named table: the compiled-in pairs in a hash map built
// on first use.
class BuiltinNamedTexts {
public:
    explicit BuiltinNamedTexts(const BuiltinNamedTextList& list);
    ~BuiltinNamedTexts();
    BuiltinNamedTexts(const BuiltinNamedTexts&) = delete;
    BuiltinNamedTexts& operator=(const BuiltinNamedTexts&) = delete;

    // The text of `name`, or null. Null pairs of the list are skipped.
    const char16_t* find(std::string_view name);

private:
    CCriticalSection lock_{"built-in named-text list"};
    const BuiltinNamedTextList& list_;
    std::unordered_map<std::string_view, const char16_t*> map_;
    std::atomic<std::int32_t> state_{0};  // 0 not built, 1 built, -1 failed
};

// The key names of the input devices: the "keyboard" section's text of
// `name` when it has one, else the built-in text, else null. Queued log
// lines are written first when the log file is named; the section is loaded
// on the first call. Any thread.
const char16_t* GetKeyboardText(std::string_view name);
