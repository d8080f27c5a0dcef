// The owner's stored transforms, camera, projection and viewport, and the
// scene matrices derived from them, checked against hand-worked values.

#include "device/gfx/d3d_scene.h"

#include <cmath>

#include <gtest/gtest.h>

#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/owner_fixture.h"

namespace {

using device_testing::OwnerTest;

::testing::AssertionResult SameMatrix(const D3DMATRIX& a, const D3DMATRIX& b,
                                      float tolerance = 1e-5f) {
    // Stops at the first element that differs by more than the tolerance. A difference equal to
    // the tolerance passes, so a tolerance of 0.0f asks for numerically equal elements.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (std::fabs(a.m[r][c] - b.m[r][c]) > tolerance) {
                // The sums bind tighter than the stream operator, so r = 3, c = 0 prints "_41",
                // matching the one-based member names of D3DMATRIX.
                return ::testing::AssertionFailure() << "element _" << r + 1 << c + 1 << " is "
                                                     << a.m[r][c] << ", expected " << b.m[r][c];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Starts a test with an owner and a device in place. The last test in this file uses OwnerTest
// directly, because it needs the state before either exists.
class Scene : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
    // Goes through the global at each call and dereferences it unchecked, so it may be used only
    // while an owner exists.
    D3DApplication& app() { return *g_D3DApplication; }
};

TEST_F(Scene, UsualPerspectiveProjectionIsStoredUnchanged) {
    ASSERT_EQ(D3D_SetProjection(D3DX_PI / 4, 16.0f / 9.0f, 1.0f, 1000.0f), D3D_OK);
    D3DXMATRIX expected;
    // The expected matrix comes from the same D3DX function with the same arguments, which is why
    // the comparisons below can use a tolerance of zero. Any rescaling of the stored matrix would
    // show.
    D3DXMatrixPerspectiveFovLH(&expected, D3DX_PI / 4, 16.0f / 9.0f, 1.0f, 1000.0f);
    // A left-handed perspective matrix carries view-space z into w through _34 = 1. The unit
    // screen size in a later test is worked out from this element.
    EXPECT_EQ(expected._34, 1.0f);
    EXPECT_TRUE(SameMatrix(app().projection, expected, 0.0f));
    // The four arguments are kept beside the matrix exactly as passed, so they can be read without
    // taking the matrix apart.
    EXPECT_EQ(app().projection_fov, D3DX_PI / 4);
    EXPECT_EQ(app().projection_aspect, 16.0f / 9.0f);
    EXPECT_EQ(app().projection_near, 1.0f);
    EXPECT_EQ(app().projection_far, 1000.0f);
    const auto calls = recorder_.Calls("SetTransform");
    // Exactly one transform must have been recorded, which also means that the set-up left none
    // behind. Asserting the size first keeps calls[0] in bounds.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], static_cast<std::uint32_t>(D3DTS_PROJECTION));
    // A recorded transform carries its matrix in a field of its own, while args[0] holds the
    // transform's number.
    EXPECT_TRUE(SameMatrix(calls[0].matrix, expected, 0.0f));
}

TEST_F(Scene, CameraBuildsTheLeftHandedLookAtView) {
    const D3DXVECTOR3 eye(1, 2, -5), at(0, 1, 0), up(0, 1, 0);
    ASSERT_EQ(D3D_SetCamera(&eye, &at, &up), D3D_OK);
    D3DXMATRIX expected;
    D3DXMatrixLookAtLH(&expected, &eye, &at, &up);
    EXPECT_TRUE(SameMatrix(app().view, expected, 0.0f));
    EXPECT_EQ(app().eye, eye);
    EXPECT_EQ(app().look_at, at);
    // The view is read back from the device as well as from the owner: D3D_SetCamera has to update
    // both copies, and a test of one would miss the other falling behind.
    D3DMATRIX on_device{};
    ASSERT_EQ(app().device->GetTransform(D3DTS_VIEW, &on_device), D3D_OK);
    EXPECT_TRUE(SameMatrix(on_device, expected, 0.0f));
}

TEST_F(Scene, SetTransformKeepsWorldViewAndProjectionOnly) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 3, 4, 5);
    ASSERT_EQ(D3D_SetTransform(D3DTS_WORLD, &m), D3D_OK);
    // A texture transform succeeds and reaches the device, but the owner has no copy of it. The
    // checks below look for it on the device and make sure it did not land in the stored view.
    ASSERT_EQ(D3D_SetTransform(D3DTS_TEXTURE0, &m), D3D_OK);
    EXPECT_TRUE(SameMatrix(app().world, m, 0.0f));
    EXPECT_TRUE(SameMatrix(app().view, D3DXMATRIX(), 0.0f));  // untouched
    D3DMATRIX texture{};
    app().device->GetTransform(D3DTS_TEXTURE0, &texture);
    EXPECT_TRUE(SameMatrix(texture, m, 0.0f));
}

