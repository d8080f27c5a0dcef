#pragma once

// Battle texts: every name and message that the battle, the camp menus and
// the display show for game objects, found by a group number and a key
// number. Group 1 holds the names (and, as second strings, the
// descriptions) of units, skills and items by their ids; group 2 the battle
// messages with their markup and placeholders (gamedata/tables/bttext_message.h).
//
// The store is filled from seven value-format documents, in this order:
// "btText", "btTextCategorized", "btTextRace", "btTextItem", "btTextSkill",
// "btTextSource" and "btTextSystem". Each is an object of groups (member
// name: the group number in decimal), each group an object of entries
// (member name: the key in decimal) whose value is a text (the single text)
// or an array of texts (its first element the single text; with more than
// one element, all of them the key's string list). For a group and key met
// in several files, a later single text replaces the earlier one and a later
// list is appended to the earlier list.
//
// Problems are logged as warnings and everything readable is used:
//   battle/btText(LINE): warning: FILE[ group G[ key K]] MESSAGE
//
// Loading runs under GetBattleTextLock (base/lock.h); callers that keep a
// text across other work hold the same lock around their lookups.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/math/fnv1a.h"
#include "base/string.h"

namespace tavrin::bttext {

// One text: the UTF-8 text, shared, and its wide form, made on first use and
// kept. A copy shares the text and makes its own wide form.
class text_t {
public:
    text_t() = default;
    explicit text_t(basic_string_t<char8_t> text) noexcept : text_(std::move(text)) {}
    text_t(const text_t& other) : text_(other.text_) {}
    text_t& operator=(const text_t& other) {
        if (this != &other) {
            text_ = other.text_;
            wide_.reset();
        }
        return *this;
    }
    text_t(text_t&&) noexcept = default;
    text_t& operator=(text_t&&) noexcept = default;

    const basic_string_t<char8_t>& text() const noexcept { return text_; }
    // The UTF-8 text, NUL-terminated; "" for the empty text.
    const char8_t* c_str() const noexcept { return text_.c_str(); }
    // The wide form, converted from the UTF-8 text once (under the battle-text
    // lock) and kept with the text.
    const basic_string_t<char16_t>& wide() const;

private:
    basic_string_t<char8_t> text_;
    mutable std::unique_ptr<const basic_string_t<char16_t>> wide_;
};

// The texts of one group: the single texts and the string lists by key.
struct group_t {
    std::map<std::int32_t, text_t> singles;
    std::map<std::int32_t, std::vector<text_t>> lists;
};

// The hash of a group number: FNV-1a over its four bytes, lowest first.
using group_hash_t = int32_fnv1a_t;

// Identical texts across the files of one load share one string.
class string_pool_t {
public:
    basic_string_t<char8_t> intern(const basic_string_t<char8_t>& text);

private:
    std::unordered_map<std::u8string_view, basic_string_t<char8_t>> texts_;
};

// The text files in load order.
inline constexpr std::array<const char16_t*, 7> text_files = {
    u"btText",      u"btTextCategorized", u"btTextRace",  u"btTextItem",
    u"btTextSkill", u"btTextSource",      u"btTextSystem"};

// A text store. It starts marked for loading; the first lookup loads all
// files.
class store_t {
public:
    store_t() = default;
    store_t(const store_t&) = delete;
    store_t& operator=(const store_t&) = delete;

    // Loads the seven files into the store when it is marked for loading,
    // and clears the mark first, under the battle-text lock.
    void load_all();
    // Loads one file (without folder and extension) into the store.
    void load_table(std::u16string_view file, string_pool_t& pool);

    // The group, or null. These load the store first when it is marked.
    const group_t* find_group(std::int32_t group);
    // The single text of (group, key), or null.
    const text_t* find(std::int32_t group, std::int32_t key);
    // Index 0: the single text; index 1 or more: the index-th string of the
    // key's list (whose string 0 is the first element); null when absent,
    // for a negative index and for one past the list.
    const text_t* find_indexed(std::int32_t group, std::int32_t key, std::int32_t index);

    // Empties the store and marks it for loading (the reset of all game
    // data); texts and wide forms handed out before are gone.
    void reset();
    bool is_marked_for_loading() const noexcept { return load_flag_.load(); }

private:
    void load_if_marked() {
        if (load_flag_.load()) {
            load_all();
        }
    }

    std::unordered_map<std::int32_t, group_t, group_hash_t> groups_;
    std::atomic<bool> load_flag_{true};
};

// The process-wide store and its operations.
store_t& store();
void load_all();
const group_t* find_group(std::int32_t group);
const text_t* find(std::int32_t group, std::int32_t key);
const text_t* find_indexed(std::int32_t group, std::int32_t key, std::int32_t index);
// The reset of all game data: empties the store and marks it for loading.
void reset();

// How many texts group 2 holds for `key` (the store is loaded first): the
// length of its string list, else 1 for a single text, else 0.
std::int32_t count_variants(std::int32_t key);

// The wide form of a text; a null text gives the shared empty text.
const basic_string_t<char16_t>& wide_text(const text_t* text);

// The group-2 text of (key, index) as wide text without markup: each
// "<w...>" tag is replaced by the text it encloses ("<w([^>]+)>"), then
// every short tag matching "<[dswi][^>]?>" is removed. Empty when absent.
std::u16string plain_text(std::int32_t key, std::int32_t index);
// The same rules applied to a given text.
std::u16string remove_markup(std::u16string_view text);

}  // namespace tavrin::bttext
