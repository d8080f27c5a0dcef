#pragma once

// The field's shadow map: a float render target ("SHADOWMAP") with its own
// depth surface ("SHADOWDEPTH"), drawn from the field's main light through
// the shadow effect "ShadowMap" (technique "RenderShadowScene": pass 0
// writes the light-space depth of the casters, pass 1 multiplies the frame
// by the shadow term of the receivers). The field scene makes one, keeps
// it in the field state (field/map/field_map.h) and, per shadowed frame,
// sets the light direction, the scene's box and the two environment values,
// then: Fit; BeginCaster, the casters' draws each with SetTransforms,
// EndCaster; BeginReceiver, the receivers' draws, EndReceiver; Finish.
//
// User-interface thread only, inside the frame's draw.

#include <array>
#include <cstdint>

#include "base/math/d3dx_math.h"
#include "base/ref.h"
#include "device/gfx/d3d_records.h"
#include "field/render/shadow_fit.h"

class D3DApplication;
class D3DEffect;
class D3DSurface;
class D3DTexture;
namespace gfx {
class Surface;
}

class CShadowMap {
public:
    // The render states the fit saves and the finish puts back, in order.
    static constexpr std::array<D3DRENDERSTATETYPE, 11> kSavedStates = {
        D3DRS_FOGENABLE, D3DRS_SPECULARENABLE, D3DRS_LIGHTING,        D3DRS_DITHERENABLE,
        D3DRS_ZENABLE,   D3DRS_ZWRITEENABLE,   D3DRS_ALPHATESTENABLE, D3DRS_ALPHABLENDENABLE,
        D3DRS_SRCBLEND,  D3DRS_DESTBLEND,      D3DRS_CULLMODE};

    // No texture, surface or effect; density 0.7, bias 0.01; the matrices
    // identity. Draws through the device of `owner`, whose camera and
    // cached viewport it reads.
    explicit CShadowMap(D3DApplication& owner);
    ~CShadowMap();
    CShadowMap(const CShadowMap&) = delete;
    CShadowMap& operator=(const CShadowMap&) = delete;

    // Makes the shadow texture (R16F, else R32F, the first that the
    // adapter offers as a render-target texture) and the D16 depth surface,
    // `width` x `height` each, replacing those it had. The format check's
    // error when neither is offered, the texture creation's code (no
    // texture left), or the depth surface's (logged as "%s: %s" with
    // "D3DSurface::CreateDepthStencilSurface"; no surface left).
    HRESULT Create(std::uint32_t width, std::uint32_t height);

    // Per draw in a shadow pass, W being the device's world transform:
    // with `with_light` "mLVP" = W x light view x light projection; with
    // `perspective` "mWVP" = W x view-projection, else "mWV" = W x view;
    // "mTex0" = the device's texture transform of stage 0 while stage 0's
    // texture-transform flags are set, else identity. E_FAIL without an
    // effect or a device; else the first failure of the sets.
    HRESULT SetTransforms(bool perspective, bool with_light);

    // Saves the 11 render states, selects "RenderShadowScene", fits the
    // light's view and projection to the camera (the scene's box grown to
    // hold the eye first; where no fit exists the matrices stay as they
    // were) and begins the effect; the begin's result (E_FAIL without an
    // effect).
    HRESULT Fit();

    // Pass 0 into the shadow map: E_FAIL without a shadow texture (nothing
    // changed); a caster pass still open is ended first. Saves the viewport,
    // render target 0 and the depth-stencil surface (a depth-stencil
    // surface that cannot be read ends it with that code), binds the shadow
    // texture and depth surface with a viewport over them, clears them to
    // 0x00ffffff and depth 1, sets the caster states (no fog, specular,
    // lighting, dither or alpha test; depth test and writes; blending
    // SRCALPHA / INVSRCALPHA), "mP" = the light projection, and begins
    // pass 0.
    HRESULT BeginCaster();
    // E_FAIL without a caster pass open; otherwise puts back render target
    // 0, the depth-stencil surface and the viewport (the device layer's
    // cached one too) and ends the pass.
    HRESULT EndCaster();

    // Pass 1 over the frame: E_FAIL without a shadow texture (nothing
    // changed). Sets the receiver states (no fog, specular, lighting,
    // dither, depth writes or alpha test; depth test on; blending ZERO /
    // SRCCOLOR, which multiplies the frame by the shadow term), "ShadowTex",
    // "TexSize", "mLVP", "mP" (the device's projection) and "Bias", takes
    // the device's view and projection, and begins pass 1.
    HRESULT BeginReceiver();
    HRESULT EndReceiver();

    // Puts back the 11 saved render states, then ends the effect (the
    // device layer's current-effect record cleared under the resource lock
    // when it is this effect); the end's result.
    HRESULT Finish();

    Ref<D3DTexture> texture;  // "SHADOWMAP"
    Ref<D3DSurface> depth;    // "SHADOWDEPTH"
    Ref<D3DEffect> effect;    // "ShadowMap"
    float density = 0.7f;     // of the shadow; the passes read only the bias
    float bias = 0.01f;
    D3DXVECTOR3 light_direction{0.0f, 0.0f, 0.0f};  // world space
    D3DXVECTOR3 box_min{0.0f, 0.0f, 0.0f};          // the scene's box
    D3DXVECTOR3 box_max{0.0f, 0.0f, 0.0f};
    D3DXMATRIX light_projection;
    D3DXMATRIX light_view;
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXMATRIX view_projection;
    // The figures of the last fit that succeeded (their matrices are the
    // two light matrices above).
    tavrin::field::shadow_fit_t last_fit;

private:
    D3DApplication& owner_;
    // The caster pass's saved device state.
    Ref<gfx::Surface> saved_target_;
    Ref<gfx::Surface> saved_depth_;
    D3DVIEWPORT9 saved_viewport_{};
    // The 11 render states as the fit found them.
    std::array<std::uint32_t, 11> saved_states_{};
    std::array<bool, 11> saved_read_{};
};
