#pragma once

// Scope objects that set the device state a kind of drawing needs and put
// the old state back when they end: 2D drawing in pre-transformed pixels, 3D
// drawing with lighting, and inverted texture colours. Each is a sequence of
// guards (device/graphic_guards.h) made in the order listed and undone in
// the reverse order; a state whose read fails is neither set nor restored.

#include <cstdint>
#include <memory>

#include "device/gfx/d3d_records.h"
#include "device/texture/graphic_blend.h"
#include "device/texture/graphic_guards.h"

namespace tavrin::graphic {

// POINT when the display scale (device/shell_values.h) is exactly 1.0 at the
// first call, else LINEAR; computed once.
D3DTEXTUREFILTERTYPE default_texture_filter();
// The filter default_texture_filter gives for `display_scale`.
D3DTEXTUREFILTERTYPE texture_filter_for_scale(float display_scale);

// The shared light of a holder, made writable: the holder's own light when it
// is the only owner; otherwise the holder gets a new copy of its light (all
// zero when it held none) and that copy is returned.
D3DLIGHT9* writable_light(std::shared_ptr<D3DLIGHT9>& holder);

// The constant all-zero light, shared without ever being freed.
std::shared_ptr<D3DLIGHT9> default_light();

// The scene defaults, built on first use and only read by their users: a
// directional light pointing along (0, 1, 0) with every colour 0, and a
// material with diffuse and ambient (1, 1, 1, 1), no specular or emissive
// colour and power 0.
std::shared_ptr<const D3DLIGHT9> default_directional_light();
std::shared_ptr<const D3DMATERIAL9> default_material();

// A light set on the device: index 0 with (a writable copy of) the default
// light, set at construction. The device's light is not put back.
struct light_slot_t {
    light_slot_t();
    light_slot_t(const light_slot_t&) = delete;
    light_slot_t& operator=(const light_slot_t&) = delete;

    std::uint32_t index = 0;
    std::shared_ptr<D3DLIGHT9> light;
    bool set_ok = false;
};

// 2D drawing: vertex format XYZRHW|DIFFUSE, no texture, stream or indices;
// culling CCW, no lighting, specular, fog or depth test, depth writes on,
// alpha test GREATER 0, alpha blending; sampler 0 filtered with
// default_texture_filter(), sampler 1 POINT, no mip maps, anisotropy 1,
// sampler 0 clamped and sampler 1 wrapped; the default blend block.
class auto_2d_state_t {
public:
    auto_2d_state_t();
    auto_2d_state_t(const auto_2d_state_t&) = delete;
    auto_2d_state_t& operator=(const auto_2d_state_t&) = delete;

private:
    fvf_guard_t fvf_;
    texture_guard_t texture_;
    stream_guard_t stream_;
    index_guard_t indices_;
    render_state_guard_t render_[13];
    sampler_state_guard_t samplers_[20];
    blend_guard_t blend_;
};

// 3D drawing: no texture, stream or indices; culling CCW, lighting, depth
// test LESSEQUAL with writes, alpha test GREATER 0, alpha blending; ambient
// and fog states saved as they are; samplers 0 and 1 without mip maps
// (sampler 1 POINT with anisotropy 1); the blend block saved; light 0 set to
// the default light and its enable state saved; then sampler 0's filters
// from "TextureFilterMin" and "TextureFilterMag" (0 POINT, 1 LINEAR, n of 2
// or more ANISOTROPIC with a maximum anisotropy of 2^(n-1) for the larger n).
class auto_3d_state_t {
public:
    auto_3d_state_t();
    auto_3d_state_t(const auto_3d_state_t&) = delete;
    auto_3d_state_t& operator=(const auto_3d_state_t&) = delete;

private:
    texture_guard_t texture_;
    stream_guard_t stream_;
    index_guard_t indices_;
    render_state_guard_t render_[20];
    sampler_state_guard_t samplers_[12];
    blend_guard_t blend_;
    light_slot_t light_;
    light_enable_guard_t light_enable_;
};

// Inverted texture colours on stages 0 and 1 (stage 0: constant white minus
// the texture, alpha from the texture; stage 1: times the diffuse colour;
// stage 2 off). Clears ShaderPermission while it lives, since shader-based
// drawing would bypass the stages.
class auto_invert_texture01_t {
public:
    auto_invert_texture01_t();
    auto_invert_texture01_t(const auto_invert_texture01_t&) = delete;
    auto_invert_texture01_t& operator=(const auto_invert_texture01_t&) = delete;

private:
    // Clears ShaderPermission; puts it back last, after the stages.
    struct permission_off_t {
        permission_off_t();
        ~permission_off_t();
        std::int32_t saved;
    };

    permission_off_t permission_;
    stage_state_guard_t stages_[14];
};

// The filter and maximum anisotropy of a texture filter setting.
struct filter_setting_t {
    D3DTEXTUREFILTERTYPE filter;
    std::uint32_t max_anisotropy;  // 1 unless anisotropic
};
filter_setting_t filter_from_setting(std::int32_t setting);

}  // namespace tavrin::graphic
