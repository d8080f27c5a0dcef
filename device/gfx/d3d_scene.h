#pragma once

// The transforms, camera, projection and viewport that the owner keeps
// copies of, and the scene matrices derived from them. Each call that needs
// the device returns E_FAIL when there is no owner or no device, and logs a
// failing device call as "%s: %s" with its own name.

#include "base/math/d3dx_math.h"
#include "device/gfx/d3d_constants.h"

// Keeps a copy for D3DTS_WORLD, D3DTS_VIEW and D3DTS_PROJECTION (other types
// are only passed on) and sets the transform on the device.
HRESULT D3D_SetTransform(D3DTRANSFORMSTATETYPE type, const D3DXMATRIX* matrix);

// Keeps the viewport and sets it on the device.
HRESULT D3D_SetViewport(const D3DVIEWPORT9* viewport);

// Keeps the four parameters and sets a left-handed perspective projection,
// scaled so that its _34 is 1 (unless it is 0).
HRESULT D3D_SetProjection(float fov, float aspect, float zNear, float zFar);

// Keeps the three vectors and sets the left-handed look-at view.
HRESULT D3D_SetCamera(const D3DXVECTOR3* eye, const D3DXVECTOR3* lookAt, const D3DXVECTOR3* up);
// The name the field's code knows D3D_SetCamera by.
inline HRESULT D3D_SetLookAt(const D3DXVECTOR3* eye, const D3DXVECTOR3* lookAt,
                             const D3DXVECTOR3* up) {
    return D3D_SetCamera(eye, lookAt, up);
}

// Recomputes the owner's derived fields (view direction, unit screen size,
// viewport matrix, view-projection, scene-to-screen and its inverse) from
// the stored view, projection and viewport. Nothing without an owner.
void D3D_UpdateSceneMatrices();

// The world transform as a scope: reads the device's world transform and,
// when that read succeeded, sets the identity through D3D_SetTransform; the
// destructor sets the saved transform back the same way (so the owner's copy
// follows). A failed read leaves the device untouched.
class ScopedWorldTransform {
public:
    ScopedWorldTransform();
    ~ScopedWorldTransform();
    ScopedWorldTransform(const ScopedWorldTransform&) = delete;
    ScopedWorldTransform& operator=(const ScopedWorldTransform&) = delete;

    bool ok() const { return ok_; }

private:
    D3DXMATRIX saved_;
    bool ok_ = false;
};
