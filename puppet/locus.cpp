// Trails: sampling, ageing (texture coordinates, growth, fade) and drawing.

#include "puppet/locus.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <utility>

#include "base/math/math_helpers.h"
#include "device/gfx/current_device.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/graphic_blend.h"
#include "device/texture/graphic_guards.h"
#include "puppet/common/locater.h"

namespace tavrin::puppet {

namespace {

// Records two moving points over time and draws the surface between them as a fading strip. sample
// appends one sample and a pair of vertices to both the coloured and the white strip, so sample i
// owns vertices 2i and 2i + 1 in each. age then advances the clock and rewrites those vertices'
// coordinates, width and alpha, and render draws from the first sample still fading. make_locus
// creates a trail, which adds itself to the scene's render list while it is being constructed.
constexpr std::size_t kTrailSamples = 50;
// Two vertices per sample. Both numbers only reserve space, and longer trails still grow.
constexpr std::size_t kTrailVertices = 100;
constexpr std::size_t kTrailAlphaBlend = 1;
constexpr std::size_t kTrailAdditive = 2;
constexpr std::uint32_t kTrailAlphaRef = 16;

strip_vertex_t vertex(const D3DXVECTOR3& p, std::uint32_t colour, float u, float v) {
    strip_vertex_t out{};
    out.x = p.x;
    out.y = p.y;
    out.z = p.z;
    out.colour = colour;
    out.u = u;
    out.v = v;
    return out;
}

// Bit 0 of mode chooses the axis e runs along, V when clear and U when set; bit 1 flips both axes.
// With e = 0.25, mode 0 gives a (0, 0.25) and b (1, 0.25), and mode 2 gives a (1, 0.75) and b (0,
// 0.75).
void set_uv(strip_vertex_t& a, strip_vertex_t& b, std::uint32_t mode, float e) {
    switch (mode & 3u) {
        case 0:
            a.u = 0.0f, a.v = e;
            b.u = 1.0f, b.v = e;
            break;
        case 1:
            a.u = e, a.v = 0.0f;
            b.u = e, b.v = 1.0f;
            break;
        case 2:
            a.u = 1.0f, a.v = 1.0f - e;
            b.u = 0.0f, b.v = 1.0f - e;
            break;
        default:
            a.u = 1.0f - e, a.v = 1.0f;
            b.u = 1.0f - e, b.v = 0.0f;
            break;
    }
}

// The texture-stage states of stages 0 and 1 the draw may disturb, read
// before it and written back after it.
class stage_states_t {
public:
    explicit stage_states_t(gfx::Device& device) : device_(device) {
        for (std::size_t i = 0; i < kCount; ++i) {
            // Remembers whether each read worked, so that the destructor does not write back a
            // value it never obtained.
            read_[i] = SUCCEEDED(device_.GetTextureStageState(stage(i), type(i), &saved_[i]));
        }
    }
    ~stage_states_t() {
        for (std::size_t i = 0; i < kCount; ++i) {
            if (read_[i]) {
                device_.SetTextureStageState(stage(i), type(i), saved_[i]);
            }
        }
    }
    // A copy would write the same states back a second time, at a later and wrong moment.
    stage_states_t(const stage_states_t&) = delete;
    stage_states_t& operator=(const stage_states_t&) = delete;

private:
    static constexpr D3DTEXTURESTAGESTATETYPE kTypes[] = {
        D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
        D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2,
    };
    static constexpr std::size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];
    static constexpr std::size_t kCount = 2 * kTypeCount;
    // One index covers both stages: 0 to 5 are stage 0 and 6 to 11 stage 1, so 8 means stage 1
    // with D3DTSS_COLORARG2.
    static std::uint32_t stage(std::size_t i) { return static_cast<std::uint32_t>(i / kTypeCount); }
    static D3DTEXTURESTAGESTATETYPE type(std::size_t i) { return kTypes[i % kTypeCount]; }

    gfx::Device& device_;
    std::uint32_t saved_[kCount] = {};
    bool read_[kCount] = {};
};

}  // namespace

// The caller supplies self so the trail can register during construction. duration has to be
// declared before param_, because members initialise in declaration order and the move leaves
// param null.
implement_t::locus_t::locus_t(const std::shared_ptr<locus_t>& self, const scene_t* scene,
                              std::unique_ptr<locater_t> base_point,
                              std::unique_ptr<locater_t> tip_point,
                              std::shared_ptr<const locus_param_t> param, locus_texture_t record)
    : render::node_t(kDepthKey),
      enable_pre_shared_from_this<locus_t>(self),
      base(std::move(base_point)),
      tip(std::move(tip_point)),
      texture(std::move(record.texture)),
      mode(record.mode & 3u),
      factor(record.factor),
      duration(param->duration),
      param_(std::move(param)) {
    samples.reserve(kTrailSamples);
    colour_strip.reserve(kTrailVertices);
    glow_strip.reserve(kTrailVertices);
    if (scene != nullptr && scene->render != nullptr && self != nullptr) {
        scene->render->push_back(self);
    }
}

