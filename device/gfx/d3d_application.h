#pragma once

// The one owner of the Direct3D object and its device. Every device-layer
// object reaches the device through the owner, and registers with the
// registries that a device reset walks. The application shell creates the
// Direct3D object at start-up (`D3D_CreateDirect3D`, device/device_owner.h), the device once the
// main window exists (`D3DApp::SetDevice`), and tears the owner down at exit.
//
// The drawing back end behind the Direct3D object is the one installed with
// gfx::UseEntryPoints (device/backend.h): OpenGL unless a test installed the
// recorder.

#include <cstdint>

#include "base/lock.h"
#include "base/math/d3dx_math.h"
#include "device/gfx/d3d_records.h"

namespace gfx {
class Direct3D;
class Device;
}  // namespace gfx

class D3DApplication {
public:
    // Zero-filled: no Direct3D object, no device.
    D3DApplication();
    // Teardown (device/d3d_reset.cpp): stops the skinning workers, then,
    // under the device locks (D3DDeviceLocks), destroys the fonts and models, empties the effect
    // set, surface set, plane list, texture set and name registry, clears the image cache, lets the
    // image decoders go and releases the device and the Direct3D object; when this is the published
    // owner, the global pointer becomes null. Objects that someone still holds lose their device
    // objects and leave the registries, but live on as empty shells until their last release.
    ~D3DApplication();
    D3DApplication(const D3DApplication&) = delete;
    D3DApplication& operator=(const D3DApplication&) = delete;

    // Reads the capabilities of `adapter` and `deviceType` into the owner and
    // checks full-screen X8R8G8B8 (check flag bit 0) and windowed operation in
    // the desktop format (bit 1). A check has passed when the result is not
    // negative and caps.DeviceType is non-zero.
    HRESULT CheckDevice(std::uint32_t adapter, D3DDEVTYPE deviceType);

    // The device reset (device/d3d_reset.cpp), under the device locks
    // (D3DDeviceLocks), the callbacks included. A lost
    // device gives D3DERR_DEVICELOST and nothing else happens. Otherwise the
    // device callbacks hear (0, 0, data); every default-pool object of the
    // registries gives up its device object (textures are saved first); the
    // device is reset with `parameters` (null: the stored ones), then the
    // effects, textures, plane surfaces and surfaces are made again in that
    // order, stopping at the first failure; the callbacks hear (1, ok, data)
    // with ok 1 only when everything succeeded. Returns the first failure's
    // code or the success code.
    HRESULT Reset(const D3DPRESENT_PARAMETERS* parameters);

    gfx::Direct3D* d3d = nullptr;   // owned
    gfx::Device* device = nullptr;  // owned; null until D3DApp::SetDevice succeeds
    std::uint32_t adapter = 0;
    D3DPRESENT_PARAMETERS present_parameters{};  // as the device was created or last reset
    D3DDEVTYPE device_type{};
    // Bit 0: full screen with an X8R8G8B8 back buffer possible; bit 1:
    // windowed in the desktop format possible. Never cleared while the owner
    // lives.
    std::uint32_t check_flags = 0;
    D3DCAPS9 caps{};  // caps.DeviceType is 0 until a check succeeded
    D3DADAPTER_IDENTIFIER9 adapter_identifier{};

    // As last given to D3D_SetProjection: field of view (radians), aspect,
    // near, far.
    float projection_fov = 0.0f;
    float projection_aspect = 0.0f;
    float projection_near = 0.0f;
    float projection_far = 0.0f;
    // As last given to D3D_SetCamera.
    D3DXVECTOR3 eye;
    D3DXVECTOR3 look_at;
    D3DXVECTOR3 up;
    D3DXMATRIXA16 world;
    D3DXMATRIXA16 view;
    D3DXMATRIXA16 projection;
    // The last viewport set or read back; MinZ..MaxZ is the visible depth
    // range.
    D3DVIEWPORT9 viewport{};

    // Derived by D3D_UpdateSceneMatrices from view, projection and viewport.
    D3DXVECTOR3 view_direction;     // look_at - eye, normalised
    float unit_screen_size = 0.0f;  // pixels across one unit at the projection's unit distance
    D3DXMATRIX viewport_matrix;     // clip space to pixels
    D3DXMATRIX view_projection;     // view x projection
    D3DXMATRIX scene_to_screen;     // world point to pixel x, y and depth
    const D3DXMATRIX* inverse_valid = nullptr;  // non-null when scene_to_screen inverted
    D3DXMATRIX screen_to_scene;
};

// The published owner; null when there is none.
extern D3DApplication* g_D3DApplication;

// Guards the owner and every device-resource registry; re-entrant. Last in
// the device layer's lock order (see D3DDeviceLocks in device/device_owner.h).
extern CCriticalSection D3DResourceLock;

namespace D3DApp {

// Where the device is created: the main window (a native window of the
// window layer; null lets the back end make a hidden window of its own) and
// the adapter number of the settings (0 by default).
void SetMainWindow(void* native_window);
void SetAdapterNumber(std::uint32_t adapter);

// Creates the device for the main window on the adapter of the settings,
// with `parameters` (null: the owner's stored ones), and writes the device
// report to the log. E_FAIL without an owner or Direct3D object.
HRESULT SetDevice(const D3DPRESENT_PARAMETERS* parameters, D3DDEVTYPE deviceType);

}  // namespace D3DApp

// Logs the current display mode, back buffer and depth buffer.
void D3D_ReportDisplayMode();

// Logs the figures of the device's cache of generated fixed-function
// programs (how many it holds, and how many draws found theirs compiled);
// nothing for a back end without one. Part of the device report, and
// written again at teardown with the whole run's figures.
void D3D_ReportProgramCache();

// Logs the video-memory report: the free texture memory, then the total and
// free bytes of each kind of video memory, as far as the driver tells them.
void D3D_DispInfo();

// Device callbacks: called with (0, 0, data) before a reset releases device
// objects and (1, ok, data) after it.
using D3DDeviceCallback = void (*)(int phase, int ok, void* data);

// Appends a pair; the same pair may be registered more than once.
void D3D_AddDeviceCallback(D3DDeviceCallback function, void* data);
// Removes the first pair equal in both members: 1, or 0 when none is.
int D3D_RemoveDeviceCallback(D3DDeviceCallback function, void* data);
// Calls every registered pair in order of registration with (phase, ok,
// data). Pairs added or removed by a callback take effect from the next run.
void D3D_RunDeviceCallbacks(int phase, int ok);
