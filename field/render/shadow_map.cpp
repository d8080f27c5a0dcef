// The shadow map: its texture and depth surface, the fit, the caster and
// receiver passes and the per-draw transforms.

#include "field/render/shadow_map.h"

#include <new>

#include "base/lock.h"
#include "device/common/d3d_log.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_effect.h"
#include "device/texture/d3d_render_target.h"
#include "device/texture/d3d_surface.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/d3dx_effect.h"

namespace {

// The next format to try when the adapter refuses one as a shadow map;
// D3DFMT_UNKNOWN: give up. From R16F the chain runs R16F, R32F.
D3DFORMAT NextShadowFormat(D3DFORMAT format) {
    // From R16F the search goes to R32F and then stops. The wider formats step down through their
    // own chain, so A16B16G16R16F leads to A32B32G32R32F, G32R32F, R32F and then the end, and no
    // format in these chains comes up twice.
    switch (format) {
        case D3DFMT_R16F:
        case D3DFMT_G32R32F:
            return D3DFMT_R32F;
        case D3DFMT_G16R16F:
        case D3DFMT_A32B32G32R32F:
            return D3DFMT_G32R32F;
        case D3DFMT_A16B16G16R16F:
            return D3DFMT_A32B32G32R32F;
        case D3DFMT_R32F:
            return D3DFMT_UNKNOWN;
        default:
            // A format outside the chains starts at R16F, and D3DFMT_UNKNOWN does too, so a caller
            // must stop on D3DFMT_UNKNOWN rather than pass it back in.
            return D3DFMT_R16F;
    }
}

D3DXMATRIX ShadowIdentity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

}  // namespace

CShadowMap::CShadowMap(D3DApplication& owner)
    : light_projection(ShadowIdentity()),
      light_view(ShadowIdentity()),
      view(ShadowIdentity()),
      projection(ShadowIdentity()),
      view_projection(ShadowIdentity()),
      owner_(owner) {
    // A default-constructed D3DXMATRIX holds no defined values, so the record gets the same
    // identity matrices as the light before any fit has succeeded.
    last_fit.light_view = ShadowIdentity();
    last_fit.light_projection = ShadowIdentity();
}

CShadowMap::~CShadowMap() = default;

// How much survives a failure depends on the step. A refused format leaves the old texture and
// depth surface in place, a failed texture creation leaves the old depth surface alone, and a
// failed depth surface leaves the new texture without one.
HRESULT CShadowMap::Create(std::uint32_t width, std::uint32_t height) {
    gfx::Direct3D* d3d = owner_.d3d;
    gfx::Device* device = owner_.device;
    if (!d3d || !device)
        return E_FAIL;
    D3DDISPLAYMODE mode{};
    d3d->GetAdapterDisplayMode(owner_.adapter, &mode);
    D3DFORMAT format = D3DFMT_R16F;
    for (;;) {
        const HRESULT hr = d3d->CheckDeviceFormat(owner_.adapter, D3DDEVTYPE_HAL, mode.Format,
                                                  D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format);
        if (SUCCEEDED(hr))
            break;
        format = NextShadowFormat(format);
        if (format == D3DFMT_UNKNOWN)
            return hr;
    }

    texture.reset();
    D3DTexture* made = nullptr;
    HRESULT hr =
        D3D_CreateTexture(width, &made, height, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT);
    if (FAILED(hr))
        return hr;
    texture = Ref<D3DTexture>::adopt(made);
    texture->SetName(u"SHADOWMAP");

    depth.reset();
    D3DSurface* surface = new (std::nothrow) D3DSurface();
    if (!surface)
        return E_OUTOFMEMORY;
    Ref<D3DSurface> held = Ref<D3DSurface>::adopt(surface);
    // The discard flag lets the depth contents become undefined once the surface is unbound. That
    // costs nothing here, because BeginCaster clears depth before the casters draw.
    hr = device->CreateDepthStencilSurface(width, height, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, true,
                                           held->surface.out());
    if (FAILED(hr)) {
        LogDeviceFailure(u"D3DSurface::CreateDepthStencilSurface", hr);
        return hr;
    }
    held->surface->GetDesc(&held->description);
    held->lockable = -1;
    held->discard = 1;
    held->name = u"SHADOWDEPTH";
    // The member takes the surface only once it is complete, so an earlier return leaves `depth`
    // empty instead of half filled.
    depth = std::move(held);
    return D3D_OK;
}