implement_t::locus_t::~locus_t() = default;

// Adds a sample at the present elapsed time until duration is reached. A call with no time passed
// is ignored, except for the first, which gives the trail its starting edge.
void implement_t::locus_t::sample(double dt) {
    if (elapsed >= duration) {
        return;
    }
    if (dt <= 0.0 && !samples.empty()) {
        return;
    }
    const D3DXVECTOR3* a = base != nullptr ? base->position() : nullptr;
    const D3DXVECTOR3* b = tip != nullptr ? tip->position() : nullptr;
    if (a == nullptr && b == nullptr) {
        return;
    }
    // When one point is missing both ends fall on the other, giving an edge of length 0.
    const D3DXVECTOR3 pa = a != nullptr ? *a : *b;
    const D3DXVECTOR3 pb = b != nullptr ? *b : pa;
    const D3DXVECTOR3 d = pb - pa;
    sample_t s;
    s.length = D3DXVec3Length(&d);
    // A zero edge has no direction to normalise; the zero vector keeps the growth step from moving
    // its tip.
    if (s.length > 0.0f) {
        D3DXVec3Normalize(&s.direction, &d);
    } else {
        s.direction = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    // age divides by the newest of these times to spread the texture along the trail.
    s.time = elapsed;
    samples.push_back(s);
    const std::uint32_t colour = param_->colour;
    colour_strip.push_back(vertex(pa, colour, 0.0f, 0.0f));
    colour_strip.push_back(vertex(pb, colour, 1.0f, 0.0f));
    glow_strip.push_back(vertex(pa, 0xFFFFFFFFu, 0.0f, 0.0f));
    glow_strip.push_back(vertex(pb, 0xFFFFFFFFu, 1.0f, 0.0f));
}

// Returns whether the trail must be kept: true while it is still sampling or a sample is fading. A
// step of zero or less changes nothing and returns true.
bool implement_t::locus_t::age(double dt) {
    if (dt <= 0.0) {
        return true;
    }
    elapsed += dt;
    const locus_param_t& p = *param_;
    const double newest = samples.empty() ? 0.0 : samples.back().time;
    const std::uint32_t colour_alpha = p.colour >> 24;
    bool fading = false;
    bool first_found = false;
    // Samples before first_live have faded out and are skipped; a negative value counts as 0.
    for (std::size_t i = static_cast<std::size_t>(std::max(first_live, 0)); i < samples.size();
         ++i) {
        sample_t& s = samples[i];
        strip_vertex_t& ca = colour_strip[2 * i];
        strip_vertex_t& cb = colour_strip[2 * i + 1];
        strip_vertex_t& ga = glow_strip[2 * i];
        strip_vertex_t& gb = glow_strip[2 * i + 1];

        // Mended: the newest sample's time is 0 on the first sub-step, and
        // the ratio 0/0 gave every coordinate NaN; that sub-step uses 0.
        const double ratio = newest > 0.0 ? s.time / newest : 0.0;
        // With times 0, 0.1 and 0.2 and factor 2, e is 0, 1 and 2. It is worked out anew on each
        // step because the newest time moves on.
        const auto e = static_cast<float>(ratio * static_cast<double>(factor));
        set_uv(ca, cb, mode, e);
        set_uv(ga, gb, mode, e);

        if (s.growth < 1.0) {
            if (p.grow_time > 0.0) {
                s.growth += dt / p.grow_time;
            }
            // A grow time of 0 or less completes the growth at once, without dividing by it.
            if (!(p.grow_time > 0.0) || s.growth >= 1.0) {
                s.growth = 1.0;
            }
            // Runs from 1 to the width as the curve goes from 0 to 1: width 3 at an eased 0.5
            // gives 2, so an edge of length 10 reaches 20.
            const double w =
                p.width == 1.0f
                    ? 1.0
                    : ease(p.grow_curve, s.growth) * (static_cast<double>(p.width) - 1.0) + 1.0;
            const auto reach = static_cast<float>(w * static_cast<double>(s.length));
            // Only the tip vertex moves, measured from the base vertex, so repeated steps do not
            // add up. After growth ends the block is skipped and the tip stays put.
            cb.x = gb.x = ca.x + reach * s.direction.x;
            cb.y = gb.y = ca.y + reach * s.direction.y;
            cb.z = gb.z = ca.z + reach * s.direction.z;
        }

        // A sample starts to fade on the first step after it is taken, even while newer ones are
        // being added.
        if (s.fade < 1.0) {
            if (p.fade_time > 0.0) {
                s.fade += dt / p.fade_time;
            } else {
                s.fade = 1.0;
            }
            if (s.fade < 1.0) {
                fading = true;
                // Only the first fading sample sets first_live, which is where the next age and
                // render begin.
                if (!first_found) {
                    first_found = true;
                    first_live = static_cast<std::int32_t>(i);
                }
                // An alpha of 200 at an eased fade of 0.25 gives 150.5, cut to 150. The clamp
                // below keeps a curve that overshoots from producing a value outside the byte.
                const double level = std::trunc(
                    (1.0 - ease(p.fade_curve, s.fade)) * static_cast<double>(colour_alpha) + 0.5);
                const auto alpha = static_cast<std::uint32_t>(std::clamp(level, 0.0, 255.0));
                ca.colour = cb.colour = (p.colour & 0x00FFFFFFu) | alpha << 24;
                ga.colour = gb.colour = 0x00FFFFFFu | alpha << 24;
            } else {
                // A finished sample is cleared on this same step, since later steps may start
                // beyond it.
                ca.colour = cb.colour = 0;
                ga.colour = gb.colour = 0;
            }
        }
    }
    return fading || duration > elapsed;
}

void implement_t::locus_t::render(const render::context_t& pass) {
    if (pass.layer != kPass || pass.flag) {
        return;
    }
    // Doubled because first_live counts samples while the strips hold two vertices for each.
    const std::size_t from = 2 * static_cast<std::size_t>(std::max(first_live, 0));
    if (from >= colour_strip.size()) {
        return;
    }
    gfx::Device* device = D3D_CurrentDevice();
    if (device == nullptr) {
        return;
    }
    // These guards last until the function returns and are undone in reverse order. Depth is
    // tested but not written, so the trail does not hide what is drawn after it.
    const graphic::render_state_guard_t lighting(D3DRS_LIGHTING, 0);
    const graphic::render_state_guard_t z(D3DRS_ZENABLE, 1);
    const graphic::render_state_guard_t z_write(D3DRS_ZWRITEENABLE, 0);
    const graphic::render_state_guard_t alpha_test(D3DRS_ALPHATESTENABLE, 1);
    const graphic::render_state_guard_t alpha_ref(D3DRS_ALPHAREF, kTrailAlphaRef);
    const graphic::render_state_guard_t cull(D3DRS_CULLMODE, D3DCULL_NONE);
    const sampler_state_scope_t address_u(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    const sampler_state_scope_t address_v(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    std::unique_ptr<sampler_state_scope_t> wrap;
    // Beyond factor 1 the coordinate along the trail passes 1 and must repeat, so that axis alone
    // switches from clamp to wrap: U for odd modes, V for even ones.
    if (factor > 1.0f) {
        wrap = std::make_unique<sampler_state_scope_t>(
            0, (mode & 1u) != 0 ? D3DSAMP_ADDRESSU : D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    // Declared before the texture and blend guards, so it is destroyed after them and its saved
    // stage values are the last written.
    const stage_states_t stages(*device);
    const std::span<const strip_vertex_t> colour(colour_strip.data() + from,
                                                 colour_strip.size() - from);
    const graphic::raw_blend_ex_presets_t& presets = graphic::raw_blend_ex_presets();
    const graphic::texture_guard_t bound(0);
    if (texture != nullptr) {
        device->SetTexture(0, texture->texture);
        const graphic::fvf_guard_t fvf(kTexturedFvf);
        const std::span<const strip_vertex_t> glow(glow_strip.data() + from,
                                                   glow_strip.size() - from);
        const graphic::blend_guard_t blend(presets[kTrailAlphaBlend]);
        // Each strip is drawn twice to strengthen it: first the coloured one with alpha blending,
        // then the white one added on top.
        draw_strip(*device, colour);
        draw_strip(*device, colour);
        presets[kTrailAdditive]->apply();
        draw_strip(*device, glow);
        draw_strip(*device, glow);
    } else {
        // Without a texture there is no glow pass; the coloured strip is drawn once, additively,
        // in the plain vertex format.
        const graphic::fvf_guard_t fvf(kPlainFvf);
        const graphic::blend_guard_t blend(presets[kTrailAdditive]);
        draw_strip(*device, colour);
    }
}

// Trails must be made through here: create supplies the self pointer the constructor needs to put
// the trail into the scene. Either point may be null.
std::shared_ptr<implement_t::locus_t> make_locus(
    const scene_t* scene, std::unique_ptr<locater_t> base, std::unique_ptr<locater_t> tip,
    std::shared_ptr<const implement_t::locus_param_t> param, implement_t::locus_texture_t texture) {
    return pre_shared::create<implement_t::locus_t>(scene, std::move(base), std::move(tip),
                                                    std::move(param), std::move(texture));
}

}  // namespace tavrin::puppet
