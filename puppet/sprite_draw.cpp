// The sprite holder's drawing: its blend modes in their render passes, the
// body in two alpha-tested sub-passes, and the scene's linear fog imitated
// on the sprite (device fog is off while a sprite draws).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "base/ref.h"
#include "device/gfx/current_device.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gfx_program.h"
#include "device/render_container.h"
#include "device/texture/graphic_blend.h"
#include "device/texture/graphic_guards.h"
#include "device/texture/graphic_state.h"
#include "device/texture/view_snapshot.h"
#include "puppet/sprite_holder.h"

namespace tavrin::puppet {

namespace {

using graphic::render_state_guard_t;

// Draws one sprite into the layer named by the pass: render picks the case, and the cases reach
// DrawInWorld with different mode numbers. A scope object switches device fog off, and fog_factor
// computes one linear factor for the whole sprite from the view that render keeps in view_ during
// the call. Parts drawn through draw_faded lose alpha by that factor, while solid body pixels are
// marked in the stencil and covered with fog colour afterwards. Guards put device states back when
// they leave scope, so their lifetimes must enclose the draws that need them.
constexpr std::int32_t kPassBody = 1;
constexpr std::int32_t kPassDarkening = 3;
constexpr std::int32_t kPassAdditive = 5;
constexpr std::int32_t kPassFifth = 6;
// The ALPHAREF of the solid pixels: only the most solid ones of a fading
// puppet write depth.
constexpr std::uint32_t kAlphaRefOpaque = 128;
constexpr std::uint32_t kAlphaRefFading = 247;
constexpr std::size_t kAlphaBlendPreset = 1;
constexpr std::uint32_t kOverlayFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// The overlay's pre-transformed vertex (20 bytes).
struct overlay_vertex_t {
    float x, y, z, rhw;
    std::uint32_t colour;
};
// The struct size is handed to DrawPrimitiveUP as the stride, so padding would make the device
// misread the later vertices.
static_assert(sizeof(overlay_vertex_t) == 20);

// trunc(value) as an int32, saturating at the int32 range; NaN gives 0.
// Mended: the fog factor is not clamped, so a sprite far beyond the fog end
// or before its start (or a very short fog range) takes its products far
// outside the int range, where the plain conversion is undefined.
std::int32_t saturating_trunc(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    // As a float the literal rounds to 2147483648, one past the int32 maximum. The largest float
    // below it, 2147483520, still converts, so nothing that overflows gets past this test.
    if (value >= 2147483647.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

// min(limit, max(0, trunc(value + 0.5))).
std::uint32_t alpha_within(std::uint32_t limit, float value) {
    // Negative results must become 0 before the unsigned cast, or they would wrap to huge numbers
    // and come out of min as the full limit. With limit 200, a value of 149.6 gives 150, -50 gives
    // 0 and 225 gives 200.
    const std::int32_t rounded = std::max(0, saturating_trunc(value + 0.5f));
    return std::min(limit, static_cast<std::uint32_t>(rounded));
}

std::uint32_t alpha_of(std::uint32_t colour) {
    return colour >> 24;
}

std::uint32_t with_alpha(std::uint32_t colour, std::uint32_t alpha) {
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

// Sets a state whose old value a guard saved, only when it could be read.
void set_saved(const render_state_guard_t& saved, D3DRENDERSTATETYPE state, std::uint32_t value) {
    if (saved.ok()) {
        graphic::set_render_state(state, value);
    }
}

// A render state read as a float; `fallback` when the read fails.
float float_state(gfx::Device* device, D3DRENDERSTATETYPE state, float fallback) {
    std::uint32_t bits = 0;
    if (device == nullptr || FAILED(device->GetRenderState(state, &bits))) {
        return fallback;
    }
    // Direct3D keeps float states as raw bits in a 32-bit word, so the bits are copied, not
    // converted: 0x3F800000 reads as 1.0.
    float value = 0.0f;
    static_assert(sizeof value == sizeof bits);
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Saves the pixel program and sets none; puts the saved one back.
class no_program_t {
public:
    explicit no_program_t(gfx::Device* device) : device_(device) {
        ok_ = device_ != nullptr && SUCCEEDED(device_->GetProgram(saved_.out()));
        if (ok_) {
            device_->SetProgram(nullptr);
        }
    }
    ~no_program_t() {
        if (ok_) {
            device_->SetProgram(saved_.get());
        }
    }
    no_program_t(const no_program_t&) = delete;
    no_program_t& operator=(const no_program_t&) = delete;

private:
    gfx::Device* device_;
    Ref<gfx::Program> saved_;
    bool ok_ = false;
};

// The screen rectangle of the body's parts (modes 0 and 1): the union of
// their rectangles, widened to whole pixels and cut to the viewport; empty
// when nothing of it is on screen.
std::optional<D3DRECT> body_bounds(const ISprite& sprite, gfx::Device* device) {
    std::vector<std::array<float, 4>> rects;
    sprite.GetWorldPartRects(0, rects);
    sprite.GetWorldPartRects(1, rects);
    D3DVIEWPORT9 viewport{};
    if (rects.empty() || device == nullptr || FAILED(device->GetViewport(&viewport))) {
        return std::nullopt;
    }
    float left = rects[0][0], top = rects[0][1], right = rects[0][2], bottom = rects[0][3];
    for (const std::array<float, 4>& r : rects) {
        left = std::min(left, r[0]);
        top = std::min(top, r[1]);
        right = std::max(right, r[2]);
        bottom = std::max(bottom, r[3]);
    }
    // Rounding outward keeps partly covered pixels: edges 10.3 and 20.2 become 10 and 21. The
    // viewport is applied afterwards, so the result cannot reach outside it.
    left = std::max(std::floor(left), static_cast<float>(viewport.X));
    top = std::max(std::floor(top), static_cast<float>(viewport.Y));
    right = std::min(std::ceil(right), static_cast<float>(viewport.X + viewport.Width));
    bottom = std::min(std::ceil(bottom), static_cast<float>(viewport.Y + viewport.Height));
    // Also false for NaN edges.
    if (!(left < right && top < bottom)) {
        return std::nullopt;
    }
    return D3DRECT{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                   static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
}

// The fog colour over the pixels whose stencil is 1 inside `bounds`.
void draw_fog_overlay(gfx::Device* device, const D3DRECT& bounds, float factor,
                      std::uint32_t alpha) {
    std::uint32_t fog_colour = 0;
    if (device == nullptr || FAILED(device->GetRenderState(D3DRS_FOGCOLOR, &fog_colour))) {
        return;
    }
    const std::uint32_t c_alpha = alpha_of(fog_colour);
    // The overlay weight is the fog's share times both alphas, capped at the fog colour's own
    // alpha. With factor 0.25, fog alpha 255 and sprite alpha 200 it is 0.75 * 255 * 200 / 255 =
    // 150; a factor above 1 gives 0.
    const std::uint32_t k = alpha_within(c_alpha, (1.0f - factor) * static_cast<float>(c_alpha) *
                                                      static_cast<float>(alpha) / 255.0f);
    const std::uint32_t colour = with_alpha(fog_colour, k);
    // Direct3D 9 puts pixel centres on whole coordinates for pre-transformed vertices, so half a
    // pixel is taken off to cover whole pixels: x1 = 10 and x2 = 21 give edges 9.5 and 20.5, which
    // hold pixels 10 to 20.
    const float left = static_cast<float>(bounds.x1) - 0.5f;
    const float top = static_cast<float>(bounds.y1) - 0.5f;
    const float right = static_cast<float>(bounds.x2) - 0.5f;
    const float bottom = static_cast<float>(bounds.y2) - 0.5f;
    const overlay_vertex_t quad[4] = {{left, top, 0.0f, 1.0f, colour},
                                      {right, top, 0.0f, 1.0f, colour},
                                      {right, bottom, 0.0f, 1.0f, colour},
                                      {left, bottom, 0.0f, 1.0f, colour}};

    // Relies on the caller's stencil guards still being alive: the test is on, the reference is 1
    // and the pass operation is KEEP, so the colour lands on the pixels marked by the solid
    // sub-pass.
    const render_state_guard_t stencil_func(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    // The sub-passes leave the alpha test at LESSEQUAL, which would drop the overlay wherever its
    // weight exceeded the reference.
    const render_state_guard_t alpha_test(D3DRS_ALPHATESTENABLE, 0u);
    const render_state_guard_t z_enable(D3DRS_ZENABLE, 0u);
    const render_state_guard_t cull(D3DRS_CULLMODE, D3DCULL_NONE);
    const render_state_guard_t specular(D3DRS_SPECULARENABLE, 0u);
    const render_state_guard_t lighting(D3DRS_LIGHTING, 0u);
    const graphic::fvf_guard_t fvf(kOverlayFvf);
    const graphic::texture_guard_t texture(0);
    const no_program_t program(device);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(overlay_vertex_t));
}

}  // namespace

sprite_t::fog_scope_t::fog_scope_t(ISprite& sprite) : sprite_(sprite) {
    gfx::Device* device = D3D_CurrentDevice();
    read_ = device != nullptr && SUCCEEDED(device->GetRenderState(D3DRS_FOGENABLE, &saved_));
    if (read_) {
        device->SetRenderState(D3DRS_FOGENABLE, 0u);
    }
    sprite_.flags |= ISprite::kShown;
}

sprite_t::fog_scope_t::~fog_scope_t() {
    sprite_.flags &= ~ISprite::kShown;
    if (read_) {
        graphic::set_render_state(D3DRS_FOGENABLE, saved_);
    }
}

// Gives 1 at the fog start and 0 at its end. The early returns do not set valid, and the callers
// then draw without imitating fog. It needs view_, which render sets before drawing.
sprite_t::fog_factor_t sprite_t::fog_factor(const fog_scope_t& scope) const {
    fog_factor_t result;
    gfx::Device* device = D3D_CurrentDevice();
    if (!fogged_ || !scope.read() || current_ == nullptr || device == nullptr || view_ == nullptr) {
        return result;
    }
    std::uint32_t mode = 0;
    if (FAILED(device->GetRenderState(D3DRS_FOGVERTEXMODE, &mode)) || mode != D3DFOG_LINEAR) {
        return result;
    }
    const float start = float_state(device, D3DRS_FOGSTART, 0.0f);
    const float end = float_state(device, D3DRS_FOGEND, 1.0f);
    // Written as a negation so that equal distances, which would divide by zero, a reversed range
    // and NaN are all turned away.
    if (!(end > start)) {
        return result;
    }
    const D3DXVECTOR3 to_eye = view_->eye - current_->position;
    const float distance =
        std::sqrt(to_eye.x * to_eye.x + to_eye.y * to_eye.y + to_eye.z * to_eye.z);
    // Start 10 and end 50 give 0.75 at distance 20, -0.25 at 60 and 1.125 at 5. The value is left
    // unclamped; alpha_within limits the products made from it.
    result.factor = (end - distance) / (end - start);
    result.valid = true;
    return result;
}

void sprite_t::draw_faded(const fog_scope_t& scope, std::int32_t mode) {
    if (current_ == nullptr) {
        return;
    }
    const fog_factor_t fog = fog_factor(scope);
    if (!fog.valid) {
        current_->DrawInWorld(mode);
        return;
    }
    const std::uint32_t colour = current_->color;
    const std::uint32_t a = alpha_of(colour);
    current_->color = with_alpha(colour, alpha_within(a, static_cast<float>(a) * fog.factor));
    current_->DrawInWorld(mode);
    current_->color = with_alpha(current_->color, a);
}

// Splits the body by alpha into two sub-passes over modes 0 and 1: first the solid pixels with
// depth writes, then the rest without, so soft edges do not block what is drawn behind them later.
// A pixel of alpha 200 is solid at opacity 255 (reference 128) but soft at 254 (reference 247).
void sprite_t::draw_body(std::uint32_t opacity, render_param_t& params) {
    if (current_ == nullptr) {
        return;
    }
    std::optional<graphic::auto_invert_texture01_t> invert;
    if (params.is_inverted()) {
        invert.emplace();
    }
    const render_state_guard_t alpha_ref(D3DRS_ALPHAREF,
                                         opacity < 255 ? kAlphaRefFading : kAlphaRefOpaque);
    const render_state_guard_t alpha_blend(D3DRS_ALPHABLENDENABLE, 1u);
    const render_state_guard_t alpha_test(D3DRS_ALPHATESTENABLE, 1u);
    // This guard and the next just save; the sub-passes switch the two states through set_saved,
    // here or in draw_fogged_body.
    const render_state_guard_t alpha_func(D3DRS_ALPHAFUNC);
    const render_state_guard_t z_write(D3DRS_ZWRITEENABLE);
    const fog_scope_t fog(*current_);
    const fog_factor_t factor = fog_factor(fog);
    if (factor.valid) {
        draw_fogged_body(factor.factor, alpha_func, z_write);
        return;
    }
    set_saved(alpha_func, D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    set_saved(z_write, D3DRS_ZWRITEENABLE, 1u);
    current_->DrawInWorld(0);
    current_->DrawInWorld(1);
    set_saved(alpha_func, D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL);
    set_saved(z_write, D3DRS_ZWRITEENABLE, 0u);
    current_->DrawInWorld(0);
    current_->DrawInWorld(1);
}

// Solid pixels are drawn at the sprite's own alpha and tinted afterwards by the overlay; soft
// pixels get less alpha instead, and the stencil keeps the two apart. The guards passed in belong
// to draw_body, which restores both states.
void sprite_t::draw_fogged_body(float factor, const graphic::render_state_guard_t& alpha_func,
                                const graphic::render_state_guard_t& z_write) {
    gfx::Device* device = D3D_CurrentDevice();
    const std::optional<D3DRECT> bounds = body_bounds(*current_, device);
    if (!bounds) {
        return;
    }
    // With the stencil flag alone, the depth value is ignored, and the bounds leave stencil
    // contents elsewhere intact. The device is not null here, as body_bounds gives no bounds
    // without one.
    device->Clear(1, &*bounds, D3DCLEAR_STENCIL, 0, 1.0f, 0);

    const std::uint32_t a = alpha_of(current_->color);
    std::optional<render_state_guard_t> alpha_ref;
    std::uint32_t current_ref = 0;
    if (SUCCEEDED(device->GetRenderState(D3DRS_ALPHAREF, &current_ref)) && a < current_ref) {
        // A sprite alpha below the reference could leave nothing to pass GREATER, so the reference
        // drops to just under it: with alpha 100 and reference 247 it becomes 99, and pixels at
        // the full sprite alpha count as solid.
        const std::uint32_t m = a > 0 ? a - 1 : 0;
        if (m < current_ref) {
            alpha_ref.emplace(D3DRS_ALPHAREF, m);
        }
    }
    const render_state_guard_t stencil(D3DRS_STENCILENABLE, 1u);
    const render_state_guard_t stencil_mask(D3DRS_STENCILMASK, 0xFFFFFFFFu);
    const render_state_guard_t stencil_write_mask(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
    const render_state_guard_t stencil_fail(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    // A solid pixel hidden behind nearer geometry keeps stencil 0, so the overlay, which draws
    // without a depth test, does not paint fog over that geometry.
    const render_state_guard_t stencil_z_fail(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    const render_state_guard_t stencil_ref(D3DRS_STENCILREF, 1u);
    const render_state_guard_t stencil_func(D3DRS_STENCILFUNC);
    const render_state_guard_t stencil_pass(D3DRS_STENCILPASS);

    // The solid pixels, marked with 1.
    set_saved(stencil_pass, D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    set_saved(stencil_func, D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    set_saved(alpha_func, D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    set_saved(z_write, D3DRS_ZWRITEENABLE, 1u);
    current_->DrawInWorld(0);
    current_->DrawInWorld(1);

    // The soft pixels elsewhere, faded by the fog.
    set_saved(stencil_pass, D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    // Soft pixels stay off the solid ones, and with KEEP they leave no mark, so the overlay does
    // not tint them a second time.
    set_saved(stencil_func, D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
    set_saved(alpha_func, D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL);
    set_saved(z_write, D3DRS_ZWRITEENABLE, 0u);
    current_->color = with_alpha(current_->color, alpha_within(a, factor * static_cast<float>(a)));
    current_->DrawInWorld(0);
    current_->DrawInWorld(1);
    current_->color = with_alpha(current_->color, a);

    // Must come last, while the marks and stencil guards are in place; it takes the saved alpha,
    // not the faded one.
    draw_fog_overlay(device, *bounds, factor, a);
}

void sprite_t::render(const render::context_t& pass, std::uint32_t opacity,
                      render_param_t& params) {
    if (opacity == 0 || current_ == nullptr) {
        return;
    }
    // The eye the fog distance is measured from, for this draw only.
    view_ = pass.view;
    switch (pass.layer) {
        case kPassBody:
            // late_body_ moves the body to the additive layer, so the two layers do not both draw
            // it.
            if (!late_body_) {
                draw_body(opacity, params);
            }
            break;
        case kPassDarkening: {
            const fog_scope_t fog(*current_);
            draw_faded(fog, 3);
            break;
        }
        case kPassAdditive: {
            const fog_scope_t fog(*current_);
            if (late_body_) {
                const graphic::blend_guard_t blend(
                    graphic::raw_blend_ex_presets()[kAlphaBlendPreset]);
                draw_body(opacity, params);
            }
            if (params.has_params()) {
                const D3DXVECTOR3 position = current_->position;
                const D3DXVECTOR3 scale = current_->scale;
                float published[3] = {0.0f, 0.0f, 0.0f};
                float hscale = 1.0f;
                float vscale = 1.0f;
                params.get_params(published, hscale, vscale);
                // The sprite moves to the published place for this draw alone. The fog distance
                // follows it, because fog_factor reads current_->position; scale.z stays as it
                // was.
                current_->position = D3DXVECTOR3(published[0], published[1], published[2]);
                current_->scale.x = hscale;
                current_->scale.y = vscale;
                draw_faded(fog, 2);
                current_->position = position;
                current_->scale = scale;
            } else {
                draw_faded(fog, 2);
            }
            break;
        }
        case kPassFifth: {
            const fog_scope_t fog(*current_);
            current_->DrawInWorld(4);
            break;
        }
        default:
            break;
    }
    // The view belongs to the pass, so the pointer must not remain after the call; fog_factor
    // takes null as no fog.
    view_ = nullptr;
}

}  // namespace tavrin::puppet
