/*
 * Supplies the arithmetic and the untextured drawing step that widgets share, keeping no state
 * between calls. draw_fan applies no opacity itself, so colours must already be scaled, for
 * instance by multiply_alpha, when they reach it. It rejects bad counts and invisible fans before
 * building vertices.
 */
#include "widget/widget_base.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/math/math_helpers.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/texture/graphic_guards.h"
#include "device/texture/graphic_scene.h"

namespace tavrin::widget {

std::uint32_t multiply_alpha(double context, double opacity, std::uint32_t colour) {
    const double f = opacity * context;
    if (f == 1.0)
        return colour;
    // Alpha 0x80 with f = 0.5 gives 64, so 0x80FFFFFF becomes 0x40FFFFFF.
    const double scaled = static_cast<double>(colour >> 24) * f;
    const std::int32_t alpha = std::clamp(SaturatingTruncate(scaled), 0, 255);
    return (static_cast<std::uint32_t>(alpha) << 24) | (colour & 0x00FFFFFFu);
}

float round_even(float v) {
    return std::nearbyint(v);
}

std::int32_t round_even_int(double v) {
    return SaturatingTruncate(std::nearbyint(v));
}

bool is_identity(const draw::context_t& context) {
    return !context.matrix || context.matrix.get() == graphic::identity_matrix().get();
}

double gauge_fraction(double value, double minimum, double maximum) {
    // Avoids dividing by zero. The result is not clamped otherwise: 15 in the range 0 to 10 gives
    // 1.5.
    if (maximum == minimum)
        return 1.0;
    return (value - minimum) / (maximum - minimum);
}

void draw_fan(const draw::context_t& context, const D3DXVECTOR3* corners,
              const std::uint32_t* colours, std::uint32_t count) {
    // The upper limit is the size of the vertex array below.
    if (count < 3 || count > 8)
        return;
    bool visible = false;
    for (std::uint32_t i = 0; i < count; ++i)
        visible = visible || (colours[i] >> 24) != 0;
    if (!visible)
        return;
    std::array<vertex_t, 8> v{};
    if (is_identity(context)) {
        for (std::uint32_t i = 0; i < count; ++i) {
            v[i].x = corners[i].x;
            v[i].y = corners[i].y;
            v[i].z = corners[i].z;
        }
    } else {
        // Writes x, y and z in place, stepping by the vertex size, so those three must stay
        // adjacent floats.
        D3DXVec3TransformCoordArray(reinterpret_cast<D3DXVECTOR3*>(&v[0].x), sizeof(vertex_t),
                                    corners, sizeof(D3DXVECTOR3), context.matrix.get(), count);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // Snapping precedes the half-pixel shift, so 10.3 becomes 10 and then 9.5; the reverse
        // order would lose the shift.
        if (context.snap) {
            v[i].x = round_even(v[i].x);
            v[i].y = round_even(v[i].y);
        }
        v[i].x -= 0.5f;
        v[i].y -= 0.5f;
        v[i].colour = colours[i];
    }
    gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
    if (!device)
        return;
    const graphic::fvf_guard_t fvf(vertex_fvf);
    graphic::texture_guard_t texture(0);
    texture.set(nullptr);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, count - 2, v.data(), sizeof(vertex_t));
}

}  // namespace tavrin::widget
