#pragma once

// The value tree read from a value-format document.
//
// A node is empty (nothing read), an array (it owns a vector of child nodes),
// an object (it owns a hash map from key text to child node) or a scalar (a
// pointer to the value's type byte inside the document, with the document's
// end against which every read of the value is bounded). All nodes of one tree
// share the document's string table.
//
// Scalars do not own bytes: the document must stay alive and unchanged as
// long as the tree is used. Copying a node copies arrays and objects deeply
// and shares scalar pointers and the table.
//
// Copying, freeing and dumping walk the tree with lists of their own, never
// by recursion: a tree of any depth costs no call stack.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/string.h"

namespace tavrin::LOG {
class logstream;
}

namespace tavrin::tdl {

// The document's string table: one UTF-8 entry per table entry, in order.
using string_table_t = std::vector<basic_string_t<char8_t>>;
using string_table_ptr = std::shared_ptr<const string_table_t>;

class node_t;
class object_t;
using array_t = std::vector<node_t>;

// A half-open byte range [first, second); both null when there is none.
using byte_range_t = std::pair<const std::uint8_t*, const std::uint8_t*>;

class node_t {
public:
    enum class kind_t { empty, array, object, scalar };

    node_t() noexcept {}
    // A scalar for the value whose type byte is at `value`, bounded by `end`
    // (value < end).
    node_t(const std::uint8_t* value, const std::uint8_t* end, string_table_ptr table) noexcept
        : scalar_(value),
          kind_or_end_(reinterpret_cast<std::uintptr_t>(end)),
          table_(std::move(table)) {}
    static node_t make_array(string_table_ptr table);
    static node_t make_object(string_table_ptr table);

    node_t(const node_t& other);
    node_t(node_t&& other) noexcept;
    node_t& operator=(const node_t& other);
    node_t& operator=(node_t&& other) noexcept;
    ~node_t() { release(); }

    kind_t kind() const noexcept {
        return kind_or_end_ > object_word ? kind_t::scalar : static_cast<kind_t>(kind_or_end_);
    }
    bool is_empty() const noexcept { return kind_or_end_ == empty_word; }
    bool is_array() const noexcept { return kind_or_end_ == array_word; }
    bool is_object() const noexcept { return kind_or_end_ == object_word; }
    bool is_scalar() const noexcept { return kind_or_end_ > object_word; }

    // The children; null unless the node is an array or an object.
    const array_t* array() const noexcept { return is_array() ? array_ : nullptr; }
    array_t* array() noexcept { return is_array() ? array_ : nullptr; }
    const object_t* object() const noexcept { return is_object() ? object_ : nullptr; }
    object_t* object() noexcept { return is_object() ? object_ : nullptr; }

    // A scalar's type byte and the document's end; null for other nodes.
    const std::uint8_t* value() const noexcept { return is_scalar() ? scalar_ : nullptr; }
    const std::uint8_t* end() const noexcept {
        return is_scalar() ? reinterpret_cast<const std::uint8_t*>(kind_or_end_) : nullptr;
    }
    const string_table_ptr& table() const noexcept { return table_; }

    // The payload of a binary scalar; an empty range for anything else or when
    // the payload is cut off by the document's end.
    byte_range_t get_binary() const;
    // True for a scalar of type string or string-table reference.
    bool is_text() const;
    // The value's text (to_text) converted from UTF-8 to the ANSI code page or
    // to UTF-16; `ok` (when given) receives to_text's flag. Empty for a node
    // that is not a scalar.
    basic_string_t<char> to_ansi(bool* ok = nullptr) const;
    basic_string_t<char16_t> to_wide(bool* ok = nullptr) const;

    // Writes the node and its children as one line of text (no line end):
    // "(empty)"; arrays as [a,b]; objects as {"key":value,...} in the map's
    // order; scalars as null, false, true, decimal integers, doubles as a
    // default stream writes them, strings and table entries in double quotes
    // (not escaped), "(binary:N)", "(array?)" or "(object?)" for a container
    // type met as a scalar, "(unknown)" for type 0 and "(error)" for 12-15.
    void dump(std::basic_ostream<char16_t>& out) const;
    void dump(LOG::logstream& out) const;

private:
    static constexpr std::uintptr_t empty_word = 0;
    static constexpr std::uintptr_t array_word = 1;
    static constexpr std::uintptr_t object_word = 2;

    bool is_container() const noexcept { return is_array() || is_object(); }
    // A copy of a scalar or empty node, or a new empty container of the same
    // kind sharing the table: one level of a deep copy.
    static node_t shell_of(const node_t& other);
    // Fills the empty container `shell` (made by shell_of(source)) with
    // shells of `source`'s children; the pairs of container children still
    // to fill are appended to `work`.
    static void copy_level(const node_t& source, node_t& shell,
                           std::vector<std::pair<const node_t*, node_t*>>& work);
    // Whether any child of this container is a container itself.
    bool has_container_child() const noexcept;
    // Deletes this node's container, whose children must hold no containers.
    void delete_container() noexcept;
    void release() noexcept;
    void dump_into(std::u16string& out) const;

