/*
 * Sends transforms, camera and viewport to the current device while storing copies in
 * g_D3DApplication, and derives the combined scene matrices from those copies. The setters store
 * first and call the device second, so a failing device call still leaves the new value in the
 * copy. None of them refreshes the derived matrices: D3D_UpdateSceneMatrices has to run after a
 * change before those are read. ScopedWorldTransform goes through D3D_SetTransform so that the
 * world copy follows the device.
 */
#include "device/gfx/d3d_scene.h"

#include "device/common/d3d_log.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"

namespace {

// The owner's device, or null when there is no owner or no device.
HRESULT Checked(const char16_t* operation, HRESULT hr) {
    if (FAILED(hr))
        LogDeviceFailure(operation, hr);
    return hr;
}

}  // namespace

HRESULT D3D_SetTransform(D3DTRANSFORMSTATETYPE type, const D3DXMATRIX* matrix) {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device)
        return E_FAIL;
    // A null matrix changes no copy but is still handed to the device, whose result is returned.
    if (matrix) {
        D3DApplication& app = *g_D3DApplication;
        if (type == D3DTS_WORLD)
            app.world = *matrix;
        if (type == D3DTS_VIEW)
            app.view = *matrix;
        if (type == D3DTS_PROJECTION)
            app.projection = *matrix;
    }
    return Checked(u"D3D_SetTransform", device->SetTransform(type, matrix));
}

HRESULT D3D_SetViewport(const D3DVIEWPORT9* viewport) {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device)
        return E_FAIL;
    if (viewport)
        g_D3DApplication->viewport = *viewport;
    return Checked(u"D3D_SetViewport", device->SetViewport(viewport));
}

HRESULT D3D_SetProjection(float fov, float aspect, float zNear, float zFar) {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device)
        return E_FAIL;
    D3DApplication& app = *g_D3DApplication;
    app.projection_fov = fov;
    app.projection_aspect = aspect;
    app.projection_near = zNear;
    app.projection_far = zFar;
    D3DXMATRIX m;
    D3DXMatrixPerspectiveFovLH(&m, fov, aspect, zNear, zFar);
    // Dividing the whole matrix by one factor leaves projected points where they were, because x,
    // y, z and w all scale alike before the divide by w.
    if (m._34 != 0.0f && m._34 != 1.0f)
        m /= m._34;
    app.projection = m;
    // Set directly: D3D_SetTransform would store the same matrix again.
    return Checked(u"D3D_SetProjection", device->SetTransform(D3DTS_PROJECTION, &app.projection));
}

HRESULT D3D_SetCamera(const D3DXVECTOR3* eye, const D3DXVECTOR3* lookAt, const D3DXVECTOR3* up) {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device)
        return E_FAIL;
    // Tested before anything is stored, so a bad call keeps the old camera.
    if (!eye || !lookAt || !up)
        return Checked(u"D3D_SetCamera", D3DERR_INVALIDCALL);
    D3DApplication& app = *g_D3DApplication;
    app.eye = *eye;
    app.look_at = *lookAt;
    app.up = *up;
    D3DXMatrixLookAtLH(&app.view, &app.eye, &app.look_at, &app.up);
    return Checked(u"D3D_SetCamera", device->SetTransform(D3DTS_VIEW, &app.view));
}

void D3D_UpdateSceneMatrices() {
    D3DApplication* app = g_D3DApplication;
    if (!app)
        return;
    const D3DXMATRIX& p = app->projection;
    const D3DVIEWPORT9& vp = app->viewport;

    const D3DXVECTOR3 direction = app->look_at - app->eye;
    D3DXVec3Normalize(&app->view_direction, &direction);

    // The projected x of the view-space point (1, 1, z) at the projection's
    // unit distance z = 1 / _34. An orthographic projection (_34 = 0) gives
    // the same x at every depth, so z = 1 serves there instead of a division
    // by zero.
    const float z = p._34 != 0.0f ? 1.0f / p._34 : 1.0f;
    // With a width of 800, _34 = 1, _11 = 1.5 and the other terms zero, the unit size is 400 * 1.5
    // / 1 = 600 pixels.
    const float half_width = static_cast<float>(vp.Width) / 2.0f;
    const float half_height = static_cast<float>(vp.Height) / 2.0f;
    app->unit_screen_size =
        half_width * (p._11 + p._21 + z * p._31 + p._41) / (p._14 + p._24 + z * p._34 + p._44);

    // Maps projected coordinates to pixels for row vectors; y is negated because screen rows grow
    // downwards. For an 800x600 viewport at (0, 0), the point (-1, 1) lands on (0, 0) and (1, -1)
    // on (800, 600).
    app->viewport_matrix =
        D3DXMATRIX(half_width, 0.0f, 0.0f, 0.0f,    //
                   0.0f, -half_height, 0.0f, 0.0f,  //
                   0.0f, 0.0f, vp.MaxZ - vp.MinZ, 0.0f, static_cast<float>(vp.X) + half_width,
                   static_cast<float>(vp.Y) + half_height, vp.MinZ, 1.0f);
    D3DXMatrixMultiply(&app->view_projection, &app->view, &app->projection);
    D3DXMatrixMultiply(&app->scene_to_screen, &app->view_projection, &app->viewport_matrix);
    // No inverse exists when scene_to_screen is singular, for example with a viewport width of 0,
    // so inverse_valid has to be tested before screen_to_scene is used.
    app->inverse_valid = D3DXMatrixInverse(&app->screen_to_scene, nullptr, &app->scene_to_screen);
}

ScopedWorldTransform::ScopedWorldTransform() {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device || FAILED(device->GetTransform(D3DTS_WORLD, &saved_)))
        return;
    // Set only once saved_ holds a transform that was really read; otherwise the destructor
    // restores nothing.
    ok_ = true;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3D_SetTransform(D3DTS_WORLD, &identity);
}

ScopedWorldTransform::~ScopedWorldTransform() {
    if (ok_)
        D3D_SetTransform(D3DTS_WORLD, &saved_);
}
