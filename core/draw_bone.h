#pragma once

// Draw nodes that position what they draw: a bone combines its own
// transform, texture filter, blend preset and opacity with the context its
// parent gave and draws with the combined context; a bone with children
// hands that context down to them. Device state is changed only where a
// value differs from the parent's, and put back when the node is done.

#include <cstdint>
#include <memory>
#include <utility>

#include "core/draw_node.h"

namespace tavrin::draw {

// The (parent filter, filter) pair of a combined context: the node's own
// filter when not 0; else the parent's when it is 2 or more; else point (1)
// when the combined matrix is the shared identity object, or equals the
// identity element for element (the matrix is then replaced by the shared
// object), or has unit scale and no rotation (translation never matters);
// else linear (2), also when the matrix cannot be decomposed.
std::pair<std::int32_t, std::int32_t> select_filter(std::int32_t node_filter,
                                                    std::int32_t parent_filter,
                                                    std::shared_ptr<const D3DXMATRIXA16>& matrix);

// The node's transform combined with its parent's matrix: the node's own
// object under the shared identity, the parent's object when the node's is
// the shared identity, else a new product (node first, then parent).
std::shared_ptr<const D3DXMATRIXA16> combine_transform(
    const std::shared_ptr<const D3DXMATRIXA16>& node,
    const std::shared_ptr<const D3DXMATRIXA16>& parent);

class has_bone_t : public node_t {
public:
    has_bone_t(std::int32_t priority, float depth);

    // Build the combined context and call on_prepare / on_draw with it; draw
    // sets sampler 0's filters and the blend preset around on_draw where they
    // differ from the parent's.
    void prepare(const context_t& parent) final;
    void draw(const context_t& parent) final;

    virtual void on_prepare(const context_t& own, const context_t& parent);
    virtual void on_draw(const context_t& own, const context_t& parent) = 0;

    // The context this node hands its drawing, made from `parent`.
    context_t combine(const context_t& parent) const;

    std::shared_ptr<const D3DXMATRIXA16> transform;  // the shared identity by default
    std::int32_t filter = 0;                         // 0 choose automatically, 1 point, 2 linear
    std::int32_t blend = -1;                         // -1 inherit the parent's; else a preset 0..6
    double alpha = 1.0;
};

// A bone that prepares and draws its children (held weakly, added through
// the container's push_back) with its own combined context: prepared in list
// order, drawn in the sorted order.
class has_children_t : public has_bone_t, public detail::container_t {
public:
    has_children_t(std::int32_t priority, float depth) : has_bone_t(priority, depth) {}

    using has_bone_t::draw;

    void on_prepare(const context_t& own, const context_t& parent) override;
    void on_draw(const context_t& own, const context_t& parent) override;
};

}  // namespace tavrin::draw
