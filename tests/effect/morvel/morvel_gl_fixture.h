/*
 * Connects effects and field objects to the global D3DApplication, so that a test draws real
 * pixels. The device class answers the effects' questions about camera and transforms from the
 * values kept in that owner, and sends their changes back through the D3D_ helpers. The port makes
 * maps over the test's field state, loads models through them and hands each scene to
 * RenderFieldScene. During such a draw the state's draw hook leads back to the port's stage, which
 * is how effects get into the field's passes. The application must be open before a map is made or
 * anything is drawn.
 */
#pragma once

// What a field-object scene drawn headless by OpenGL works through: the
// device owner as the effect view reads it and the effects set it, and a
// field port over the field's own renderer with a field state of the
// test's own.

#include <cstdint>
#include <memory>

#include "base/files/file_kinds.h"
#include "core/field_port.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/model/model_instance.h"
#include "effect/runtime/effect_device.h"
#include "field/field_install.h"
#include "field/map/field_environment.h"
#include "field/map/field_map.h"
#include "field/map/xfile_extend.h"
#include "field/render/field_scene.h"

namespace morvel_testing {

// The device owner as the effect view reads it and the effects set it.
class owner_device_t final : public tavrin::effect::effect_device_t {
public:
    // The matrices are the owner's stored copies, not read from the device, so this cannot fail
    // and the result is true without a check.
    bool camera(tavrin::effect::device_camera_t& out) override {
        const D3DApplication& owner = *g_D3DApplication;
        out.eye = owner.eye;
        out.look_at = owner.look_at;
        out.up = owner.up;
        out.view = owner.view;
        out.projection = owner.projection;
        return true;
    }
    // A failed device call comes back as false, and the caller must then not rely on the value.
    bool viewport(D3DVIEWPORT9& out) override {
        return SUCCEEDED(g_D3DApplication->device->GetViewport(&out));
    }
    bool render_state(D3DRENDERSTATETYPE state, std::uint32_t& value) override {
        return SUCCEEDED(g_D3DApplication->device->GetRenderState(state, &value));
    }
    void set_camera(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXVECTOR3& up) override {
        D3D_SetCamera(&eye, &at, &up);
    }
    gfx::Device* draw_device() override { return g_D3DApplication->device; }
    void set_world(const D3DXMATRIX& world) override { D3D_SetTransform(D3DTS_WORLD, &world); }
    bool transforms(tavrin::effect::device_transforms_t& out) override {
        out.world = g_D3DApplication->world;
        out.view = g_D3DApplication->view;
        out.projection = g_D3DApplication->projection;
        return true;
    }
    void set_transform(D3DTRANSFORMSTATETYPE type, const D3DXMATRIX& matrix) override {
        D3D_SetTransform(type, &matrix);
    }
    void set_projection(float fov, float aspect, float near_plane, float far_plane) override {
        D3D_SetProjection(fov, aspect, near_plane, far_plane);
    }
};

// The field port over the field's renderer and a field state of the
// test's own.
class renderer_port_t final : public tavrin::core::field_port_t {
public:
    // The state keeps a pointer to this port's stage, so the port must stay alive and in place for
    // as long as the state draws.
    explicit renderer_port_t(tavrin::field::field_state_t& state) : state_(state) {
        state_.draw_hook = &stage;
    }
    Ref<::CFieldMap> make_map() override {
        // Set here and not in the constructor, because a fixture may build the port as a member
        // before its SetUp has opened the application.
        state_.device_owner = g_D3DApplication;
        return Ref<::CFieldMap>::adopt(new tavrin::field::CFieldMap(state_));
    }
    Ref<CModel> load_model(::CFieldMap& map, const char16_t* path, bool copy,
                           std::uint32_t options) override {
        // The cast is unchecked: the map must be one that make_map made.
        auto& field_map = static_cast<tavrin::field::CFieldMap&>(map);
        const std::unique_ptr<CXFileExtend> extension = LoadMaterialExtendFile(path);
        Ref<CModel> model = field_map.Load(path, extension.get(), nullptr, nullptr, copy, options);
        field_map.Forget(model.get());
        return model;
    }
    void detach_model(CModel&) override {}
    void set_view(const SFieldEnvironment& environment, RandomState128& random) override {
        environment.ApplyView(random);
    }
    void apply(const SFieldEnvironment& environment) override {
        tavrin::field::apply_environment(environment, *g_D3DApplication->device);
    }
    void render_scene(const SFieldEnvironment& environment, const RECT& rectangle,
                      ::CFieldMap& map) override {
        // The context is built anew for each render, so a test may change settings between two
        // draws.
        const tavrin::field::scene_context_t context{state_, *g_D3DApplication, GetReadKindTable(),
                                                     settings,
                                                     tavrin::field::program_device_caps()};
        tavrin::field::RenderFieldScene(context, &environment, nullptr, &rectangle, &map);
    }

    tavrin::field::scene_settings_t settings;

private:
    tavrin::field::field_state_t& state_;
};

}  // namespace morvel_testing
