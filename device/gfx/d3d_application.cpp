/*
 * Defines the published owner pointer and the resource lock, checks what an adapter can do, and
 * keeps the list of device callbacks. Adding, removing and running callbacks each take the lock,
 * so one thread at a time touches the list. CheckDevice takes no lock itself and leaves its
 * findings in the owner's fields.
 */
#include "device/gfx/d3d_application.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "device/common/d3d_log.h"
#include "device/gfx/backend.h"
#include "device/gfx/gfx.h"

namespace {

// Built on first use, so a callback can be registered during static initialisation. Callers hold
// D3DResourceLock.
std::vector<std::pair<D3DDeviceCallback, void*>>& DeviceCallbacks() {
    static std::vector<std::pair<D3DDeviceCallback, void*>> list;
    return list;
}

}  // namespace

D3DApplication* g_D3DApplication = nullptr;
constinit CCriticalSection D3DResourceLock("D3DResourceLock");

D3DApplication::D3DApplication() = default;

HRESULT D3DApplication::CheckDevice(std::uint32_t adapter_number, D3DDEVTYPE deviceType) {
    // Cleared first, so that without a Direct3D object no capabilities of an earlier check seem
    // current.
    caps.DeviceType = static_cast<D3DDEVTYPE>(0);
    if (!d3d) {
        LogDeviceFailure(u"", E_FAIL);
        return E_FAIL;
    }
    HRESULT hr = d3d->GetDeviceCaps(adapter_number, deviceType, &caps);
    D3DDISPLAYMODE desktop{};
    if (SUCCEEDED(hr))
        hr = d3d->GetAdapterDisplayMode(adapter_number, &desktop);
    if (SUCCEEDED(hr)) {
        // Full screen is optional: its failure only leaves bit 0 clear.
        if (SUCCEEDED(d3d->CheckDeviceType(adapter_number, deviceType, D3DFMT_X8R8G8B8,
                                           D3DFMT_X8R8G8B8, false)))
            check_flags |= 1;
        // From here the windowed check alone decides the result; adapter and device_type are
        // stored even when it fails.
        hr = d3d->CheckDeviceType(adapter_number, deviceType, desktop.Format, desktop.Format, true);
        adapter = adapter_number;
        device_type = deviceType;
        if (SUCCEEDED(hr)) {
            check_flags |= 2;
            return hr;
        }
    }
    LogDeviceFailure(u"", hr);
    return hr;
}

void D3D_AddDeviceCallback(D3DDeviceCallback function, void* data) {
    CCriticalSectionScope lock(D3DResourceLock);
    DeviceCallbacks().emplace_back(function, data);
}

int D3D_RemoveDeviceCallback(D3DDeviceCallback function, void* data) {
    CCriticalSectionScope lock(D3DResourceLock);
    auto& list = DeviceCallbacks();
    const auto it = std::find(list.begin(), list.end(), std::make_pair(function, data));
    if (it == list.end())
        return 0;
    list.erase(it);
    return 1;
}

void D3D_RunDeviceCallbacks(int phase, int ok) {
    // Held through the calls as well; being re-entrant, it lets a callback change the list on this
    // thread.
    CCriticalSectionScope lock(D3DResourceLock);
    // A copy: a callback may add or remove pairs.
    const auto list = DeviceCallbacks();
    for (const auto& [function, data] : list) {
        if (function)
            function(phase, ok, data);
    }
}
