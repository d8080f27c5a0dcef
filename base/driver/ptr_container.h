#pragma once

// Lists of pointers to the presentation nodes of a mode. One class template
// serves every kind: the advancer, draw and inputter containers of a core,
// the render container of a 3D scene and the node and observer lists of a
// driver web. A container holds weak references (whoever made a node owns
// it) or, for a driver's node list, shared pointers.
//
// Nodes may be added, and may die, while the container is walked. Three
// rules keep that safe:
//   - entries are appended at the back only;
//   - entries are removed only when no walk runs (by an append, which drops
//     dead entries at the two ends) or by the outermost walk itself;
//   - a keyed container is re-sorted only before a walk, and only when the
//     change counter of its kind moved since its last sort.
// A walk reads the next entry after each call, so nodes appended during a
// walk are reached in the same walk.
//
// A keyed kind names its concrete container class as the key. The key
// provides `static std::uint32_t& change_counter()` (the kind's global
// change counter, moved by every append) and `static bool less(const Node&,
// const Node&)` (the walking order of two live nodes, a strict weak order).
// `tavrin::none_key` marks the kinds that are never sorted.
//
// Everything runs on the user-interface thread; the walk depth guards
// against re-entrant changes from the same thread only.

#include <cstdint>
#include <list>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/noncopyable.h"

namespace tavrin {

// The key of the container kinds that are never sorted.
struct none_key {};

}  // namespace tavrin

namespace tavrin::ptr_container {

namespace detail {

template <class Ptr>
struct entry_traits;

template <class T>
struct entry_traits<std::weak_ptr<T>> {
    static std::shared_ptr<T> lock(const std::weak_ptr<T>& p) { return p.lock(); }
    static bool dead(const std::weak_ptr<T>& p) { return p.expired(); }
};

template <class T>
struct entry_traits<std::shared_ptr<T>> {
    // A copy, so that a node emptied from its entry during its own call
    // lives until the call returns.
    static std::shared_ptr<T> lock(const std::shared_ptr<T>& p) { return p; }
    static bool dead(const std::shared_ptr<T>& p) { return !p; }
};

}  // namespace detail

template <class Node, class Key, class Ptr = std::weak_ptr<Node>>
class container_t : private noncopyable {
    using traits = detail::entry_traits<Ptr>;

public:
    using node_type = Node;
    using pointer_type = Ptr;
    using list_type = std::list<Ptr>;
    static constexpr bool keyed = !std::is_same_v<Key, none_key>;

    container_t() {
        if constexpr (keyed)
            stamp_ = Key::change_counter();
    }
    virtual ~container_t() = default;

    // Outside a walk, drops dead entries from the back, then from the front;
    // then appends `node` (nothing for null) and, for a keyed kind, moves the
    // kind's change counter. Returns `node`.
    template <class T>
    std::shared_ptr<T> push_back(std::shared_ptr<T> node) {
        if (depth_ == 0)
            prune_ends();
        if (node) {
            entries_.push_back(Ptr(std::shared_ptr<Node>(node)));
            if constexpr (keyed)
                ++Key::change_counter();
        }
        return node;
    }

    // Calls `call(node)` with a shared pointer to every live node in list
    // order. The outermost walk unlinks the dead entries it meets; a nested
    // walk erases nothing.
    template <class F>
    void broadcast(F&& call) {
        walk_t walk(*this);
        const bool outermost = depth_ == 1;
        auto it = entries_.begin();
        while (it != entries_.end()) {
            if (std::shared_ptr<Node> node = traits::lock(*it)) {
                call(static_cast<const std::shared_ptr<Node>&>(node));
                node.reset();
                ++it;  // read after the call: appended entries are reached
            } else if (outermost) {
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Re-sorts when the kind's change counter differs from the stamp and no
    // walk runs; true when it sorted. Never sorts an unkeyed kind.
    bool sort_if_changed() {
        if constexpr (keyed) {
            const std::uint32_t now = Key::change_counter();
            if (stamp_ == now || depth_ != 0)
                return false;
            stamp_ = now;
            sort();
            return true;
        } else {
            return false;
        }
    }

    // Stable merge sort by the kind's order, dead entries last. Counts as a
    // walk while it runs, so nothing it calls erases entries.
    void sort() {
        if constexpr (keyed) {
            walk_t walk(*this);
            entries_.sort([](const Ptr& a, const Ptr& b) {
                const std::shared_ptr<Node> na = traits::lock(a);
                const std::shared_ptr<Node> nb = traits::lock(b);
                if (na && nb)
                    return Key::less(*na, *nb);
                return na != nullptr && nb == nullptr;
            });
        }
    }

    // Outside a walk, erases every entry; during a walk the entries stay but
    // each is emptied, so the walk finds nothing more to call.
    void clear() {
        if (depth_ == 0) {
            entries_.clear();
            return;
        }
        for (Ptr& p : entries_)
            p = Ptr();
    }

    // Takes `node` out: outside a walk its entries are erased; during a walk
    // they are emptied, and the outermost walk drops them.
    void remove(const Node* node) {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (traits::lock(*it).get() != node) {
                ++it;
            } else if (depth_ == 0) {
                it = entries_.erase(it);
            } else {
                *it = Ptr();
                ++it;
            }
        }
    }

    // Entries, dead ones not yet dropped included.
    std::uint32_t size() const { return static_cast<std::uint32_t>(entries_.size()); }
    std::int32_t walk_depth() const { return depth_; }
    std::uint32_t stamp() const { return stamp_; }

    // For kinds with walks of their own (the driver's node list): the list,
    // and the walk counter as a scope object.
    list_type& entries() { return entries_; }
    class walk_t : private noncopyable {
    public:
        explicit walk_t(container_t& c) : depth_(c.depth_) { ++depth_; }
        ~walk_t() { --depth_; }

    private:
        std::int32_t& depth_;
    };

protected:
    // Dead entries from the back up to the last live one, then from the
    // front up to the first live one.
    void prune_ends() {
        while (!entries_.empty() && traits::dead(entries_.back()))
            entries_.pop_back();
        while (!entries_.empty() && traits::dead(entries_.front()))
            entries_.pop_front();
    }

private:
    list_type entries_;
    std::int32_t depth_ = 0;
    std::uint32_t stamp_ = 0;
};

}  // namespace tavrin::ptr_container
