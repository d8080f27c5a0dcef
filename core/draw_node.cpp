/*
 * Orders draw nodes, walks them, and supplies the context that a draw pass starts from. Changing a
 * node's order only moves a shared counter; containers compare against it and sort before their
 * next drawing walk, while the prepare walk leaves the order alone. The root context starts from
 * the screen matrix, and context_guards_t turns differences between a context and its parent into
 * temporary device state.
 */
#include "core/draw_node.h"

#include <cmath>

#include "core/core_globals.h"
#include "device/common/game_view.h"
#include "device/texture/graphic_state.h"

namespace tavrin::draw {

void node_t::set_order(std::int32_t priority, float depth) {
    // NaN never equals itself, so without the second test setting a NaN depth again would count as
    // a change and force a needless sort.
    const bool same_depth = depth_ == depth || (std::isnan(depth_) && std::isnan(depth));
    if (priority_ == priority && same_depth)
        return;
    priority_ = priority;
    depth_ = depth;
    ++detail::container_t::change_counter();
}

// Depths 5, NaN and 2 come out as 5, 2, NaN. With a plain a > b, NaN would tie with every number
// and the sort would lose its consistent order.
bool depth_before(float a, float b) {
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a > b;
}

namespace detail {

void container_t::broadcast(const context_t& context) {
    ptr_container::container_t<node_t, container_t>::broadcast(
        [&context](const std::shared_ptr<node_t>& node) { node->prepare(context); });
}

void container_t::draw(const context_t& context) {
    sort_if_changed();
    ptr_container::container_t<node_t, container_t>::broadcast(
        [&context](const std::shared_ptr<node_t>& node) { node->draw(context); });
}

void container_t::draw_range(const context_t& context, std::int32_t lowest, std::int32_t highest) {
    sort_if_changed();
    ptr_container::container_t<node_t, container_t>::broadcast(
        [&](const std::shared_ptr<node_t>& node) {
            if (node->priority() >= lowest && node->priority() <= highest)
                node->draw(context);
        });
}

}  // namespace detail

std::shared_ptr<const D3DXMATRIXA16> screen_matrix() {
    std::shared_ptr<const D3DXMATRIXA16>& kept = core::globals().screen_matrix;
    if (!kept) {
        const RECT& view = GameViewRect;
        auto m = std::make_shared<D3DXMATRIXA16>();
        D3DXMATRIX scale;
        D3DXMATRIX move;
        D3DXMatrixScaling(&scale, static_cast<float>(view.right - view.left) / 1280.0f,
                          static_cast<float>(view.bottom - view.top) / 720.0f, 1.0f);
        D3DXMatrixTranslation(&move, static_cast<float>(view.left), static_cast<float>(view.top),
                              0.0f);
        // Scale first, then move: for a 1600 x 900 view at (160, 0) the point (640, 360) becomes
        // (800, 450), then (960, 450). The other order would scale the offset as well.
        D3DXMatrixMultiply(m.get(), &scale, &move);
        kept = std::move(m);
    }
    return kept;
}

context_t root_context() {
    context_t c;
    c.matrix = screen_matrix();
    // This 0 and the parent blend of -1 differ from the values chosen below, so guards made from
    // this context set both states.
    c.parent_filter = 0;
    c.filter = static_cast<std::int32_t>(graphic::default_texture_filter());
    c.parent_blend = -1;
    c.blend = 1;
    c.snap = c.filter <= 1;
    c.alpha = 1.0;
    return c;
}

context_guards_t::context_guards_t(const context_t& context) {
    // A value equal to the parent's is already in force, so it needs no guard. Filters 1 and 2 are
    // D3DTEXF_POINT and D3DTEXF_LINEAR, which makes the cast direct.
    if (context.filter != context.parent_filter && context.filter != 0)
        filter_.emplace(static_cast<D3DTEXTUREFILTERTYPE>(context.filter));
    if (context.blend != context.parent_blend && context.blend != -1)
        blend_.emplace(context.blend);
}

}  // namespace tavrin::draw
