/*
 * Draws the shadow batches that casters have filled. The scene calls render_shadows(), which sets
 * the states for the whole pass and renders each live batch; the round batch then fades its
 * vertices into the fog if needed, issues one draw and empties itself for the next pass. The pass
 * stamp in the context ties the two together, letting a batch listed twice draw once. Casters get
 * the shared round batch from acquire() and hold it alive, as the list and the slot keep only weak
 * pointers.
 */
#include "core/shadow.h"

#include <bit>
#include <cmath>
#include <utility>

#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/texture/file_texture.h"
#include "device/texture/graphic_blend.h"
#include "device/texture/graphic_guards.h"

namespace tavrin::core::SHADOW {

void render_shadows(shadow_list_t& list, const tavrin::render::context_t& context) {
    using tavrin::graphic::render_state_guard_t;
    // The presets come first and the single states after them, so the explicit values win where a
    // preset sets the same state.
    tavrin::graphic::blend_guard_t blend(tavrin::graphic::raw_blend_ex_presets()[3]);
    tavrin::graphic::raw_blend_guard_t raw_blend(6);
    ScopedWorldTransform world;
    render_state_guard_t alpha_blend(D3DRS_ALPHABLENDENABLE, 1u);
    render_state_guard_t alpha_test(D3DRS_ALPHATESTENABLE, 0u);
    render_state_guard_t z_func(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    render_state_guard_t z_enable(D3DRS_ZENABLE, 1u);
    render_state_guard_t z_write(D3DRS_ZWRITEENABLE, 0u);
    render_state_guard_t lighting(D3DRS_LIGHTING, 0u);
    tavrin::graphic::sampler_state_guard_t mip(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    // The index moves only past live entries. If the second of three has expired, it is erased,
    // the third slides to index 1 and is looked at next. The locked pointer keeps a batch alive
    // through its own render().
    for (std::size_t i = 0; i < list.size();) {
        std::shared_ptr<shadow_t> shadow = list[i].lock();
        if (!shadow) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        shadow->render(context);
        ++i;
    }
}

}  // namespace tavrin::core::SHADOW

namespace tavrin::core::ROUND_SHADOW {

namespace {

// A float render state, or `fallback` when it cannot be read.
float float_state(gfx::Device* d, D3DRENDERSTATETYPE state, float fallback) {
    // Direct3D returns float states as raw 32-bit patterns, so the bits are reinterpreted, not
    // converted: 0x3F800000 reads as 1.0.
    std::uint32_t bits = 0;
    if (!d || FAILED(d->GetRenderState(state, &bits)))
        return fallback;
    return std::bit_cast<float>(bits);
}

}  // namespace

shadow_t::shadow_t(std::shared_ptr<tavrin::graphic::file_texture_t> texture)
    : texture_(std::move(texture)) {}

// Linear fade with rounding. For alpha 200 and fog from 10 to 50, distance 20 gives 200 * 30 / 40
// + 0.5 = 150.5, so 150. Distance 5 gives 225, which is not below 200, so 200 stays. Distance 60
// gives -49, so 0.
std::uint32_t shadow_t::faded_alpha(std::uint32_t alpha, double distance, double fog_start,
                                    double fog_end) {
    const double faded =
        std::trunc(static_cast<double>(alpha) * (fog_end - distance) / (fog_end - fog_start) + 0.5);
    // Not below `alpha` (or not a number): the stored alpha stays.
    if (!(faded < static_cast<double>(alpha)))
        return alpha;
    // Must precede the cast, since converting a negative double to an unsigned integer is
    // undefined.
    if (faded < 0.0)
        return 0;
    return static_cast<std::uint32_t>(faded);
}

void shadow_t::render(const tavrin::render::context_t& context) {
    if (!vertices.empty()) {
        // On a repeated stamp the draw is skipped but the lists are still cleared, so triangles
        // appended between two calls of one pass are dropped.
        if (context.stamp != last_stamp_) {
            last_stamp_ = context.stamp;
            tavrin::graphic::fvf_guard_t fvf(vertex_t::fvf);
            tavrin::graphic::texture_guard_t texture(0);
            texture.set(texture_.get());
            gfx::Device* d = D3D_CurrentDevice();
            std::uint32_t mode = D3DFOG_NONE;
            const bool linear = d && SUCCEEDED(d->GetRenderState(D3DRS_FOGVERTEXMODE, &mode)) &&
                                mode == D3DFOG_LINEAR;
            const float fog_start = float_state(d, D3DRS_FOGSTART, 0.0f);
            const float fog_end = float_state(d, D3DRS_FOGEND, 1.0f);
            if (context.fog && linear && fog_start < fog_end) {
                // Only colours change in the copy; count and order stay the same, so `indices`
                // fits both lists.
                fog_vertices_.assign(vertices.begin(), vertices.end());
                const D3DXVECTOR3 eye = g_D3DApplication->eye;
                for (vertex_t& v : fog_vertices_) {
                    const double dx = static_cast<double>(v.x) - eye.x;
                    const double dy = static_cast<double>(v.y) - eye.y;
                    const double dz = static_cast<double>(v.z) - eye.z;
                    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
                    const std::uint32_t alpha =
                        faded_alpha(v.colour >> 24, distance, fog_start, fog_end);
                    // Alpha is the top byte and the other three stay: 0xC8FFFFFF with a faded
                    // alpha of 150 becomes 0x96FFFFFF.
                    v.colour = (v.colour & 0x00FFFFFFu) | (alpha << 24);
                }
                // The fade replaces the device's fog. Left on, fog would blend its own colour into
                // the shadow, and the subtractive blend would take that from the frame too.
                tavrin::graphic::render_state_guard_t fog(D3DRS_FOGENABLE, 0u);
                draw(fog_vertices_);
            } else {
                draw(vertices);
            }
        }
        vertices.clear();
        indices.clear();
    }
    ++generation_;
}

// `list` must match `indices` in order. Six indices make two triangles; being 16 bits wide, they
// can reach vertices 0 to 65535.
void shadow_t::draw(const std::vector<vertex_t>& list) {
    gfx::Device* d = D3D_CurrentDevice();
    if (!d)
        return;
    d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<std::uint32_t>(list.size()),
                              static_cast<std::uint32_t>(indices.size() / 3), indices.data(),
                              D3DFMT_INDEX16, list.data(), sizeof(vertex_t));
}

// The slot does not own the batch: when the last caster lets go, batch and texture reference go
// too, and the next call builds a new one.
std::shared_ptr<shadow_t> acquire(std::weak_ptr<shadow_t>& slot) {
    std::shared_ptr<shadow_t> shadow = slot.lock();
    if (!shadow) {
        shadow = std::make_shared<shadow_t>(
            std::make_shared<tavrin::graphic::file_texture_t>(shadow_t::texture_name));
        slot = shadow;
    }
    return shadow;
}

}  // namespace tavrin::core::ROUND_SHADOW
