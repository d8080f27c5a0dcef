// .x models loaded as the game loads them (device/d3d_object.h): the input
// is the file "mesh\fuzz.x", read through D3D_LoadObject into frames, meshes,
// skinning, animation and the program's own placement, event and material
// data, on the recording back end's device.

#include "device/d3d_application.h"
#include "device/d3d_constants.h"
#include "device/d3d_object.h"
#include "device/recording.h"
#include "fuzz/fuzz_support.h"

namespace {

gfx::RecordingBackend& Recorder() {
    static gfx::RecordingBackend* const recorder = new gfx::RecordingBackend;
    return *recorder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    gfx::UseEntryPoints(&Recorder());
    if (!D3D_CreateDirect3D(false))
        return 1;
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 320;
    p.BackBufferHeight = 240;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = 1;
    p.EnableAutoDepthStencil = 1;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    return D3DApp::SetDevice(&p, D3DDEVTYPE_HAL) == D3D_OK ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::WriteWorkFile("mesh/fuzz.x", {data, size});
    D3DObject* object = nullptr;
    if (D3D_LoadObject(u"mesh\\fuzz.x", &object, 0) == S_OK && object != nullptr)
        object->Release();
    Recorder().ClearCalls();
    return 0;
}
