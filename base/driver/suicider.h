#pragma once

// Self-removing nodes. An owner (a core) keeps a list of shared pointers to
// the nodes it owns, while its containers hold the same nodes weakly; a
// node that has finished removes its own entry from the owner's list and
// dies as soon as whoever is using it lets go. Ownership does not decide a
// node's life; the last shared pointer does.

#include <memory>
#include <vector>

#include "base/noncopyable.h"

namespace tavrin::suicider {

class node_t;
using owner_list_t = std::vector<std::shared_ptr<node_t>>;

// Optional: a node that also derives from this is told when it leaves its
// owner's list, with false when it removed itself and true when the owner
// removed it.
class has_on_suicide {
public:
    virtual ~has_on_suicide() = default;
    virtual void on_suicide(bool by_owner) = 0;
};

class node_t : private tavrin::noncopyable {
public:
    node_t() = default;
    virtual ~node_t() = default;

    // Leaves the owner's list, tells `on_suicide(false)` and releases the
    // list's pointer; false (and nothing else) when the node has no owner.
    // The node may be destroyed inside this call: a caller that still needs
    // it keeps its own shared pointer.
    bool suicide();
    // Takes the node's entry out of the owner's list (searched from the
    // back), clears the owner and returns the entry's pointer; empty when
    // the node has no owner.
    std::shared_ptr<node_t> detach();

    owner_list_t* owner() const { return owner_; }

private:
    friend void attach(owner_list_t& list, const std::shared_ptr<node_t>& node);
    friend void release_all(owner_list_t& list);

    owner_list_t* owner_ = nullptr;  // the list holds this node exactly once
};

// Puts `node` into `list` (leaving its former list first); a node already
// in `list` is not appended again. Nothing for null.
void attach(owner_list_t& list, const std::shared_ptr<node_t>& node);

// The owner's release of all its nodes, last first: each entry is taken
// out, the node's owner cleared, `on_suicide(true)` told and the pointer
// released.
void release_all(owner_list_t& list);

}  // namespace tavrin::suicider
