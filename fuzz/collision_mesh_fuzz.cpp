// Collision meshes loaded as the game loads them (device/collision_mesh.h):
// the input is the .x file "mesh\fuzz.x" (text, binary or compressed), read
// through Collision_Load into its face, adjacency and outline tables on the
// recording back end's device.

#include "device/collision_mesh.h"
#include "device/d3d_application.h"
#include "device/d3d_constants.h"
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
    return D3DApp::SetDevice(&p, D3DDEVTYPE_HAL) == D3D_OK ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::WriteWorkFile("mesh/fuzz.x", {data, size});
    CollisionMesh* mesh = nullptr;
    if (SUCCEEDED(Collision_Load(&mesh, u"mesh\\fuzz.x")))
        delete mesh;
    Recorder().ClearCalls();
    return 0;
}
