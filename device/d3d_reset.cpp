// The device reset, the video-memory report and the owner's teardown: the
// walks over the registries of textures, planes, effects and surfaces.

#include <string>
#include <utility>
#include <vector>

#include "base/hresult.h"
#include "base/log.h"
#include "base/work_buffer.h"
#include "device/common/d3d_log.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_object.h"
#include "device/model/d3d_skinning.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_effect.h"
#include "device/texture/d3d_image_cache.h"
#include "device/texture/d3d_plane.h"
#include "device/texture/d3d_surface.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/d3dx_effect.h"

namespace {

constexpr const char16_t* kResetName = u"D3DApplication::Reset";

bool HasDefaultPoolSurfaces(const D3DPlane& plane) {
    return (plane.flags & D3DPlane::kHasSurfaces) && plane.pool == D3DPOOL_DEFAULT;
}

// A surface whose description was filled in by its creator; a shell whose
// creation failed has nothing to make again.
bool IsDefaultPoolSurface(const D3DSurface& surface) {
    const D3DSURFACE_DESC& d = surface.description;
    return d.Pool == D3DPOOL_DEFAULT && d.Width != 0 && d.Height != 0;
}

// A default-pool texture that was made once and has lost its device texture.
bool NeedsRestore(const D3DTexture& texture) {
    return texture.pool == D3DPOOL_DEFAULT && !texture.texture && texture.texture_width != 0 &&
           (texture.texture_height != 0 || (texture.flags & D3DTexture::kCube));
}

void LogNamedObjectFailure(HRESULT hr, const std::u16string& name) {
    LogPrintfW(u"%S: %S \"%s\"", "", GetHResultText(hr), name.empty() ? u"no name" : name);
}

template <class Set>
std::vector<typename Set::value_type> Snapshot(const Set& set) {
    return std::vector<typename Set::value_type>(set.begin(), set.end());
}

// After the device reset: the objects made again, in order, up to the first
// failure.
HRESULT RestoreDeviceObjects(gfx::Device* device) {
    for (D3DEffect* effect : Snapshot(D3D_EffectSet())) {
        if (!effect->effect)
            continue;
        const HRESULT hr = effect->effect->OnResetDevice();
        if (FAILED(hr))
            return hr;
    }
    for (D3DTexture* texture : Snapshot(D3D_TextureSet())) {
        if (!NeedsRestore(*texture))
            continue;
        const HRESULT hr = texture->Restore();
        if (FAILED(hr))
            return hr;
    }
    for (D3DPlane* plane : Snapshot(D3D_PlaneList())) {
        if (!HasDefaultPoolSurfaces(*plane) || !plane->shadow_surface)
            continue;
        HRESULT hr = D3D_OK;
        if (!plane->surface) {
            D3DSURFACE_DESC shadow{};
            hr = plane->shadow_surface->GetDesc(&shadow);
            if (SUCCEEDED(hr)) {
                hr = device->CreateOffscreenPlainSurface(shadow.Width, shadow.Height, shadow.Format,
                                                         D3DPOOL_DEFAULT, plane->surface.out());
            }
        }
        if (SUCCEEDED(hr))
            hr = device->UpdateSurface(plane->shadow_surface.get(), nullptr, plane->surface.get(),
                                       nullptr);
        if (FAILED(hr)) {
            LogNamedObjectFailure(hr, plane->name.value_or(u""));
            return hr;
        }
    }
    for (D3DSurface* surface : Snapshot(D3D_SurfaceSet())) {
        if (!IsDefaultPoolSurface(*surface) || surface->surface)
            continue;
        const D3DSURFACE_DESC& d = surface->description;
        HRESULT hr;
        if (surface->lockable != -1) {
            hr = device->CreateRenderTarget(d.Width, d.Height, d.Format, d.MultiSampleType,
                                            d.MultiSampleQuality, surface->lockable != 0,
                                            surface->surface.out());
        } else if (surface->discard != -1) {
            hr = device->CreateDepthStencilSurface(d.Width, d.Height, d.Format, d.MultiSampleType,
                                                   d.MultiSampleQuality, surface->discard != 0,
                                                   surface->surface.out());
        } else {
            hr = device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_DEFAULT,
                                                     surface->surface.out());
        }
        if (FAILED(hr)) {
            surface->surface.reset();
            LogNamedObjectFailure(hr, surface->name);
            return hr;
        }
    }
    return D3D_OK;
}

// Before the device reset: every default-pool device object let go, since a
// device cannot reset while any exists.
void ReleaseDeviceObjects() {
    for (D3DEffect* effect : D3D_EffectSet()) {
        if (effect->effect)
            effect->effect->OnLostDevice();
    }
    for (D3DSurface* surface : D3D_SurfaceSet()) {
        if (surface->description.Pool == D3DPOOL_DEFAULT)
            surface->surface.reset();
    }
    for (D3DPlane* plane : D3D_PlaneList()) {
        if (HasDefaultPoolSurfaces(*plane))
            plane->surface.reset();
    }
    for (D3DTexture* texture : Snapshot(D3D_TextureSet())) {
        if (!texture->texture || texture->pool != D3DPOOL_DEFAULT)
            continue;
        texture->Save();
        texture->texture->Release();
        texture->texture = nullptr;
    }
}

// The teardown of one registry member: its device objects go and it leaves
// the registry; the object itself stays for whoever still holds it.
void EmptyEffect(D3DEffect* effect) {
    if (D3D_CurrentEffect == effect)
        effect->End();
    effect->effect.reset();
    D3D_EffectSet().erase(effect);
}

void EmptySurface(D3DSurface* surface) {
    surface->surface.reset();
    D3D_SurfaceSet().erase(surface);
}

