// Collision meshes loaded as the game loads them (device/collision_mesh.h):
// the input is the .x file "mesh\fuzz.x" (text, binary or compressed), read
// through Collision_Load into its face, adjacency and outline tables on the
// recording back end's device.

#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/recording.h"
#include "device/model/collision_mesh.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/recording_device.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return fuzz_support::OpenRecordingDevice(false) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::WriteWorkFile("mesh/fuzz.x", {data, size});
    CollisionMesh* mesh = nullptr;
    if (SUCCEEDED(Collision_Load(&mesh, u"mesh\\fuzz.x")))
        delete mesh;
    fuzz_support::Recorder().ClearCalls();
    return 0;
}
