#pragma once

// The state that a device keeps between calls, with Direct3D 9's defaults
// and its rules for which numbers are valid. Both back ends keep one and
// answer every Get from it; the OpenGL back end reads it when it draws.
//
// Valid numbers: the render states of D3DRENDERSTATETYPE; texture stages
// 0..7 with the states of D3DTEXTURESTAGESTATETYPE; samplers 0..15,
// D3DDMAPSAMPLER and the four vertex samplers with the states of
// D3DSAMPLERSTATETYPE; transforms VIEW, PROJECTION, TEXTURE0..7 and
// WORLDMATRIX(0..255). Anything else is D3DERR_INVALIDCALL and changes
// nothing.

#include <array>
#include <cstdint>
#include <map>

#include "device/gfx/d3d_records.h"

namespace gfx {

class BaseTexture;

inline constexpr std::uint32_t kTextureStageCount = 8;
inline constexpr std::uint32_t kPixelSamplerCount = 16;
inline constexpr std::uint32_t kMaxActiveLights = 8;
inline constexpr std::uint32_t kMaxClipPlanes = 6;

class DeviceState {
public:
    DeviceState();
    ~DeviceState();
    DeviceState(const DeviceState&) = delete;
    DeviceState& operator=(const DeviceState&) = delete;

    // Every state to its default, textures unbound, lights and material
    // cleared; D3DRS_ZENABLE starts TRUE only with an automatic depth
    // buffer; the viewport covers width x height with depth 0..1.
    void Reset(bool auto_depth, std::uint32_t width, std::uint32_t height);

    HRESULT SetRenderState(std::uint32_t state, std::uint32_t value);
    HRESULT GetRenderState(std::uint32_t state, std::uint32_t* value) const;
    HRESULT SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value);
    HRESULT GetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                 std::uint32_t* value) const;
    HRESULT SetSamplerState(std::uint32_t sampler, std::uint32_t type, std::uint32_t value);
    HRESULT GetSamplerState(std::uint32_t sampler, std::uint32_t type, std::uint32_t* value) const;
    HRESULT SetTransform(std::uint32_t type, const D3DMATRIX* matrix);
    HRESULT GetTransform(std::uint32_t type, D3DMATRIX* matrix) const;
    // The viewport must lie inside the current render target.
    HRESULT SetViewport(const D3DVIEWPORT9* viewport, std::uint32_t target_width,
                        std::uint32_t target_height);
    HRESULT GetViewport(D3DVIEWPORT9* viewport) const;
    // The scissor rectangle that SCISSORTESTENABLE clips to; it may reach
    // past the target (drawing clips to the target anyway) but not be
    // inverted. It covers the whole target after Reset and whenever the
    // render target changes.
    HRESULT SetScissorRect(const RECT* rect);
    HRESULT GetScissorRect(RECT* rect) const;
    // Planes 0..kMaxClipPlanes-1, all zero after Reset.
    HRESULT SetClipPlane(std::uint32_t index, const float* plane);
    HRESULT SetMaterial(const D3DMATERIAL9* material);
    HRESULT GetMaterial(D3DMATERIAL9* material) const;
    // Any index may hold a light; at most kMaxActiveLights are enabled at
    // once. Enabling an index that was never set gives it Direct3D's default
    // light (white directional along +z).
    HRESULT SetLight(std::uint32_t index, const D3DLIGHT9* light);
    HRESULT GetLight(std::uint32_t index, D3DLIGHT9* light) const;
    HRESULT LightEnable(std::uint32_t index, std::int32_t enable);
    HRESULT GetLightEnable(std::uint32_t index, std::int32_t* enable) const;
    HRESULT SetFVF(std::uint32_t fvf);
    HRESULT GetFVF(std::uint32_t* fvf) const;
    // Holds one reference to the bound texture.
    HRESULT SetTexture(std::uint32_t sampler, BaseTexture* texture);
    // Adds a reference for the caller; null when none is bound.
    HRESULT GetTexture(std::uint32_t sampler, BaseTexture** out) const;

    // Direct reads for the back ends; the arguments must be valid.
    std::uint32_t render_state(D3DRENDERSTATETYPE state) const { return render_[state]; }
    float render_state_float(D3DRENDERSTATETYPE state) const;
    std::uint32_t stage_state(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type) const {
        return stages_[stage][type];
    }
    // `sampler` must be valid (see the class comment).
    std::uint32_t sampler_state(std::uint32_t sampler, D3DSAMPLERSTATETYPE type) const {
        return samplers_[SamplerSlot(sampler)][type];
    }
    const D3DMATRIX& transform(D3DTRANSFORMSTATETYPE type) const;
    const D3DVIEWPORT9& viewport() const { return viewport_; }
    void set_viewport_unchecked(const D3DVIEWPORT9& viewport) { viewport_ = viewport; }
    const RECT& scissor_rect() const { return scissor_; }
    // A new render target of `width` x `height`: the viewport and the
    // scissor rectangle cover all of it.
    void FitToTarget(std::uint32_t width, std::uint32_t height);
    std::uint32_t fvf() const { return fvf_; }
    BaseTexture* texture(std::uint32_t sampler) const;
    const D3DMATERIAL9& material() const { return material_; }
    // Plane `index` (below kMaxClipPlanes): a, b, c, d.
    const std::array<float, 4>& clip_plane(std::uint32_t index) const {
        return clip_planes_[index];
    }
    // The enabled lights' indices in ascending order into `indices`; their
    // number (at most kMaxActiveLights).
    std::uint32_t EnabledLights(std::uint32_t indices[kMaxActiveLights]) const;
    // The light at an index that holds one (EnabledLights gives such).
    const D3DLIGHT9& light(std::uint32_t index) const { return lights_.at(index).light; }

    static bool IsValidRenderState(std::uint32_t state);

private:
    struct LightSlot {
        D3DLIGHT9 light;
        bool enabled;
    };

    static constexpr std::uint32_t kRenderStateLimit = 256;
    static constexpr std::uint32_t kStageStateLimit = 33;
    static constexpr std::uint32_t kSamplerStateLimit = 14;
    static constexpr std::uint32_t kSamplerSlots = kPixelSamplerCount + 5;
    static constexpr std::uint32_t kTransformSlots = 2 + 8 + 256;

    static int SamplerSlot(std::uint32_t sampler);
    static int TransformSlot(std::uint32_t type);
    void ReleaseTextures();

    std::array<std::uint32_t, kRenderStateLimit> render_{};
    std::array<std::array<std::uint32_t, kStageStateLimit>, kTextureStageCount> stages_{};
    std::array<std::array<std::uint32_t, kSamplerStateLimit>, kSamplerSlots> samplers_{};
    std::array<D3DMATRIX, kTransformSlots> transforms_{};
    std::array<BaseTexture*, kSamplerSlots> textures_{};
    D3DVIEWPORT9 viewport_{};
    RECT scissor_{};
    D3DMATERIAL9 material_{};
    std::array<std::array<float, 4>, kMaxClipPlanes> clip_planes_{};
    std::map<std::uint32_t, LightSlot> lights_;
    std::uint32_t fvf_ = 0;
};

}  // namespace gfx
