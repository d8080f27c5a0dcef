// .x models loaded as the game loads them (device/d3d_object.h): the input
// is the file "mesh\fuzz.x", read through D3D_LoadObject into frames, meshes,
// skinning, animation and the program's own placement, event and material
// data, on the recording back end's device.

#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/recording.h"
#include "device/model/d3d_object.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/recording_device.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return fuzz_support::OpenRecordingDevice(true) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::WriteWorkFile("mesh/fuzz.x", {data, size});
    D3DObject* object = nullptr;
    if (D3D_LoadObject(u"mesh\\fuzz.x", &object, 0) == S_OK && object != nullptr)
        object->Release();
    fuzz_support::Recorder().ClearCalls();
    return 0;
}
