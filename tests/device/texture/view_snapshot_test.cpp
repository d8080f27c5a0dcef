// The view snapshot of the 3D passes, the copy-on-write projection, the
// scene's default light and material, and the scoped world transform.

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

#include <gtest/gtest.h>

#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/owner_fixture.h"
#include "device/texture/graphic_scene.h"
#include "device/texture/graphic_state.h"
#include "device/texture/view_snapshot.h"

namespace {

using tavrin::graphic::view_snapshot_t;

struct Input {
    D3DVIEWPORT9 viewport{0, 0, 1280, 720, 0.0f, 1.0f};
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXVECTOR3 at{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 eye{0.0f, 0.0f, -10.0f};
    D3DXVECTOR3 up{0.0f, 1.0f, 0.0f};
    // These are the same field of view, aspect, near and far values the constructor builds the
    // projection from; change them together.
    float perspective[4] = {0.7f, 1.5f, 1.0f, 500.0f};

    // The matrices are built once, from the starting vectors. A test that later moves eye or at
    // leaves view as it was, which lets it change one input without the others.
    Input() {
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.7f, 1.5f, 1.0f, 500.0f);
    }
    void Into(view_snapshot_t& s) const {
        s.refresh(viewport, view, projection, at, eye, up, perspective);
    }
};

TEST(ViewSnapshot, TheVersionMovesOnlyWhenViewportViewOrProjectionChange) {
    view_snapshot_t s;
    EXPECT_EQ(s.version(), 1);
    Input in;
    in.Into(s);
    EXPECT_EQ(s.version(), 2);
    in.Into(s);
    EXPECT_EQ(s.version(), 2);
    // Camera data alone is not looked at.
    in.eye.x = 99.0f;
    in.Into(s);
    EXPECT_EQ(s.version(), 2);
    EXPECT_EQ(s.current().eye.x, 0.0f);
    in.viewport.Width = 640;
    in.Into(s);
    EXPECT_EQ(s.version(), 3);
    EXPECT_EQ(s.changed_viewport().Width, 640u);
    in.projection._11 += 1.0f;
    in.Into(s);
    EXPECT_EQ(s.version(), 4);
    D3DXMATRIX product;
    D3DXMatrixMultiply(&product, &in.view, &in.projection);
    EXPECT_EQ(s.current().view_projection._11, product._11);
    EXPECT_EQ(s.changed_view_projection()._43, product._43);
}

TEST(ViewSnapshot, CameraDataFollowsTheEyeAndLookAt) {
    view_snapshot_t s;
    Input in;
    // The eye is 100 up and 100 back from the origin: the distance is the root of 20000, the pitch
    // is the angle whose tangent is 100 / 100, and the direction falls by 100 / 141.42 = 0.7071.
    // The view matrix still belongs to the eye at -10, so these figures come from the vectors.
    in.eye = D3DXVECTOR3(0.0f, 100.0f, -100.0f);
    in.Into(s);
    const tavrin::graphic::view_t& v = s.current();
    EXPECT_NEAR(v.distance, 141.42136f, 1e-3f);
    EXPECT_NEAR(v.pitch, std::numbers::pi / 4, 1e-6);
    EXPECT_NEAR(v.yaw, 0.0f, 1e-6f);
    EXPECT_NEAR(v.direction.y, -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(v.horizontal.z, 1.0f, 1e-6f);
    EXPECT_EQ(v.fov, 0.7f);
    EXPECT_EQ(v.far_z, 500.0f);
}

TEST(ViewSnapshot, AnEyeOnTheLookAtPointLooksStraightDown) {
    view_snapshot_t s;
    Input in;
    // Eye and look-at point coincide, so the line between them has length 0 and dividing by it
    // would give NaN; the pitch is a quarter turn in that case.
    in.eye = in.at;
    in.view._41 = 3.0f;  // a change
    in.Into(s);
    EXPECT_EQ(s.current().distance, 0.0f);
    EXPECT_FLOAT_EQ(s.current().pitch, std::numbers::pi_v<float> / 2);
    EXPECT_EQ(s.current().direction.x, 0.0f);
    EXPECT_FALSE(std::isnan(s.current().horizontal.x));
}

TEST(ViewSnapshot, WithoutAnOwnerNothingChanges) {
    view_snapshot_t s;
    // This plain TEST makes no device owner, so refresh without arguments has nothing to read and
    // leaves the version at its start value of 1.
    s.refresh();
    EXPECT_EQ(s.version(), 1);
}

TEST(SceneDefaults, WritableProjectionCopiesASharedBlock) {
    std::shared_ptr<tavrin::graphic::raw_perspective_t> holder =
        tavrin::graphic::default_perspective();
    // The holder shares the default block here, so the call puts a copy in the holder and returns
    // that; a write then stays out of the defaults. The second call finds the holder as sole owner
    // and returns the same pointer.
    tavrin::graphic::raw_perspective_t* p = tavrin::graphic::writable_projection(holder);
    ASSERT_NE(p, tavrin::graphic::default_perspective().get());
    EXPECT_EQ(p->far_z, 2000.0f);
    p->far_z = 10.0f;
    EXPECT_EQ(tavrin::graphic::default_perspective()->far_z, 2000.0f);
    EXPECT_EQ(tavrin::graphic::writable_projection(holder), p);  // now its own
    std::shared_ptr<tavrin::graphic::raw_perspective_t> empty;
    EXPECT_EQ(tavrin::graphic::writable_projection(empty)->fov, 0.0f);
}

TEST(SceneDefaults, TheDirectionalLightAndTheMaterial) {
    const auto light = tavrin::graphic::default_directional_light();
    EXPECT_EQ(light->Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light->Direction.y, 1.0f);
    EXPECT_EQ(light->Direction.x, 0.0f);
    EXPECT_EQ(light->Diffuse.r, 0.0f);
    EXPECT_EQ(light->Range, 0.0f);
    EXPECT_EQ(tavrin::graphic::default_directional_light(), light);
    // The all-zero light of the light slots is a different block.
    EXPECT_EQ(static_cast<int>(tavrin::graphic::default_light()->Type), 0);
    const auto material = tavrin::graphic::default_material();
    EXPECT_EQ(material->Diffuse.a, 1.0f);
    EXPECT_EQ(material->Ambient.g, 1.0f);
    EXPECT_EQ(material->Specular.r, 0.0f);
    EXPECT_EQ(material->Emissive.b, 0.0f);
    EXPECT_EQ(material->Power, 0.0f);
}

class WorldScope : public device_testing::OwnerTest {};

TEST_F(WorldScope, SetsTheIdentityAndPutsTheWorldBack) {
    MakeOwnerWithDevice();
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, 1.0f, 2.0f, 3.0f);
    // The translation lands in _41, _42 and _43 as 1, 2 and 3. D3D_SetTransform brings it to both
    // the owner's world copy and the device, and the scope has to restore both.
    D3D_SetTransform(D3DTS_WORLD, &moved);
    {
        // The scope needs a name: an unnamed temporary would end at the semicolon and put the
        // world back before the checks.
        const ScopedWorldTransform scope;
        EXPECT_TRUE(scope.ok());
        EXPECT_EQ(g_D3DApplication->world._41, 0.0f);
        D3DMATRIX device_world{};
        g_D3DApplication->device->GetTransform(D3DTS_WORLD, &device_world);
        EXPECT_EQ(device_world._42, 0.0f);
    }
    EXPECT_EQ(g_D3DApplication->world._42, 2.0f);
    D3DMATRIX device_world{};
    g_D3DApplication->device->GetTransform(D3DTS_WORLD, &device_world);
    EXPECT_EQ(device_world._43, 3.0f);
}

TEST_F(WorldScope, WithoutADeviceNothingIsTouched) {
    const ScopedWorldTransform scope;
    EXPECT_FALSE(scope.ok());
}

}  // namespace
