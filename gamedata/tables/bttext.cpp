/*
 * Loads the battle texts from their documents into a store of groups and answers lookups by group,
 * key and index. A lookup first checks the load mark; when it is set, the files are read in order
 * and merged, with equal strings shared through a pool that lives for that one load. Lookups
 * return pointers into the store, which end with a reset. The free functions at the end forward to
 * the store in the process data, and the wide form of a text is made when first asked for.
 */
#include "gamedata/tables/bttext.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "base/lock.h"
#include "base/logstream.h"
#include "base/string_cast.h"
#include "gamedata/tables/process_data.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_document.h"
#include "tlib/tdl_lookup.h"

namespace tavrin::bttext {
namespace {

// Where the loader reports from, in the "file(line): warning: " form of the
// validating readers; the line numbers are fixed parts of the messages.
constexpr char16_t module_name[] = u"battle/btText";
constexpr int line_load_error = 61;
constexpr int line_root_type = 67;
constexpr int line_group_type = 78;
constexpr int line_value_type = 104;

// Starts a warning naming the file, then the group and key when known.
LOG::logstream& begin_warning(int line, std::u16string_view file,
                              std::optional<std::int32_t> group = std::nullopt,
                              std::optional<std::int32_t> key = std::nullopt) {
    // The stream is returned with the line still open; the caller adds its message and LOG::endl.
    LOG::logstream& out = LOG::get_logstream();
    out << module_name << u'(' << line << u"): warning: " << file;
    if (group) {
        out << u" group " << *group;
    }
    if (key) {
        out << u" key " << *key;
    }
    return out;
}

// The text of a text value (a string or a string-table entry); the empty
// text for any other value and for an entry that cannot be read.
basic_string_t<char8_t> text_of(const tdl::node_t& node) {
    if (!node.is_text()) {
        return {};
    }
    tdl::converted_t<basic_string_t<char8_t>> text =
        tdl::to_text(node.value(), node.end(), node.table().get());
    return text.ok ? std::move(text.value) : basic_string_t<char8_t>();
}

// A function-local static, so the returned reference stays valid after the call.
const basic_string_t<char16_t>& empty_wide() {
    static const basic_string_t<char16_t> empty;
    return empty;
}

}  // namespace

// The lock covers both the test and the conversion, so two threads asking at once build the wide
// form once. The reference lasts until this text is assigned to or destroyed.
const basic_string_t<char16_t>& text_t::wide() const {
    CCriticalSectionScope lock(GetBattleTextLock());
    if (!wide_) {
        wide_ = std::make_unique<const basic_string_t<char16_t>>(string_cast<char16_t>(text_));
    }
    return *wide_;
}

// Callers store the returned string instead of their own, so a text met in two files ends up as
// the one pooled first. Empty texts bypass the pool.
basic_string_t<char8_t> string_pool_t::intern(const basic_string_t<char8_t>& text) {
    if (text.empty()) {
        return text;
    }
    const auto found = texts_.find(text.view());
    if (found != texts_.end()) {
        return found->second;
    }
    // The key views the pooled string's own characters, which stay put.
    texts_.emplace(text.view(), text);
    return text;
}

void store_t::load_all() {
    CCriticalSectionScope lock(GetBattleTextLock());
    // Tested again under the lock: a thread that waited here while another one loaded finds the
    // mark cleared and returns without loading twice.
    if (!load_flag_.load()) {
        return;
    }
    // Cleared before reading, so a file that fails is not tried again until reset() sets the mark.
    load_flag_.store(false);
    string_pool_t pool;
    for (const char16_t* file : text_files) {
        load_table(file, pool);
    }
}

void store_t::load_table(std::u16string_view file, string_pool_t& pool) {
    CCriticalSectionScope lock(GetBattleTextLock());
    tdl::loaded_document_t document;
    try {
        document = tdl::load_document({std::u16string(file), false, false});
    } catch (const std::exception&) {
        // An exception is turned into an empty document, so both kinds of failure end in the one
        // warning below. The texts of the other files are kept.
        document = {};
    }
    if (!document.buffer) {
        begin_warning(line_load_error, file) << u" load error." << LOG::endl;
        return;
    }
    const tdl::object_t* groups = document.root.object();
    if (groups == nullptr) {
        begin_warning(line_root_type, file) << u" unknown root type." << LOG::endl;
        return;
    }
    for (const auto& [group_name, group_node] : *groups) {
        const std::int32_t group_number = tdl::text_to_int32(group_name.view());
        const tdl::object_t* entries = group_node.object();
        if (entries == nullptr) {
            begin_warning(line_group_type, file, group_number)
                << u" unknown group type." << LOG::endl;
            continue;
        }
        // Creates the group when it is new and otherwise merges into what earlier files left
        // there.
        group_t& group = groups_[group_number];
        for (const auto& [key_name, value] : *entries) {
            const std::int32_t key = tdl::text_to_int32(key_name.view());
            if (value.is_text()) {
                group.singles[key] = text_t(pool.intern(text_of(value)));
                continue;
            }
            if (const tdl::array_t* elements = value.array()) {
                // An empty array stores nothing, so a text from an earlier file stays.
                if (elements->empty()) {
                    continue;
                }
                group.singles[key] = text_t(pool.intern(text_of(elements->front())));
                // A one-element array leaves only a single text: index 1 finds nothing and the
                // variant count is 1, unless another file gave the key a list.
                if (elements->size() > 1) {
                    std::vector<text_t>& list = group.lists[key];
                    for (const tdl::node_t& element : *elements) {
                        // An element that is not a text is stored as an empty one, which keeps the
                        // later indices in place: "a", 5, "c" gives "a", "", "c". If an earlier
                        // file already left two strings, these become indices 2 to 4.
                        list.emplace_back(pool.intern(text_of(element)));
                    }
                }
                continue;
            }
            LOG::logstream& out = begin_warning(line_value_type, file, group_number, key);
            out << u" unknown value type. ";
            value.dump(out);
            out << LOG::endl;
        }
    }
}

const group_t* store_t::find_group(std::int32_t group) {
    load_if_marked();
    const auto found = groups_.find(group);
    return found != groups_.end() ? &found->second : nullptr;
}

const text_t* store_t::find(std::int32_t group, std::int32_t key) {
    const group_t* texts = find_group(group);
    if (texts == nullptr) {
        return nullptr;
    }
    const auto found = texts->singles.find(key);
    return found != texts->singles.end() ? &found->second : nullptr;
}

// Index 0 is answered from the single texts, so it also works for keys without a list. For a list
// of three, index 2 gives the last string and index 3 gives null.
const text_t* store_t::find_indexed(std::int32_t group, std::int32_t key, std::int32_t index) {
    if (index == 0) {
        return find(group, key);
    }
    const group_t* texts = find_group(group);
    if (texts == nullptr || index < 0) {
        return nullptr;
    }
    const auto found = texts->lists.find(key);
    if (found == texts->lists.end() || static_cast<std::size_t>(index) >= found->second.size()) {
        return nullptr;
    }
    return &found->second[static_cast<std::size_t>(index)];
}

// Emptying and marking share one lock, so a load cannot run between them.
void store_t::reset() {
    CCriticalSectionScope lock(GetBattleTextLock());
    groups_.clear();
    load_flag_.store(true);
}

store_t& store() {
    return data::process_data().battle_texts;
}

void load_all() {
    store().load_all();
}

const group_t* find_group(std::int32_t group) {
    return store().find_group(group);
}

const text_t* find(std::int32_t group, std::int32_t key) {
    return store().find(group, key);
}

const text_t* find_indexed(std::int32_t group, std::int32_t key, std::int32_t index) {
    return store().find_indexed(group, key, index);
}

// A key with a list has a single text as well, so the list is checked first and the two are not
// added: four strings count as 4, not 5.
std::int32_t count_variants(std::int32_t key) {
    const group_t* messages = find_group(2);
    if (messages == nullptr) {
        return 0;
    }
    if (const auto list = messages->lists.find(key); list != messages->lists.end()) {
        return static_cast<std::int32_t>(list->second.size());
    }
    return messages->singles.count(key) != 0 ? 1 : 0;
}

void reset() {
    store().reset();
}

const basic_string_t<char16_t>& wide_text(const text_t* text) {
    return text != nullptr ? text->wide() : empty_wide();
}

}  // namespace tavrin::bttext
