/*
 * Folds a node's transform, filter, blend and opacity into its parent's context and passes the
 * result to the node's hooks. Both prepare and draw build that context afresh, so a changed field
 * counts from the next call. A node with children hands its combined context to them as their
 * parent context, which is how settings accumulate down the tree. The shared identity matrix is
 * recognised by address, which saves multiplications along the way.
 */
#include "core/draw_bone.h"

#include <cmath>
#include <numbers>

#include "device/texture/graphic_scene.h"

namespace tavrin::draw {
namespace {

// The shared identity, held here so the comparisons of every draw do not
// copy the shared pointer.
const std::shared_ptr<const D3DXMATRIXA16>& Identity() {
    static const std::shared_ptr<const D3DXMATRIXA16> identity = graphic::identity_matrix();
    return identity;
}

}  // namespace

std::pair<std::int32_t, std::int32_t> select_filter(std::int32_t node_filter,
                                                    std::int32_t parent_filter,
                                                    std::shared_ptr<const D3DXMATRIXA16>& matrix) {
    auto chosen = [parent_filter](std::int32_t f) { return std::make_pair(parent_filter, f); };
    if (node_filter != 0)
        return chosen(node_filter);
    // Linear filtering is passed down even to a node whose own matrix would allow point. A parent
    // value of 0 or 1 is decided again from the combined matrix.
    if (parent_filter >= 2)
        return chosen(parent_filter);
    const std::shared_ptr<const D3DXMATRIXA16>& identity = Identity();
    if (matrix == identity)
        return chosen(1);
    if (matrix && *matrix == *identity) {
        // The caller's matrix is replaced too, so the children's combine_transform can take its
        // address shortcut.
        matrix = identity;
        return chosen(1);
    }
    D3DXVECTOR3 scale;
    D3DXQUATERNION rotation;
    D3DXVECTOR3 translation;
    // The comparison is exact: a scale of 1.25, or one barely off 1, gives linear.
    if (!graphic::decompose(matrix, &scale, &rotation, &translation) || scale.x != 1.0f ||
        scale.y != 1.0f || scale.z != 1.0f)
        return chosen(2);
    if (!(rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f && rotation.w == 1.0f))
        D3DXQuaternionNormalize(&rotation, &rotation);
    // Rounding can leave w just outside -1 to 1, where acos would return NaN.
    const float w = std::fmax(-1.0f, std::fmin(1.0f, rotation.w));
    const float angle = 2.0f * std::acos(w);
    // Both w = 1 (angle 0) and w = -1 (a full turn, wrapped to 0) mean no rotation and give point;
    // a quarter turn, with w about 0.707, gives linear.
    float wrapped = std::fmod(angle, 2.0f * std::numbers::pi_v<float>);
    if (wrapped < 0.0f)
        wrapped += 2.0f * std::numbers::pi_v<float>;
    return chosen(angle == 0.0f || wrapped == 0.0f ? 1 : 2);
}

std::shared_ptr<const D3DXMATRIXA16> combine_transform(
    const std::shared_ptr<const D3DXMATRIXA16>& node,
    const std::shared_ptr<const D3DXMATRIXA16>& parent) {
    const std::shared_ptr<const D3DXMATRIXA16>& identity = Identity();
    if (parent == identity)
        return node;
    if (node == identity)
        return parent;
    auto product = std::make_shared<D3DXMATRIXA16>();
    D3DXMatrixMultiply(product.get(), node.get(), parent.get());
    return product;
}

has_bone_t::has_bone_t(std::int32_t priority, float depth)
    : node_t(priority, depth), transform(Identity()) {}

context_t has_bone_t::combine(const context_t& parent) const {
    context_t own;
    own.matrix = combine_transform(transform, parent.matrix);
    // The matrix must be combined first, since select_filter inspects it and may replace it. An
    // inherited blend ends up equal to parent_blend, so no blend guard is made for it.
    const auto [parent_filter, chosen] = select_filter(filter, parent.filter, own.matrix);
    own.parent_filter = parent_filter;
    own.filter = chosen;
    own.parent_blend = parent.blend;
    own.blend = blend == -1 ? parent.blend : blend;
    own.snap = own.filter <= 1;
    // Opacity multiplies down the tree: 0.5 under 0.5 gives 0.25.
    own.alpha = alpha * parent.alpha;
    return own;
}

void has_bone_t::prepare(const context_t& parent) {
    const context_t own = combine(parent);
    on_prepare(own, parent);
}

void has_bone_t::draw(const context_t& parent) {
    const context_t own = combine(parent);
    // Must outlive on_draw, as its destructor puts the device state back.
    const context_guards_t guards(own);
    on_draw(own, parent);
}

void has_bone_t::on_prepare(const context_t&, const context_t&) {}

void has_children_t::on_prepare(const context_t& own, const context_t&) {
    detail::container_t::broadcast(own);
}

void has_children_t::on_draw(const context_t& own, const context_t&) {
    // The qualification matters: plain draw(own) would find has_bone_t::draw, which calls on_draw
    // again without end.
    detail::container_t::draw(own);
}

}  // namespace tavrin::draw
