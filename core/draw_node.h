#pragma once

// Draw nodes: the 2D presentation objects of a mode. A draw container asks
// each live node twice per frame, first to prepare (a broadcast in list
// order) and then to draw (in the sorted order: ascending priority, then
// larger depth first, depths ordered totally with NaN last). Both calls
// receive the draw context that the node's parents decided.

#include <cstdint>
#include <memory>
#include <optional>

#include "base/driver/ptr_container.h"
#include "base/math/d3dx_math.h"
#include "base/noncopyable.h"
#include "device/texture/graphic_blend.h"
#include "device/texture/graphic_guards.h"

namespace tavrin::draw {

// What a node's parents decided.
struct context_t {
    // Node coordinates to back-buffer pixels (row vectors: p x matrix).
    std::shared_ptr<const D3DXMATRIXA16> matrix;
    std::int32_t parent_filter = 0;
    std::int32_t filter = 0;  // 0 leave as is, 1 point, 2 linear
    std::int32_t parent_blend = -1;
    std::int32_t blend = -1;  // blend preset 0 to 6; -1 none
    bool snap = false;        // filter <= 1: positions are rounded to whole pixels
    double alpha = 1.0;       // opacity multiplier
};

class node_t : private tavrin::noncopyable {
public:
    node_t(std::int32_t priority, float depth) : priority_(priority), depth_(depth) {}
    virtual ~node_t() = default;

    virtual void prepare(const context_t&) {}
    virtual void draw(const context_t& context) = 0;

    std::int32_t priority() const { return priority_; }
    float depth() const { return depth_; }
    // Stores both; when either changed, moves the draw change counter so
    // every draw container sorts again before its next sorted walk.
    void set_order(std::int32_t priority, float depth);

private:
    std::int32_t priority_;
    float depth_;
};

// True when depth `a` is drawn before depth `b`: larger first, NaN after
// every number (a total order, so sorting never meets an inconsistent pair).
bool depth_before(float a, float b);

namespace detail {

class container_t : public ptr_container::container_t<node_t, container_t> {
public:
    // Prepares every live node in list order; does not re-sort.
    void broadcast(const context_t& context);
    // Re-sorts when the draw change counter moved, then draws every live
    // node.
    void draw(const context_t& context);
    // As draw, for the nodes whose priority lies in [lowest, highest].
    void draw_range(const context_t& context, std::int32_t lowest, std::int32_t highest);

    static std::uint32_t& change_counter();
    static bool less(const node_t& a, const node_t& b) {
        if (a.priority() != b.priority())
            return a.priority() < b.priority();
        return depth_before(a.depth(), b.depth());
    }
};

}  // namespace detail

class container_t : public detail::container_t {};

// The matrix that maps the virtual 1280 x 720 screen onto the game
// rectangle (GameViewRect): a scale by the rectangle's size over 1280 x 720,
// then a move to its top-left corner. Made at the first call, then kept for
// the program's run.
std::shared_ptr<const D3DXMATRIXA16> screen_matrix();

// The root context of a mode's draw pass: the screen matrix, parent filter
// 0, the default texture filter (point at a display scale of exactly 1.0,
// else linear), parent blend -1, blend 1, snap for point filtering, alpha 1.
context_t root_context();

// The guards of a context whose filter or blend differs from its parent's:
// a filter guard on sampler 0 when `filter` is not 0 and differs from
// `parent_filter`, then a raw blend guard when `blend` is not -1 and differs
// from `parent_blend`. Undone in reverse order: blend, then filter.
class context_guards_t : private tavrin::noncopyable {
public:
    explicit context_guards_t(const context_t& context);

private:
    std::optional<graphic::filter_guard_t> filter_;
    std::optional<graphic::raw_blend_guard_t> blend_;
};

}  // namespace tavrin::draw