// `view` and `view_projection` belong to the pass begun last: the light's after BeginCaster, the
// device's camera after BeginReceiver. Call this after the pass has begun, and after the draw's
// world transform is set on the device.
HRESULT CShadowMap::SetTransforms(bool perspective, bool with_light) {
    gfx::Device* device = owner_.device;
    gfx::Effect* fx = effect ? effect->effect.get() : nullptr;
    if (!device || !fx)
        return E_FAIL;
    D3DXMATRIX world;
    HRESULT hr = device->GetTransform(D3DTS_WORLD, &world);
    if (FAILED(hr))
        return hr;
    HRESULT first = D3D_OK;
    // A failed set does not stop the later ones. If "mLVP" fails and "mWVP" succeeds, the result
    // is still the code from "mLVP".
    const auto keep = [&first](HRESULT result) {
        if (SUCCEEDED(first) && FAILED(result))
            first = result;
    };
    if (with_light) {
        const D3DXMATRIX m = world * light_view * light_projection;
        keep(fx->SetMatrix("mLVP", &m));
    }
    if (perspective) {
        const D3DXMATRIX m = world * view_projection;
        keep(fx->SetMatrix("mWVP", &m));
    } else {
        // The projection is not included because the pass's begin has already set it as "mP".
        const D3DXMATRIX m = world * view;
        keep(fx->SetMatrix("mWV", &m));
    }
    D3DXMATRIX texture0 = ShadowIdentity();
    std::uint32_t flags = 0;
    if (SUCCEEDED(device->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &flags)) &&
        flags != 0)
        device->GetTransform(D3DTS_TEXTURE0, &texture0);
    keep(fx->SetMatrix("mTex0", &texture0));
    return first;
}

HRESULT CShadowMap::Fit() {
    gfx::Device* device = owner_.device;
    if (!device || !effect || !effect->effect)
        return E_FAIL;
    // This must run before either pass changes the states. A second Fit without a Finish between
    // them would record the passes' own states as the ones to put back.
    for (std::size_t i = 0; i < kSavedStates.size(); ++i)
        saved_read_[i] = SUCCEEDED(device->GetRenderState(kSavedStates[i], &saved_states_[i]));
    gfx::Effect* fx = effect->effect.get();
    if (D3DXHANDLE technique = fx->GetTechniqueByName("RenderShadowScene"))
        fx->SetTechnique(technique);

    // The members themselves grow and stay grown. With a box of 0..100 in x and the eye at -20,
    // box_min.x becomes -20 and remains so after the eye returns, until the caller sets the box
    // again.
    D3DXVec3Minimize(&box_min, &box_min, &owner_.eye);
    D3DXVec3Maximize(&box_max, &box_max, &owner_.eye);
    tavrin::field::shadow_fit_input_t in;
    in.eye = owner_.eye;
    in.look_at = owner_.look_at;
    in.view = owner_.view;
    in.projection = owner_.projection;
    in.light_direction = light_direction;
    in.box_min = box_min;
    in.box_max = box_max;
    tavrin::field::shadow_fit_t fit;
    // Where no fit exists (the view along the light, nothing of the scene
    // in view) the previous matrices stay.
    if (tavrin::field::FitLightSpace(in, fit)) {
        light_view = fit.light_view;
        light_projection = fit.light_projection;
        last_fit = fit;
    }
    // The effect begins even when no fit was found. The passes then use the last good light
    // matrices, or identity if there has been none.
    return effect->Begin();
}

