#pragma once

// Models on the recording back end: a program folder holding the .x
// fixtures under "mesh\", a device owner with a 1280x720 device, and the
// log in a file of its own.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/recording.h"
#include "device/model/d3d_object.h"
#include "owner_fixture.h"
#include "support/file_tree.h"
#include "x_fixtures.h"

namespace model_testing {

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        gfx::UseEntryPoints(&recorder_);
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        const D3DPRESENT_PARAMETERS p = device_testing::OwnerParameters();
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        recorder_.ClearCalls();
        tree_.Write("mesh/two_bone_bar.x", x_fixtures::ReadFixture("two_bone_bar.x"));
    }

    void TearDown() override {
        EXPECT_TRUE(D3D_LiveObjects().empty()) << "a test left a model behind";
        D3D_ShutdownModels();
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
    }

    // Loads a model; fails the test when it does not load.
    D3DObject* Load(const char16_t* path, std::uint32_t options = 0) {
        D3DObject* object = nullptr;
        EXPECT_EQ(D3D_LoadObject(path, &object, options), S_OK);
        return object;
    }

    // Writes `text` as a model file and loads it; the result of the load.
    HRESULT LoadText(const std::string& relative, const std::string& text, D3DObject** out) {
        tree_.Write(relative, text);
        std::u16string path;
        for (char c : relative)
            path.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
        return D3D_LoadObject(path.c_str(), out, 0);
    }

    std::vector<std::string> Log() const { return log_.Lines(); }

    file_testing::LogLines log_;
    file_testing::FileTree tree_;
    gfx::RecordingBackend recorder_;
};

// The text of the two-bone fixture with `from` replaced by `to` (the first
// occurrence), for variants of it.
inline std::string FixtureWith(const std::string& from, const std::string& to) {
    std::string text = x_fixtures::ReadFixture("two_bone_bar.x");
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The last mesh container of the model's frame tree (the only one of the
// fixtures' one-mesh models); null without any.
inline D3DMesh* FirstMesh(D3DObject* object) {
    D3DMesh* found = nullptr;
    D3DObject::VisitMeshContainers(
        object->root,
        [](D3DMesh* mesh, void* argument) {
            *static_cast<D3DMesh**>(argument) = mesh;
            return 0;
        },
        &found);
    return found;
}

}  // namespace model_testing
