// Field maps loading a mesh with its material file (field/map): byte 0
// gives the device's limits (bit 0 pixel shaders, bit 1 vertex shaders, bit
// 2 a stencil), the next four bytes the length of the material file, which
// follows; the rest is the .x file "mesh\map\fuzz.x" (text, binary or
// compressed). Every prepared material keeps a blend mode and flags the
// device allows, and the field's state is released with its last map.

#include <cmath>
#include <cstdint>
#include <memory>

#include "device/gfx/recording.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/model_instance.h"
#include "field/map/field_map.h"
#include "field/map/field_material.h"
#include "field/map/xfile_extend.h"
#include "field/render/field_material_draw.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/recording_device.h"

namespace {

using fuzz_support::Check;

tavrin::field::field_device_caps_t g_caps;

HRESULT Prepare(CModel* model, D3DFrame*, D3DMesh* mesh, D3DSubsetRecord* record,
                ModelRenderContext* context) {
    return tavrin::field::PrepareFieldSubset(model, mesh, record, context, g_caps,
                                             tavrin::field::kFieldMaterialDraws);
}

void CheckRecords(const CModel& model) {
    D3DObject::VisitMeshContainers(
        model.object->root,
        [](D3DMesh* mesh, void*) {
            if (!mesh->subset_records)
                return 1;
            for (const D3DSubsetRecord& record : mesh->subset_records->records) {
                if (!record.data)
                    continue;
                Check(record.layer < BLEND_COUNT);
                Check(record.draw != nullptr);
                if (!g_caps.stencil)
                    Check((record.pass_mask & (MATERIAL_POCKET | MATERIAL_CLIP)) == 0);
                if (!g_caps.pixel_shader_20 || !g_caps.vertex_shader_20)
                    Check((record.pass_mask & ~tavrin::field::kWithoutVertexShaders) == 0);
            }
            return 1;
        },
        nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!fuzz_support::OpenRecordingDevice(true))
        return 1;
    CModel::Pass().prepare = &Prepare;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Input input(data, size);
    const std::uint8_t limits = input.Byte();
    g_caps = {(limits & 1) != 0, (limits & 2) != 0, (limits & 4) != 0};
    const std::uint32_t length = input.U32();
    fuzz_support::WriteWorkFile("mesh/map/fuzz.txt", input.Take(length));
    fuzz_support::WriteWorkFile("mesh/map/fuzz.x", input.Rest());
    {
        tavrin::field::field_state_t state;
        const Ref<tavrin::field::CFieldMap> map =
            Ref<tavrin::field::CFieldMap>::adopt(new tavrin::field::CFieldMap(state));
        const std::unique_ptr<CXFileExtend> extension =
            LoadMaterialExtendFile(u"mesh\\map\\fuzz.x");
        const Ref<CModel> model =
            map->Load(u"mesh\\map\\fuzz.x", extension.get(), nullptr, nullptr, false, 0);
        if (model) {
            CheckRecords(*model);
            Check((state.features & tavrin::field::kFeaturesOfEveryFile) ==
                  tavrin::field::kFeaturesOfEveryFile);
            // A second load of the file adds nothing.
            const std::uint32_t features = state.features;
            const Ref<CModel> again =
                map->Load(u"mesh\\map\\fuzz.x", extension.get(), nullptr, nullptr, false, 0);
            Check(state.features == features);
        }
    }
    fuzz_support::Recorder().ClearCalls();
    return 0;
}
