#pragma once

// The field's renderer on the recording back end: the field map fixture's
// device and program folder, the field's shader effects registered and
// their files written, a camera over the scene, and helpers to load field
// meshes and to make the shadow map and the field shader's holder.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_scene.h"
#include "device/texture/d3d_effect.h"
#include "field/map/field_map_fixture.h"
#include "field/map/xfile_extend.h"
#include "field/render/field_effects.h"
#include "field/render/field_shader.h"
#include "field/render/shadow_map.h"

namespace field_render_testing {

class field_render_test : public field_map_testing::field_device_test {
protected:
    void SetUp() override {
        field_device_test::SetUp();
        tavrin::field::RegisterFieldEffects();
        tree_.Write("shader/NormalMap.fxo", "// the field material effect\n");
        tree_.Write("shader/ShadowMap.fxo", "// the shadow effect\n");
        look_at(D3DXVECTOR3(50.0f, 60.0f, -60.0f), D3DXVECTOR3(50.0f, 0.0f, 10.0f));
    }

    void close() override {
        models_.clear();
        maps_.clear();
        state_.release_resources();
    }

    // The camera at `eye` looking at `at`, a 16:9 projection from 1 to
    // 1000 and the whole screen as viewport.
    void look_at(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
        const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
        D3D_SetCamera(&eye, &at, &up);
        D3D_SetProjection(0.8f, 16.0f / 9.0f, 1.0f, 1000.0f);
        const D3DVIEWPORT9 viewport{0, 0, 1280, 720, 0.0f, 1.0f};
        D3D_SetViewport(&viewport);
        D3D_UpdateSceneMatrices();
    }

    tavrin::field::CFieldMap& map() {
        if (maps_.empty())
            maps_.push_back(
                Ref<tavrin::field::CFieldMap>::adopt(new tavrin::field::CFieldMap(state_)));
        return *maps_.front();
    }

    // Writes "mesh\map\NAME.x" (and its material file when `materials` is
    // not empty) and loads it into the first map.
    Ref<CModel> load(const std::string& name, const std::string& model,
                     const std::string& materials = {}) {
        tree_.Write("mesh/map/" + name + ".x", model);
        if (!materials.empty())
            tree_.Write("mesh/map/" + name + ".txt", materials);
        std::u16string path = u"mesh\\map\\";
        path.append(name.begin(), name.end());
        path += u".x";
        const std::unique_ptr<CXFileExtend> extension = LoadMaterialExtendFile(path.c_str());
        Ref<CModel> loaded = map().Load(path.c_str(), extension.get(), nullptr, nullptr, false, 0);
        EXPECT_TRUE(loaded) << name;
        if (loaded)
            models_.push_back(loaded);
        return loaded;
    }

    Ref<D3DEffect> effect(const char16_t* name) {
        return tavrin::field::LoadFieldEffect(GetReadKindTable(), name);
    }

    // A shadow map of `size` texels a side with the shadow effect, kept in
    // the field state.
    CShadowMap& make_shadow_map(std::uint32_t size = 256) {
        state_.shadow_map = std::make_shared<CShadowMap>(*g_D3DApplication);
        EXPECT_EQ(state_.shadow_map->Create(size, size), D3D_OK);
        state_.shadow_map->effect = effect(tavrin::field::kShadowMapEffect);
        EXPECT_TRUE(state_.shadow_map->effect);
        return *state_.shadow_map;
    }

    SFieldShader& make_field_shader() {
        state_.field_shader = std::make_shared<SFieldShader>(*g_D3DApplication);
        state_.field_shader->effect = effect(tavrin::field::kNormalMapEffect);
        EXPECT_TRUE(state_.field_shader->effect);
        return *state_.field_shader;
    }

    tavrin::field::field_state_t state_;
    std::vector<Ref<tavrin::field::CFieldMap>> maps_;
    std::vector<Ref<CModel>> models_;
};

}  // namespace field_render_testing
