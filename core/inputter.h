#pragma once

// Input nodes: the presentation objects of a mode that take input. A core's
// inputter container hands the step's input state to its focus node first
// and then to every other live node, lowest priority first (equal ones in
// the order added). A node that consumes the input clears the state's
// `input_enabled`, and the nodes served after it see no input.

#include <cstdint>
#include <memory>

#include "base/driver/advancer.h"
#include "base/driver/ptr_container.h"
#include "base/noncopyable.h"

namespace tavrin::input_info {
class input_inf_t;
}

namespace tavrin::inputter {

class container_t;
class node_t;

// The step state as inputter nodes (and the menu callbacks) see it: the
// advancer fields, then these.
struct state_t : advancer::state_t {
    container_t* container = nullptr;         // the core's inputter container
    input_info::input_inf_t* info = nullptr;  // the core's input state
    // Nodes may act on input in this sub-step; a node that consumes the input
    // clears it.
    bool input_enabled = false;
    // While the container dispatches: the node being served; empty otherwise.
    std::weak_ptr<node_t> served;
};

class node_t : private tavrin::noncopyable {
public:
    explicit node_t(std::int32_t priority = 0) : priority_(priority) {}
    virtual ~node_t() = default;

    // Once per sub-step while the node lives and is registered.
    virtual void input(state_t& state) = 0;

    std::int32_t priority() const { return priority_; }
    // A changed priority moves the inputter change counter, so every
    // inputter container sorts again before its next dispatch.
    void set_priority(std::int32_t priority);

private:
    std::int32_t priority_;
};

class container_t : public ptr_container::container_t<node_t, container_t> {
public:
    // Re-sorts when the inputter change counter moved; then serves the focus
    // node (when it lives) and every other live node in order. `state.served`
    // names each node during its call and is emptied afterwards, also when
    // the node throws.
    void dispatch(state_t& state);

    // The node served before all others; empty for none.
    void set_focus(std::weak_ptr<node_t> node) { focus_ = std::move(node); }
    const std::weak_ptr<node_t>& focus() const { return focus_; }

    static std::uint32_t& change_counter();
    static bool less(const node_t& a, const node_t& b) { return a.priority() < b.priority(); }

private:
    std::weak_ptr<node_t> focus_;
};

}  // namespace tavrin::inputter
