#pragma once

// Input nodes of a game mode: objects that want each sub-step's input
// register with the mode's inputter container, which hands them the step's
// state in order of their priority. The container holds its nodes weakly:
// whoever made a node owns it, and a node that dies simply drops out.
//
// Nodes may be added, and may die, while the container dispatches: entries
// are only appended, removed only by the outermost dispatch, and re-sorted
// only before a dispatch.

#include <cstdint>
#include <list>
#include <memory>

namespace tavrin::input_info {
class input_inf_t;
}

namespace tavrin::inputter {

class container_t;

// The step's input state as the nodes see it.
struct state_t {
    double step_time = 0.0;  // seconds of this sub-step
    // The input is still to be had; a node that consumes the input clears it,
    // and the nodes served after it see no input.
    bool pass_through = true;
    container_t* container = nullptr;
    input_info::input_inf_t* info = nullptr;
    // While a node is served: the container's owner; empty otherwise.
    std::shared_ptr<void> owner;
};

class node_t {
public:
    explicit node_t(std::int32_t priority = 0) : priority_(priority) {}
    virtual ~node_t() = default;

    // Called once per sub-step while registered.
    virtual void input(state_t& state) = 0;

    std::int32_t priority() const { return priority_; }
    // Changing the priority makes every inputter container sort again before
    // its next dispatch.
    void set_priority(std::int32_t priority);

    // The node's own weak reference, written when it is registered.
    const std::weak_ptr<node_t>& weak_self() const { return weak_self_; }

private:
    friend class container_t;
    std::int32_t priority_;
    std::weak_ptr<node_t> weak_self_;
};

class container_t {
public:
    // `owner` (may be empty) is handed to the nodes in the state while they
    // are served.
    explicit container_t(std::shared_ptr<void> owner = {});
    container_t(const container_t&) = delete;
    container_t& operator=(const container_t&) = delete;

    // Appends a weak reference to `node` (after dropping dead entries at both
    // ends when no dispatch runs) and writes the node's weak self. Null is
    // ignored. Throws std::length_error("list too long") at 0x0FFFFFFF
    // entries.
    void add(const std::shared_ptr<node_t>& node);

    // Hands `state` to every live node, lowest priority first (equal ones in
    // the order added), setting the state's owner before each node and
    // clearing it afterwards. Nodes added meanwhile are served in the same
    // dispatch; dead entries are dropped on the way.
    void dispatch(state_t& state);

    // Entries, dead ones not yet dropped included.
    std::size_t size() const { return entries_.size(); }

private:
    void sort();

    std::list<std::weak_ptr<node_t>> entries_;
    std::shared_ptr<void> owner_;
    std::uint32_t stamp_;
    std::int32_t depth_ = 0;
};

// The inputter kind's change counter: moved by every add and priority change.
std::uint32_t change_counter();

}  // namespace tavrin::inputter
