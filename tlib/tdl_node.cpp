/*
 * Builds, copies and frees the nodes of a value tree and keeps the key index of its objects. One
 * word holds either a small kind number or the document's end, and it decides which pointer of the
 * union is in use, so the two are set and reset together. Copying and freeing keep a work list of
 * containers in place of recursion. Objects hold their members in insertion order; beyond a small
 * size a separate slot table maps hashes to positions in that block.
 */
#include "tlib/tdl_node.h"

#include <new>
#include <tuple>
#include <vector>

#include "tlib/tdl_convert.h"
#include "tlib/tdl_format.h"
#include "tlib/tdl_text.h"

namespace tavrin::tdl {

// The kind word is set only after the allocation has succeeded; if new throws, n is still empty
// and its destructor has nothing to free.
node_t node_t::make_array(string_table_ptr table) {
    node_t n;
    n.array_ = new array_t();
    n.kind_or_end_ = array_word;
    n.table_ = std::move(table);
    return n;
}

node_t node_t::make_object(string_table_ptr table) {
    node_t n;
    n.object_ = new object_t();
    n.kind_or_end_ = object_word;
    n.table_ = std::move(table);
    return n;
}

node_t node_t::shell_of(const node_t& other) {
    if (other.is_array()) {
        return make_array(other.table_);
    }
    if (other.is_object()) {
        return make_object(other.table_);
    }
    // Empty nodes take this path too: a null pointer and kind 0 are copied as they are.
    node_t n;
    n.scalar_ = other.scalar_;
    n.kind_or_end_ = other.kind_or_end_;
    n.table_ = other.table_;
    return n;
}

void node_t::copy_level(const node_t& source, node_t& shell,
                        std::vector<std::pair<const node_t*, node_t*>>& work) {
    // The shell's children are all in place before their addresses are
    // taken, and the shell does not change afterwards, so the addresses hold.
    if (source.is_array()) {
        const array_t& from = *source.array_;
        array_t& to = *shell.array_;
        // With the full size reserved, appending does not reallocate. The addresses taken below
        // point into this block and must last until the work list is empty.
        to.reserve(from.size());
        for (const node_t& child : from) {
            to.push_back(shell_of(child));
        }
        for (std::size_t i = 0; i < from.size(); ++i) {
            // A second pass, once all children are in place. Scalars are already complete copies,
            // so only containers need more work.
            if (from[i].is_container()) {
                work.emplace_back(&from[i], &to[i]);
            }
        }
        return;
    }
    const object_t& from = *source.object_;
    object_t& to = *shell.object_;
    to.members_.reserve(from.members_.size());
    for (const object_t::value_type& member : from.members_) {
        to.members_.emplace_back(std::piecewise_construct, std::forward_as_tuple(member.first),
                                 std::forward_as_tuple(shell_of(member.second)));
    }
    // Slots hold positions, not pointers, so the index stays right for the copied block and
    // nothing has to be hashed again.
    to.slots_ = from.slots_;  // the same keys at the same positions
    for (std::size_t i = 0; i < from.members_.size(); ++i) {
        if (from.members_[i].second.is_container()) {
            work.emplace_back(&from.members_[i].second, &to.members_[i].second);
        }
    }
}

// For [[1],2] the first round gives the shell [[],2] and queues the inner pair; the second fills
// in the 1 and queues nothing. The tree is built in a local node, so if an allocation throws, that
// node's destructor frees the part already made.
node_t::node_t(const node_t& other) {
    node_t made = shell_of(other);
    if (other.is_container()) {
        // Level by level from a list of containers still to fill.
        std::vector<std::pair<const node_t*, node_t*>> work{{&other, &made}};
        while (!work.empty()) {
            // The pair is copied out and popped first, because copy_level appends to the same list
            // and may reallocate it.
            const auto [source, shell] = work.back();
            work.pop_back();
            copy_level(*source, *shell, work);
        }
    }
    // Takes over the pointer, whichever union member it is. The local node must then be made
    // empty, or its destructor would free the tree just handed over.
    scalar_ = made.scalar_;
    kind_or_end_ = made.kind_or_end_;
    table_ = std::move(made.table_);
    made.scalar_ = nullptr;
    made.kind_or_end_ = empty_word;
}

// Being noexcept matters: a vector of nodes that grows would otherwise copy whole subtrees instead
// of moving them.
node_t::node_t(node_t&& other) noexcept
    : scalar_(other.scalar_), kind_or_end_(other.kind_or_end_), table_(std::move(other.table_)) {
    other.scalar_ = nullptr;
    other.kind_or_end_ = empty_word;
}

node_t& node_t::operator=(const node_t& other) {
    if (this != &other) {
        // The copy is finished before the old tree is released, so the source may be a node inside
        // this tree, and a failed allocation leaves this node as it was.
        node_t copy(other);
        *this = std::move(copy);
    }
    return *this;
}

node_t& node_t::operator=(node_t&& other) noexcept {
    if (this != &other) {
        release();
        scalar_ = other.scalar_;
        kind_or_end_ = other.kind_or_end_;
        table_ = std::move(other.table_);
        other.scalar_ = nullptr;
        other.kind_or_end_ = empty_word;
    }
    return *this;
}

bool node_t::has_container_child() const noexcept {
    if (is_array()) {
        for (const node_t& child : *array_) {
            if (child.is_container()) {
                return true;
            }
        }
    } else if (is_object()) {
        for (const auto& member : *object_) {
            if (member.second.is_container()) {
                return true;
            }
        }
    }
    return false;
}

// Deleting runs the destructor of each child, which calls release again; with no containers among
// the children this goes one level deep. Scalars and empty nodes are merely reset, as the
// document's bytes are not owned.
void node_t::delete_container() noexcept {
    if (kind_or_end_ == array_word) {
        delete array_;
    } else if (kind_or_end_ == object_word) {
        delete object_;
    }
    scalar_ = nullptr;
    kind_or_end_ = empty_word;
}

void node_t::release() noexcept {
    // The common flat case ends here without allocating a list.
    if (!is_container() || !has_container_child()) {
        delete_container();
        return;
    }
    // Each container's container children are moved onto a list before it is
    // deleted, so deleting meets only scalars and empty nodes.
    std::vector<node_t> pending;
    try {
        // Moving leaves this node empty, so the tree now belongs to the list.
        pending.push_back(std::move(*this));
        while (!pending.empty()) {
            // Taken out of the list before its children are pushed, since pushing may reallocate
            // the list. Children moved out stay behind as empty nodes, which the delete below
            // passes over cheaply.
            node_t n = std::move(pending.back());
            pending.pop_back();
            if (n.is_array()) {
                for (node_t& child : *n.array_) {
                    if (child.is_container()) {
                        pending.push_back(std::move(child));
                    }
                }
            } else {
                for (auto& member : *n.object_) {
                    if (member.second.is_container()) {
                        pending.push_back(std::move(member.second));
                    }
                }
            }
            n.delete_container();
        }
    } catch (const std::bad_alloc&) {
        // No memory for the list: what is left is freed by recursion.
        delete_container();
    }
}

byte_range_t node_t::get_binary() const {
    const converted_t<byte_range_t> r = to_binary(value(), end(), table_.get());
    return r.ok ? r.value : byte_range_t{};
}

bool node_t::is_text() const {
    // Must come before the type byte is read: in other nodes the union holds a container pointer
    // or null. type_of drops the class and close bits, so 0x97, a string of class 1 with the close
    // bit, still counts as text.
    if (!is_scalar()) {
        return false;
    }
    const type_t t = type_of(*scalar_);
    return t == type_t::string || t == type_t::table_ref;
}

// Text that did not fail but is not ok is still converted and returned, with the flag false;
// value_ref_t::get_string returns an empty string in that case.
basic_string_t<char> node_t::to_ansi(bool* ok) const {
    char8_t scratch[detail::text_scratch_size];
    const detail::text_view_t t = detail::text_of(value(), end(), table_.get(), scratch);
    if (ok != nullptr) {
        *ok = !t.failed && t.ok;
    }
    return t.failed ? basic_string_t<char>() : detail::utf8_to_ansi(t.text);
}

basic_string_t<char16_t> node_t::to_wide(bool* ok) const {
    char8_t scratch[detail::text_scratch_size];
    const detail::text_view_t t = detail::text_of(value(), end(), table_.get(), scratch);
    if (ok != nullptr) {
        *ok = !t.failed && t.ok;
    }
    return t.failed ? basic_string_t<char16_t>() : detail::utf8_to_wide(t.text);
}

namespace {

// Spreads the string hash (FNV over sampled characters) over the index bits.
std::size_t slot_of(std::uint32_t hash, std::size_t mask) {
    std::uint32_t h = hash;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    return h & mask;
}

}  // namespace

object_t::iterator object_t::find(const key_type& key) noexcept {
    return find_hashed(key, key.hash());
}

object_t::iterator object_t::find_hashed(const key_type& key, std::uint32_t hash) noexcept {
    // No slots means the map is still small. Comparing the hashes first spares most text
    // comparisons.
    if (slots_.empty()) {
        for (value_type& member : members_) {
            if (member.first.hash() == hash && member.first == key) {
                return &member;
            }
        }
        return end();
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = slot_of(hash, mask);; i = (i + 1) & mask) {
        const std::uint32_t slot = slots_[i];
        // Members are never removed one by one, so a free slot ends the probe run and proves the
        // key absent. At least half the slots are free, so the loop ends.
        if (slot == 0) {
            return end();
        }
        value_type& member = members_[slot - 1];
        if (member.first.hash() == hash && member.first == key) {
            return &member;
        }
    }
}

// Expects the member to be appended already, under a key not yet in the map. Up to 8 members
// nothing is indexed; the ninth builds 32 slots covering all nine.
void object_t::index_member(std::size_t i, std::uint32_t hash) {
    if (slots_.empty()) {
        if (members_.size() > linear_limit) {
            rebuild_index(4 * linear_limit);
        }
        return;
    }
    // At most half the slots in use, so probes stay short and end.
    if (members_.size() * 2 > slots_.size()) {
        rebuild_index(slots_.size() * 2);
        return;
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = slot_of(hash, mask);
    while (slots_[s] != 0) {
        s = (s + 1) & mask;
    }
    // Stored plus one, because 0 marks a free slot: member 0 is stored as 1.
    slots_[s] = static_cast<std::uint32_t>(i + 1);
}

void object_t::rebuild_index(std::size_t slot_count) {
    // Clears the old entries as well, since every position depends on the new mask. Keys are
    // unique already, so the loop only looks for free slots and compares no text.
    slots_.assign(slot_count, 0);
    const std::size_t mask = slot_count - 1;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        std::size_t s = slot_of(members_[i].first.hash(), mask);
        while (slots_[s] != 0) {
            s = (s + 1) & mask;
        }
        slots_[s] = static_cast<std::uint32_t>(i + 1);
    }
}

}  // namespace tavrin::tdl