HRESULT CShadowMap::BeginCaster() {
    gfx::Device* device = owner_.device;
    gfx::Texture* target_texture = texture ? texture->texture2d() : nullptr;
    if (!target_texture || !device || !effect || !effect->effect)
        return E_FAIL;
    // A held `saved_depth_` is also the mark of an open caster pass. Without this step the shadow
    // map's own surfaces would be saved as the ones to restore.
    if (saved_depth_)
        EndCaster();
    device->GetViewport(&saved_viewport_);
    HRESULT hr = device->GetRenderTarget(0, saved_target_.out());
    if (SUCCEEDED(hr))
        hr = device->GetDepthStencilSurface(saved_depth_.out());
    // Both references are dropped so that EndCaster does not take this for an open pass. Direct3D
    // 9 also reports an error when no depth-stencil surface is bound, so the pass does not start
    // in that case.
    if (FAILED(hr)) {
        saved_target_.reset();
        saved_depth_.reset();
        return hr;
    }
    D3D_SetRenderTarget(texture.get());
    device->SetDepthStencilSurface(depth ? depth->surface.get() : nullptr);
    D3DSURFACE_DESC desc{};
    target_texture->GetLevelDesc(0, &desc);
    // The size comes from the texture itself. The viewport has to be set before the clear, which
    // reaches no further than the viewport.
    const D3DVIEWPORT9 viewport{0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
    device->SetViewport(&viewport);
    // The red channel clears to 1.0, the same far value as the depth clear, so texels that no
    // caster touches read as farthest from the light.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFFu, 1.0f, 0);

    device->SetRenderState(D3DRS_FOGENABLE, 0);
    device->SetRenderState(D3DRS_SPECULARENABLE, 0);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_DITHERENABLE, 0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

    gfx::Effect* fx = effect->effect.get();
    // These copies are what SetTransforms multiplies with, so the casters are drawn as the light
    // sees them.
    projection = light_projection;
    fx->SetMatrix("mP", &projection);
    view = light_view;
    view_projection = view * projection;
    return fx->BeginPass(0);
}

HRESULT CShadowMap::EndCaster() {
    gfx::Device* device = owner_.device;
    if (!saved_depth_ || !device)
        return E_FAIL;
    device->SetRenderTarget(0, saved_target_.get());
    device->SetDepthStencilSurface(saved_depth_.get());
    // Binding a render target resets the viewport to the whole target, so the saved viewport goes
    // back after it.
    device->SetViewport(&saved_viewport_);
    owner_.viewport = saved_viewport_;
    // Dropping the references closes the pass; a second call returns E_FAIL and does not end the
    // effect's pass again.
    saved_target_.reset();
    saved_depth_.reset();
    return effect && effect->effect ? effect->effect->EndPass() : E_FAIL;
}

HRESULT CShadowMap::BeginReceiver() {
    gfx::Device* device = owner_.device;
    gfx::Texture* shadow = texture ? texture->texture2d() : nullptr;
    if (!shadow || !device || !effect || !effect->effect)
        return E_FAIL;
    device->SetRenderState(D3DRS_FOGENABLE, 0);
    device->SetRenderState(D3DRS_SPECULARENABLE, 0);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_DITHERENABLE, 0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // The result is the frame's colour times the shader's output: a term of 0.5 over a frame value
    // of 0.8 gives 0.4, and a term of 1 leaves the pixel as it was.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);

    gfx::Effect* fx = effect->effect.get();
    fx->SetTexture("ShadowTex", shadow);
    D3DSURFACE_DESC desc{};
    shadow->GetLevelDesc(0, &desc);
    fx->SetFloat("TexSize", static_cast<float>(desc.Width));
    // Replaces the light's view left by the caster pass with the camera's, which SetTransforms
    // needs for the receivers.
    device->GetTransform(D3DTS_VIEW, &view);
    // There is no world transform in this product; a draw that has one gets its own "mLVP" through
    // SetTransforms with `with_light`.
    const D3DXMATRIX light = light_view * light_projection;
    fx->SetMatrix("mLVP", &light);
    device->GetTransform(D3DTS_PROJECTION, &projection);
    fx->SetMatrix("mP", &projection);
    view_projection = view * projection;
    fx->SetFloat("Bias", bias);
    return fx->BeginPass(1);
}

// The receiver pass binds no target of its own, so only the effect's pass ends here; the render
// states wait for Finish.
HRESULT CShadowMap::EndReceiver() {
    return effect && effect->effect ? effect->effect->EndPass() : E_FAIL;
}

HRESULT CShadowMap::Finish() {
    if (gfx::Device* device = owner_.device) {
        for (std::size_t i = 0; i < kSavedStates.size(); ++i) {
            // A state that Fit could not read has no known value, so it is left as the passes set
            // it.
            if (saved_read_[i])
                device->SetRenderState(kSavedStates[i], saved_states_[i]);
        }
    }
    // With the marks cleared, another Finish without a new Fit writes no old states to the device.
    saved_read_.fill(false);
    // D3DEffect::End clears the current-effect record under the resource
    // lock when this effect is current.
    return effect ? effect->End() : E_FAIL;
}
