/*
 * Routes the program's graphics entry points to one shared recorder, then creates Direct3D and a
 * windowed device on it.
 */
#include "fuzz/recording_device.h"

#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/recording.h"
#include "fuzz/fuzz_support.h"

namespace fuzz_support {

gfx::RecordingBackend& Recorder() {
    // Never deleted, so the recorder outlives static destruction at exit.
    static gfx::RecordingBackend* const recorder = new gfx::RecordingBackend;
    return *recorder;
}

bool OpenRecordingDevice(bool depth) {
    UseWorkFolderAsProgram();
    // Comes before D3D_CreateDirect3D so that creation already goes through the recorder.
    gfx::UseEntryPoints(&Recorder());
    if (!D3D_CreateDirect3D(false))
        return false;
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 320;
    p.BackBufferHeight = 240;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = 1;
    // Otherwise the zeroed parameters leave the automatic depth buffer off.
    if (depth) {
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
    }
    return D3DApp::SetDevice(&p, D3DDEVTYPE_HAL) == D3D_OK;
}

}  // namespace fuzz_support
