#pragma once

// Field maps on the recording back end: a device with a depth buffer of the
// test's choice, a program folder whose files the test writes (meshes made
// by the screen kit's .x writer, material files, PNG textures), the log in
// a file of its own, the program's preparation hook in the model layer, and
// a field state of the test's own. Shared by the field map and stage tests.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/recording.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/model_instance.h"
#include "device/owner_fixture.h"
#include "field/field_install.h"
#include "field/map/field_map.h"
#include "field/map/field_material.h"
#include "platform/png_writer.h"
#include "support/file_tree.h"
#include "tools/screen_kit/x_text.h"

namespace field_map_testing {

// A flat square of side 5 around its origin at height `y` facing up, in one
// material named `material` (with `texture` when not empty).
inline std::string quad_model(const std::string& material, float y = 0.0f,
                              const std::string& texture = {},
                              screen_kit::x_vector_t normal = {0.0f, 1.0f, 0.0f}) {
    screen_kit::x_mesh_t mesh;
    mesh.name = "Quad";
    mesh.materials = {{material, 0xFF808080u, texture}};
    mesh.add_quad({-2.5f, y, -2.5f}, {-2.5f, y, 2.5f}, {2.5f, y, 2.5f}, {2.5f, y, -2.5f}, normal,
                  0);
    screen_kit::x_frame_t frame;
    frame.name = "Quad";
    frame.meshes.push_back(std::move(mesh));
    return screen_kit::write_x_text({frame});
}

// A 2 x 2 PNG in one colour.
inline std::string png_bytes(std::uint32_t argb = 0xFF4080C0u) {
    const std::vector<std::uint32_t> pixels(4, argb);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(platform::encode_png(2, 2, pixels, true, &bytes));
    return std::string(bytes.begin(), bytes.end());
}

// The mesh containers of a model's object, in walk order.
inline std::vector<D3DMesh*> meshes_of(const CModel& model) {
    std::vector<D3DMesh*> found;
    if (!model.object)
        return found;
    D3DObject::VisitMeshContainers(
        model.object->root,
        [](D3DMesh* mesh, void* argument) {
            static_cast<std::vector<D3DMesh*>*>(argument)->push_back(mesh);
            return 1;
        },
        &found);
    return found;
}

// The subset record of material `index` of the model's first container.
inline D3DSubsetRecord* record_of(const CModel& model, std::uint32_t index = 0) {
    const std::vector<D3DMesh*> meshes = meshes_of(model);
    if (meshes.empty() || !meshes[0]->subset_records ||
        index >= meshes[0]->subset_records->records.size())
        return nullptr;
    return &meshes[0]->subset_records->records[index];
}

inline SFieldMaterialExtend* extend_of(const D3DSubsetRecord* record) {
    return record ? dynamic_cast<SFieldMaterialExtend*>(record->data.get()) : nullptr;
}

class field_device_test : public ::testing::Test {
protected:
    void SetUp() override { open_device(D3DFMT_D24S8); }

    void TearDown() override {
        close();
        CModel::Pass() = ModelPassState{};
        if (g_D3DApplication) {
            EXPECT_TRUE(D3D_LiveObjects().empty()) << "a test left a model behind";
            D3D_ShutdownModels();
            delete g_D3DApplication;
        }
        gfx::UseEntryPoints(nullptr);
        D3D_ShaderEnableSetting = saved_shader_setting_;
    }

    // Whatever the test holds of the device's objects, released before the
    // device goes.
    virtual void close() {}

    // A 1280 x 720 device whose depth buffer is `depth`, with the field's
    // preparation hook for the models loaded on it.
    void open_device(D3DFORMAT depth) {
        gfx::UseEntryPoints(&recorder_);
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = device_testing::OwnerParameters();
        p.AutoDepthStencilFormat = depth;
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        CModel::Pass() = ModelPassState{};
        CModel::Pass().prepare = &tavrin::field::prepare_field_subset;
    }

    // The device again with another depth buffer (nothing may be loaded).
    void reopen_device(D3DFORMAT depth) {
        D3D_ShutdownModels();
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
        open_device(depth);
    }

    std::vector<std::string> log_lines() const { return log_.Lines(); }

    file_testing::LogLines log_;
    file_testing::FileTree tree_{"en-US"};
    gfx::RecordingBackend recorder_;
    std::int32_t saved_shader_setting_ = D3D_ShaderEnableSetting;
};

}  // namespace field_map_testing
