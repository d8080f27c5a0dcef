/*
 * Resets the Direct3D device in place, with ResetEx bracketed by the two phases of the device
 * callbacks.
 */
#include "app/device_reset.h"

#include "device/d3d_application.h"
#include "device/d3d_log.h"
#include "device/gfx.h"

HRESULT ResetDeviceWithPresentParameters() {
    D3DApplication* app = g_D3DApplication;
    if (!app || !app->device)
        return E_FAIL;
    D3D_RunDeviceCallbacks(0, 0);
    D3DPRESENT_PARAMETERS& pp = app->present_parameters;
    D3DDISPLAYMODEEX fullscreen{24,
                                pp.BackBufferWidth,
                                pp.BackBufferHeight,
                                pp.FullScreen_RefreshRateInHz,
                                pp.BackBufferFormat,
                                0};
    // ResetEx takes a display mode only for full screen and a null pointer when windowed. After a
    // failure phase 1 still runs, with 0, before the HRESULT is returned.
    const HRESULT hr = app->device->ResetEx(&pp, pp.Windowed ? nullptr : &fullscreen);
    if (FAILED(hr))
        LogDeviceFailure(u"D3DApplication::Reset", hr);
    D3D_RunDeviceCallbacks(1, SUCCEEDED(hr) ? 1 : 0);
    return hr;
}