void EmptyPlane(D3DPlane* plane) {
    plane->surface.reset();
    plane->shadow_surface.reset();
    plane->ReleaseVB();
    // The texture goes after the plane lets go of it: its release may empty
    // the texture's registry entry.
    Ref<D3DTexture> texture = std::move(plane->texture);
    plane->flags &= ~(D3DPlane::kHasTexture | D3DPlane::kHasSurfaces);
    texture.reset();
    D3DPlaneList& list = D3D_PlaneList();
    list.remove(plane);
}

void EmptyTexture(D3DTexture* texture) {
    if (texture->texture) {
        texture->texture->Release();
        texture->texture = nullptr;
    }
    texture->saved.reset();
    texture->Unregister();
    D3D_TextureSet().erase(texture);
}

// Empties a registry member by member. Each member is held for the call, so
// that a release the emptying causes (a plane's texture, say) cannot free
// it underneath.
template <class Object, class Registry, class Empty>
void EmptyRegistry(Registry& registry, Empty empty) {
    while (!registry.empty()) {
        Object* object = *registry.begin();
        object->AddRef();
        empty(object);
        object->Release();
    }
}

}  // namespace

D3DDeviceLocks::D3DDeviceLocks() {
    D3D_ModelLock().Enter();
    D3D_FontLock().Enter();
    D3DResourceLock.Enter();
}

D3DDeviceLocks::~D3DDeviceLocks() {
    D3DResourceLock.Leave();
    D3D_FontLock().Leave();
    D3D_ModelLock().Leave();
}

HRESULT D3DApplication::Reset(const D3DPRESENT_PARAMETERS* parameters) {
    // The callbacks restore glyph pages (font lock) and others' objects.
    D3DDeviceLocks locks;
    if (!device) {
        LogDeviceFailure(kResetName, E_FAIL);
        return E_FAIL;
    }
    HRESULT hr = device->TestCooperativeLevel();
    if (hr == D3DERR_DEVICELOST) {
        LogDeviceFailure(kResetName, hr);
        return hr;
    }

    D3D_RunDeviceCallbacks(0, 0);
    ReleaseDeviceObjects();

    if (parameters)
        present_parameters = *parameters;
    D3DPRESENT_PARAMETERS& pp = present_parameters;
    D3DDISPLAYMODEEX fullscreen{24,
                                pp.BackBufferWidth,
                                pp.BackBufferHeight,
                                pp.FullScreen_RefreshRateInHz,
                                pp.BackBufferFormat,
                                0};
    hr = device->ResetEx(&pp, pp.Windowed ? nullptr : &fullscreen);
    if (SUCCEEDED(hr))
        hr = RestoreDeviceObjects(device);

    int ok = 0;
    if (FAILED(hr)) {
        LogDeviceFailure(kResetName, hr);
    } else {
        D3D_ReportDisplayMode();
        ok = 1;
    }
    D3D_RunDeviceCallbacks(1, ok);
    return hr;
}

void D3D_DispInfo() {
    // The model lock first: the report also waits for a model load or
    // skinning step in progress on another thread.
    D3DDeviceLocks locks;
    D3DApplication* app = g_D3DApplication;
    gfx::Device* device = app ? app->device : nullptr;
    if (!device) {
        LogDeviceFailure(u"D3D_DispInfo", E_FAIL);
        return;
    }
    std::uint64_t texture_memory = 0;
    const HRESULT texture_hr = device->GetAvailableTextureMem(&texture_memory);
    if (SUCCEEDED(texture_hr)) {
        LogPrintfW(u"\r\n%-24s: %s", "AvailableTextureMem", FormatByteSizeUnsigned(texture_memory));
    } else {
        LogPrintfW(u"\r\n%-24s: %s", "AvailableTextureMem", GetHResultText(texture_hr));
    }

    struct Row {
        std::uint32_t caps;
        const char* name;
    };
    static constexpr Row kRows[] = {
        {DDSCAPS_VIDEOMEMORY, "Video Memory"},
        {DDSCAPS_LOCALVIDMEM, "Local Video Memory"},
        {DDSCAPS_NONLOCALVIDMEM, "Non-Local Video Memory"},
        {DDSCAPS_TEXTURE, "Texture Memory"},
    };
    for (const Row& row : kRows) {
        std::uint64_t total = 0;
        std::uint64_t free = 0;
        const HRESULT hr = device->GetAvailableVidMem(row.caps, &total, &free);
        if (SUCCEEDED(hr)) {
            // Two work buffers: the second call must not reuse the first's.
            const std::string total_text = FormatByteSizeUnsigned(total);
            LogPrintfW(u"%-24s: %s(free: %s)", row.name, total_text, FormatByteSizeUnsigned(free));
        } else {
            LogPrintfW(u"%-24s: %s", row.name, GetHResultText(hr));
        }
    }
}

D3DApplication::~D3DApplication() {
    // Workers first, with no lock held: one may be waiting for the model lock.
    D3D_StopSkinWorkers();
    D3DDeviceLocks locks;
    DestroyAllFonts();
    D3D_ReleaseAllModels();
    EmptyRegistry<D3DEffect>(D3D_EffectSet(), EmptyEffect);
    EmptyRegistry<D3DSurface>(D3D_SurfaceSet(), EmptySurface);
    EmptyRegistry<D3DPlane>(D3D_PlaneList(), EmptyPlane);
    EmptyRegistry<D3DTexture>(D3D_TextureSet(), EmptyTexture);
    D3D_ClearImageCache();
    D3D_ReleaseImageDecoders();
    if (device && g_D3DApplication == this)
        D3D_ReportProgramCache();
    if (device)
        device->Release();
    device = nullptr;
    if (d3d)
        d3d->Release();
    d3d = nullptr;
    if (g_D3DApplication == this)
        g_D3DApplication = nullptr;
}