TEST_F(Scene, FailedTransformIsLoggedWithItsOperation) {
    // Makes the device call fail, so that both paths of the error can be seen: the code returned
    // to the caller and the line in the log.
    recorder_.FailCall("SetTransform", D3DERR_INVALIDCALL);
    D3DXMATRIX m;
    EXPECT_EQ(D3D_SetTransform(D3DTS_VIEW, &m), D3DERR_INVALIDCALL);
    // Comparing the whole list requires exactly one line, made of the operation's name and the
    // symbolic name of the error.
    EXPECT_EQ(LogLines(), std::vector<std::u16string>{u"D3D_SetTransform: D3DERR_INVALIDCALL"});
}

// View identity (eye at the origin looking along +z), a 90-degree
// projection with near 1 and far 2, a 200 x 100 viewport.
TEST_F(Scene, DerivedMatricesMatchHandValues) {
    const D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
    ASSERT_EQ(D3D_SetCamera(&eye, &at, &up), D3D_OK);
    // With a 90-degree angle the y scale is cot(45 degrees) = 1, and aspect 1 gives the same x
    // scale. Depth gives _33 = 2 / (2 - 1) = 2 and _43 = -1 x 2 = -2.
    ASSERT_EQ(D3D_SetProjection(D3DX_PI / 2, 1.0f, 1.0f, 2.0f), D3D_OK);
    const D3DVIEWPORT9 vp{0, 0, 200, 100, 0.0f, 1.0f};
    ASSERT_EQ(D3D_SetViewport(&vp), D3D_OK);
    // Camera, projection and viewport are all in place before this call, since the matrices
    // checked below combine the three.
    D3D_UpdateSceneMatrices();

    EXPECT_EQ(app().view_direction, D3DXVECTOR3(0, 0, 1));
    // (W / 2) x 1 / 1 with z = 1 / _34 = 1.
    EXPECT_NEAR(app().unit_screen_size, 100.0f, 1e-4f);
    // The scales are W / 2 = 100 and -H / 2 = -50; the minus turns y over, because pixel rows grow
    // downwards. The last row moves the origin to the viewport's centre, (100, 50).
    EXPECT_TRUE(SameMatrix(app().viewport_matrix, D3DXMATRIX(100, 0, 0, 0,  //
                                                             0, -50, 0, 0,  //
                                                             0, 0, 1, 0,    //
                                                             100, 50, 0, 1)));
    // Projection: x and y scale 1, _33 = 2, _43 = -2, _34 = 1.
    EXPECT_TRUE(SameMatrix(app().view_projection, D3DXMATRIX(1, 0, 0, 0,  //
                                                             0, 1, 0, 0,  //
                                                             0, 0, 2, 1,  //
                                                             0, 0, -2, 0)));
    // (1, 1, 2) lies on the far plane, half way right and up from the
    // centre: pixel (150, 25), depth 1.
    D3DXVECTOR3 point(1, 1, 2), screen;
    // Row by row, (1, 1, 2) becomes (1, 1, 2, 2) after the projection and (300, 50, 2, 2) after
    // the viewport matrix. The function then divides by w = 2, giving (150, 25, 1).
    D3DXVec3TransformCoord(&screen, &point, &app().scene_to_screen);
    EXPECT_NEAR(screen.x, 150.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 25.0f, 1e-3f);
    EXPECT_NEAR(screen.z, 1.0f, 1e-5f);
    // A non-null inverse_valid marks screen_to_scene as usable, so it is asserted before that
    // matrix is read.
    ASSERT_NE(app().inverse_valid, nullptr);
    D3DXVECTOR3 back;
    // Feeds the computed pixel and depth back through the inverse, which must return the starting
    // point (1, 1, 2). The tolerance is wider than for the depth because the errors of both passes
    // add up.
    D3DXVec3TransformCoord(&back, &screen, &app().screen_to_scene);
    EXPECT_NEAR(back.x, 1.0f, 1e-4f);
    EXPECT_NEAR(back.y, 1.0f, 1e-4f);
    EXPECT_NEAR(back.z, 2.0f, 1e-4f);
}

