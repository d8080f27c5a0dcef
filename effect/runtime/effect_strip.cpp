/*
 * Projects world points to pixels, finds the direction between them, widens each into two vertices
 * across that direction and gathers the pairs into strips. Vertices stay in the batch until the
 * strip is ended or the batch is destroyed.
 */
#include "effect/runtime/effect_strip.h"

#include <cmath>

#include "base/math/d3dx_math.h"
#include "device/gfx/gfx.h"
#include "effect/runtime/effect_view.h"

namespace tavrin::effect {

strip_point_t ProjectStripPoint(const CEffectView& view, const float point[3]) {
    const D3DXVECTOR3 at(point[0], point[1], point[2]);
    D3DXVECTOR4 p;
    D3DXVec3Transform(&p, &at, &view.view_projection);
    strip_point_t out;
    out.behind = p.z < 0.0f;
    out.w = p.w;
    out.rhw = 1.0f / p.w;
    // Dividing by w comes before the offset and scale: x 1 at w 2 with offset 1 and half width 400
    // gives 600. The y term is subtracted because screen y grows downward.
    out.x = (p.x * out.rhw + view.offset_x) * view.half_width;
    out.y = (view.offset_y - p.y * out.rhw) * view.half_height;
    out.depth = p.z * out.rhw;
    return out;
}

void StripDirection(const strip_point_t& from, const strip_point_t& to, float& dx, float& dy) {
    dx = to.x - from.x;
    dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that a NaN length is caught too.
    if (!(length > 0.0f) || !std::isfinite(length)) {
        dx = 0.0f;
        dy = 0.0f;
        return;
    }
    dx /= length;
    dy /= length;
}

void StripPair(const strip_point_t& p, float dx, float dy, float half_width, std::uint32_t colour,
               std::uint32_t specular, float u, float v0, float v1, screen_vertex_t out[2]) {
    // (-dy, dx) is the direction turned a quarter: at (10, 10) with direction (1, 0) and half
    // width 2 the pair is (10, 12) and (10, 8).
    out[0] = screen_vertex_t{
        p.x - half_width * dy, p.y + half_width * dx, p.depth, p.rhw, colour, specular, u, v0};
    out[1] = screen_vertex_t{
        p.x + half_width * dy, p.y - half_width * dx, p.depth, p.rhw, colour, specular, u, v1};
}

void strip_batch_t::add(const screen_vertex_t pair[2]) {
    vertices_.push_back(pair[0]);
    vertices_.push_back(pair[1]);
}

void strip_batch_t::end_strip() {
    const auto count = static_cast<std::uint32_t>(vertices_.size());
    if (count >= 4 && device_ != nullptr) {
        device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, count - 2, vertices_.data(),
                                 sizeof(screen_vertex_t));
    }
    // A lone pair is dropped here too, so it cannot join the next strip.
    vertices_.clear();
}

}  // namespace tavrin::effect
