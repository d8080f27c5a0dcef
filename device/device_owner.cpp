/*
 * Swaps the global owner for a new one holding a Direct3D object. The registries are built first
 * because the old owner's destructor walks them.
 */
#include "device/device_owner.h"

#include <new>

#include "device/device_globals.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"

namespace {

// One creation attempt; success needs a non-negative result and an object.
bool TryCreate(bool use_9on12, gfx::Direct3D** out) {
    gfx::EntryPoints& entry = gfx::CurrentEntryPoints();
    *out = nullptr;
    const HRESULT hr = use_9on12 ? entry.Create9On12Ex(D3D_SDK_VERSION, true, out)
                                 : entry.Create9Ex(D3D_SDK_VERSION, out);
    if (SUCCEEDED(hr) && *out)
        return true;
    // A failing result may still come with an object; releasing it here keeps the next attempt
    // from leaking it.
    if (*out)
        (*out)->Release();
    *out = nullptr;
    return false;
}

}  // namespace

bool D3D_CreateDirect3D(bool prefer9On12) {
    D3D_InitGlobals();
    delete g_D3DApplication;
    g_D3DApplication = new (std::nothrow) D3DApplication();
    if (!g_D3DApplication)
        return false;

    const bool offers_9on12 = gfx::CurrentEntryPoints().Offers9On12();
    gfx::Direct3D* d3d = nullptr;
    bool ok;
    if (!offers_9on12) {
        ok = TryCreate(false, &d3d);
    } else {
        // With prefer9On12 false, the plain creation runs first and 9-on-12 only if that fails.
        ok = TryCreate(prefer9On12, &d3d) || TryCreate(!prefer9On12, &d3d);
    }
    if (!ok) {
        // The destructor also sets g_D3DApplication to null.
        delete g_D3DApplication;
        return false;
    }
    g_D3DApplication->d3d = d3d;
    return true;
}
