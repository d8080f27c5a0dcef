#pragma once

// Render nodes and their containers. A container holds its nodes weakly, in
// the order of their order value (larger first); a node that is no longer
// owned expires and is dropped. Every addition of a node and every change of
// a node's order value bumps the process-wide order counter, and a container
// sorts itself again only when the counter moved since its last sort.
//
// All of it runs on the user-interface thread.

#include <cstdint>
#include <memory>
#include <vector>

namespace tavrin::graphic {
struct view_t;
}

namespace tavrin::render {

// Bumped whenever a render node is added to a container or changes its
// order value.
extern std::int32_t order_counter;

// What every render node's render receives, made on the stack for one layer
// of one pass.
struct context_t {
    const tavrin::graphic::view_t* view = nullptr;  // the current view of the pass
    std::int32_t layer = 0;                         // 0 to 7
    std::int32_t stamp = 0;                         // the scene's pass counter
    bool fog = false;                               // FOGENABLE as the pass found it
    bool flag = false;
};

class node_t {
public:
    virtual ~node_t() = default;

    // Called once per pass with the pass's view, before any layer.
    virtual void prepare(const tavrin::graphic::view_t&) {}
    // Called once per layer of a pass; draws only what belongs to the layer.
    virtual void render(const context_t& context) = 0;

    // Changes the order value and bumps the order counter; a plain write to
    // `order` is not seen until something else bumps it.
    void set_order(float value);

    float order = 0.0f;  // larger values render first

protected:
    node_t() = default;
    explicit node_t(float value) : order(value) {}
};

class container_t {
public:
    // Appends `node` (null: nothing) as a weak reference and bumps the order
    // counter; outside a walk, expired entries at the end are dropped first.
    void push_back(const std::shared_ptr<node_t>& node);

    // Renders every live node in order. When the order counter moved since
    // the last sort and no walk is running, the list is first sorted
    // stably: live nodes by larger order value first, expired ones last.
    // Nodes may add nodes (they are rendered in the same walk) or start a
    // nested walk; only the outermost walk drops the expired entries it
    // meets.
    void broadcast(const context_t& context);

    // Calls prepare of every live node in the order of the last sort.
    void prepare(const tavrin::graphic::view_t& view);

    // Empties every entry that refers to `node` (a walk then skips it and
    // the outermost walk drops it); safe during a walk.
    void remove(const node_t* node);

    std::size_t size() const { return nodes_.size(); }

private:
    std::vector<std::weak_ptr<node_t>> nodes_;
    std::int32_t sorted_at_ = 0;
    int walks_ = 0;
};

}  // namespace tavrin::render