TEST_F(Scene, ViewportOffsetAndDepthRangeEnterTheViewportMatrix) {
    const D3DVIEWPORT9 vp{10, 20, 100, 50, 0.25f, 0.75f};
    ASSERT_EQ(D3D_SetViewport(&vp), D3D_OK);
    D3D_UpdateSceneMatrices();
    // The scales are 100 / 2 = 50, -50 / 2 = -25 and 0.75 - 0.25 = 0.5. The offsets are 10 + 50 =
    // 60, 20 + 25 = 45 and the minimum depth 0.25.
    EXPECT_TRUE(SameMatrix(app().viewport_matrix, D3DXMATRIX(50, 0, 0, 0,    //
                                                             0, -25, 0, 0,   //
                                                             0, 0, 0.5f, 0,  //
                                                             60, 45, 0.25f, 1)));
}

TEST_F(Scene, SingularSceneMatrixLeavesTheInverseInvalid) {
    // Zero width, height and depth range make the three scales of the viewport matrix zero. The
    // product with it then has a zero determinant and no inverse.
    const D3DVIEWPORT9 vp{0, 0, 0, 0, 0.0f, 0.0f};  // flattens everything
    ASSERT_EQ(D3D_SetViewport(&vp), D3D_OK);
    D3D_UpdateSceneMatrices();
    // Code that needs screen_to_scene has to test this pointer first, as a viewport the device
    // accepts can still leave no inverse.
    EXPECT_EQ(app().inverse_valid, nullptr);
}

// An orthographic projection has _34 = 0: the unit size is its x scale.
TEST_F(Scene, OrthographicProjectionGivesAFiniteUnitScreenSize) {
    D3DXMATRIX ortho;
    D3DXMatrixOrthoLH(&ortho, 4.0f, 2.0f, 0.0f, 1.0f);
    // The matrix goes in through D3D_SetTransform because D3D_SetProjection takes perspective
    // parameters. The stored projection is updated on this path too, without a field of view or
    // aspect.
    ASSERT_EQ(D3D_SetTransform(D3DTS_PROJECTION, &ortho), D3D_OK);
    const D3DVIEWPORT9 vp{0, 0, 200, 100, 0.0f, 1.0f};
    ASSERT_EQ(D3D_SetViewport(&vp), D3D_OK);
    // Taking z = 1 / _34 as in the perspective case would divide by zero here, so this projection
    // needs its own branch.
    D3D_UpdateSceneMatrices();
    EXPECT_NEAR(app().unit_screen_size, 50.0f, 1e-4f);  // 100 x (2 / 4)
}

TEST_F(OwnerTest, SceneCallsWithoutADeviceFail) {
    D3DXMATRIX m;
    const D3DVIEWPORT9 vp{};
    // No owner has been made yet, so these calls must notice its absence before they reach for a
    // device.
    EXPECT_EQ(D3D_SetTransform(D3DTS_WORLD, &m), E_FAIL);
    EXPECT_EQ(D3D_SetViewport(&vp), E_FAIL);
    // The arguments form a valid projection, so the failure can come only from the missing device.
    EXPECT_EQ(D3D_SetProjection(1, 1, 1, 2), E_FAIL);
    D3D_UpdateSceneMatrices();  // nothing to update, nothing happens
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    // The owner now exists but has no device, a second state that must fail in the same way as
    // having no owner.
    EXPECT_EQ(D3D_SetTransform(D3DTS_WORLD, &m), E_FAIL);
}

}  // namespace