    union {
        array_t* array_;
        object_t* object_;
        const std::uint8_t* scalar_ = nullptr;
    };
    // 0 empty, 1 array, 2 object, otherwise the document's end (a scalar).
    std::uintptr_t kind_or_end_ = empty_word;
    string_table_ptr table_;
};

// The members of an object node: a hash map from key text (narrow, in the
// ANSI code page) to node, hashed with the string's own cached hash. Members
// are kept in one block in the order of insertion, which is the map's
// iteration order; small maps are searched directly, larger ones through an
// open-addressing index. Keys cannot be changed in place.
class object_t {
public:
    using key_type = basic_string_t<char>;
    using value_type = std::pair<const key_type, node_t>;
    using iterator = value_type*;
    using const_iterator = const value_type*;

    object_t() = default;
    object_t(const object_t& other) = default;
    object_t(object_t&& other) noexcept = default;
    object_t& operator=(const object_t& other) {
        object_t copy(other);
        return *this = std::move(copy);
    }
    object_t& operator=(object_t&& other) noexcept = default;

    std::size_t size() const noexcept { return members_.size(); }
    bool empty() const noexcept { return members_.empty(); }
    iterator begin() noexcept { return members_.data(); }
    iterator end() noexcept { return members_.data() + members_.size(); }
    const_iterator begin() const noexcept { return members_.data(); }
    const_iterator end() const noexcept { return members_.data() + members_.size(); }

    // The member under `key`, or end().
    iterator find(const key_type& key) noexcept;
    const_iterator find(const key_type& key) const noexcept {
        return const_cast<object_t*>(this)->find(key);
    }
    bool contains(const key_type& key) const noexcept { return find(key) != end(); }

    // Inserts a member built from `args` unless the key is present; returns
    // the member under the key and whether it was inserted. Inserting may
    // move every member (pointers into the map do not survive it).
    template <class... Args>
    std::pair<iterator, bool> try_emplace(key_type&& key, Args&&... args) {
        const std::uint32_t hash = key.hash();
        if (iterator found = find_hashed(key, hash); found != end()) {
            return {found, false};
        }
        if (members_.size() == members_.capacity()) {
            members_.reserve(members_.empty() ? first_capacity : members_.size() * 2);
        }
        members_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::move(key)),
                              std::forward_as_tuple(std::forward<Args>(args)...));
        index_member(members_.size() - 1, hash);
        return {&members_.back(), true};
    }

    void clear() noexcept {
        members_.clear();
        slots_.clear();
    }

private:
    friend class node_t;  // copies members level by level

    // Maps up to this size are searched member by member.
    static constexpr std::size_t linear_limit = 8;
    static constexpr std::size_t first_capacity = 8;

    iterator find_hashed(const key_type& key, std::uint32_t hash) noexcept;
    // Adds member `i` to the index, building or growing the index as needed.
    void index_member(std::size_t i, std::uint32_t hash);
    void rebuild_index(std::size_t slot_count);

    std::vector<value_type> members_;
    // Open addressing with linear probing; a slot holds a member's position
    // plus one (0 = free). Empty while the map is small.
    std::vector<std::uint32_t> slots_;
};

// A node seen as a reference to one value, for the typed getters: only a
// scalar node refers to a value; any other node refers to none, and every
// conversion of it fails.
struct value_ref_t {
    value_ref_t(const node_t& node) noexcept
        : value(node.value()), end(node.end()), table(node.table().get()) {}
    value_ref_t(const std::uint8_t* value, const std::uint8_t* end,
                const string_table_t* table) noexcept
        : value(value), end(end), table(table) {}

    // Typed reads with a default (tlib/tdl_lookup.cpp): the value converted
    // as to_int32, to_uint32 (not raw), to_double and to_bool do, or `def`
    // when the reference is not to a scalar or the conversion is not ok. Text
    // never converts successfully, so a string "12" gives `def`.
    std::int32_t get_int(const std::int32_t& def) const;
    std::uint32_t get_uint(const std::uint32_t& def) const;
    double get_double(const double& def) const;
    bool get_bool(const bool& def) const;
    // to_uint64 into `out` and true; false with `out` untouched when the
    // conversion is not ok.
    bool get_uint64(std::uint64_t& out) const;
    // The value's text in the ANSI code page; the empty string when the
    // reference is not to a scalar or the text is not ok (an array, object,
    // binary or unknown type met as a scalar, an unresolved table entry).
    basic_string_t<char> get_string() const;

    const std::uint8_t* value;
    const std::uint8_t* end;
    const string_table_t* table;
};

}  // namespace tavrin::tdl
