/*
 * Keeps the default view, projection and viewport in three static slots that start empty and are
 * filled the first time a getter finds them so. The view and projection builders read the default
 * camera and perspective, and a builder called directly replaces what its slot holds, while
 * earlier callers keep the matrix they were given. Camera and perspective records are shared too,
 * and the writable_ functions copy one before a write whenever somebody else still holds it. The
 * slots have no lock, so getters and builders belong on one thread.
 */
#include "device/texture/graphic_scene.h"

#include <numbers>

#include "base/math/math_helpers.h"
#include "device/gfx/d3d_application.h"

namespace tavrin::graphic {
namespace {

std::shared_ptr<const D3DXMATRIXA16>& ViewSlot() {
    static std::shared_ptr<const D3DXMATRIXA16> slot;
    return slot;
}

std::shared_ptr<const D3DXMATRIXA16>& ProjectionSlot() {
    static std::shared_ptr<const D3DXMATRIXA16> slot;
    return slot;
}

std::shared_ptr<const D3DVIEWPORT9>& ViewportSlot() {
    static std::shared_ptr<const D3DVIEWPORT9> slot;
    return slot;
}

}  // namespace

const std::shared_ptr<raw_camera_t>& default_camera() {
    // The static keeps one reference itself, so a holder that copied this pointer never counts as
    // the only owner, and writable_camera gives it a copy instead of the default record.
    static const std::shared_ptr<raw_camera_t> camera = std::make_shared<raw_camera_t>(
        raw_camera_t{0.0f, 0.0f, 0.0f, 0.0f, std::numbers::pi_v<float> / 4.0f,
                     100.0f * std::numbers::sqrt2_v<float>});
    return camera;
}

const std::shared_ptr<raw_perspective_t>& default_perspective() {
    static const std::shared_ptr<raw_perspective_t> perspective =
        std::make_shared<raw_perspective_t>(
            raw_perspective_t{std::numbers::pi_v<float> / 4.0f, 1.0f, 1.0f, 2000.0f});
    return perspective;
}

std::shared_ptr<raw_camera_t> make_camera(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return std::make_shared<raw_camera_t>(raw_camera_t{a.x, a.y, a.z, b.x, b.y, b.z});
}

void assign_camera(std::shared_ptr<raw_camera_t>& target, const D3DXVECTOR3& a,
                   const D3DXVECTOR3& b) {
    target = make_camera(a, b);
}

void assign_perspective(std::shared_ptr<raw_perspective_t>& target,
                        const raw_perspective_t& record) {
    // The copy is complete before the old record is released, so `record` may refer to the one
    // `target` holds.
    target = std::make_shared<raw_perspective_t>(record);
}

raw_camera_t* writable_camera(std::shared_ptr<raw_camera_t>& holder) {
    if (holder && holder.use_count() == 1)
        return holder.get();
    // The old record is read before the assignment drops it, and its other holders keep it
    // unchanged.
    holder = std::make_shared<raw_camera_t>(holder ? *holder : raw_camera_t{});
    return holder.get();
}

raw_perspective_t* writable_projection(std::shared_ptr<raw_perspective_t>& holder) {
    if (holder && holder.use_count() == 1)
        return holder.get();
    holder = std::make_shared<raw_perspective_t>(holder ? *holder : raw_perspective_t{});
    return holder.get();
}

D3DXVECTOR3 camera_eye(const raw_camera_t& camera) {
    D3DXVECTOR3 orbit;
    // The distance is negated because the eye starts behind the target on z. With yaw 0, pitch 45
    // degrees and distance 141.42, the point (0, 0, -141.42) turns to (0, 100, -100).
    OrbitPosition(&orbit, camera.yaw, camera.pitch, -camera.distance);
    return D3DXVECTOR3(camera.target_x + orbit.x, camera.target_y + orbit.y,
                       camera.target_z + orbit.z);
}

std::shared_ptr<const D3DXMATRIXA16> identity_matrix() {
    static const D3DXMATRIXA16 identity(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                        1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    // The matrix has static storage, so the deleter does nothing; deleting it would be undefined.
    static const std::shared_ptr<const D3DXMATRIXA16> shared(&identity,
                                                             [](const D3DXMATRIXA16*) {});
    return shared;
}

std::shared_ptr<const D3DXMATRIXA16> translation_matrix(float x, float y) {
    // Handing out the shared object also lets decompose recognise the result by its pointer.
    if (x == 0.0f && y == 0.0f)
        return identity_matrix();
    auto m = std::make_shared<D3DXMATRIXA16>();
    D3DXMatrixTranslation(m.get(), x, y, 0.0f);
    return m;
}

bool decompose(const std::shared_ptr<const D3DXMATRIXA16>& m, D3DXVECTOR3* scale,
               D3DXQUATERNION* rotation, D3DXVECTOR3* translation) {
    // This compares pointers, not values: a separately made matrix with identity contents takes
    // the computed path below.
    if (m == identity_matrix()) {
        *scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
        *rotation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
        *translation = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        return true;
    }
    if (!m)
        return false;
    const D3DXMATRIXA16& a = *m;
    // Expanded along the first row, in double to limit rounding in the products. A scale of (2, 3,
    // 0) gives exactly 0 and is refused.
    const double det = double(a._11) * (double(a._22) * a._33 - double(a._23) * a._32) -
                       double(a._12) * (double(a._21) * a._33 - double(a._23) * a._31) +
                       double(a._13) * (double(a._21) * a._32 - double(a._22) * a._31);
    if (det == 0.0)
        return false;
    return SUCCEEDED(D3DXMatrixDecompose(scale, rotation, translation, m.get()));
}

void init_default_viewport() {
    std::shared_ptr<const D3DVIEWPORT9>& slot = ViewportSlot();
    // A filled slot is final, so a later change of the back buffer size does not reach the default
    // viewport.
    if (slot)
        return;
    D3DVIEWPORT9 viewport{0, 0, 1280, 720, 0.0f, 1.0f};
    if (g_D3DApplication) {
        viewport.Width = g_D3DApplication->present_parameters.BackBufferWidth;
        viewport.Height = g_D3DApplication->present_parameters.BackBufferHeight;
    }
    slot = std::make_shared<const D3DVIEWPORT9>(viewport);
}

std::shared_ptr<const D3DVIEWPORT9> default_viewport() {
    init_default_viewport();
    return ViewportSlot();
}

void make_default_view() {
    const raw_camera_t& camera = *default_camera();
    const D3DXVECTOR3 eye = camera_eye(camera);
    const D3DXVECTOR3 target(camera.target_x, camera.target_y, camera.target_z);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    auto view = std::make_shared<D3DXMATRIXA16>();
    D3DXMatrixLookAtLH(view.get(), &eye, &target, &up);
    ViewSlot() = std::move(view);
}

void make_default_projection() {
    const raw_perspective_t& p = *default_perspective();
    auto projection = std::make_shared<D3DXMATRIXA16>();
    D3DXMatrixPerspectiveFovLH(projection.get(), p.fov, p.aspect, p.near_z, p.far_z);
    // Kept in a local because the loop overwrites _34 as well. Dividing every element by the same
    // factor leaves projected points unchanged, since it cancels in the division by w. D3DX
    // already gives 1 here, so the loop is normally skipped.
    const float w = projection->_34;
    if (w != 0.0f && w != 1.0f) {
        for (auto& row : projection->m) {
            for (float& value : row)
                value /= w;
        }
    }
    ProjectionSlot() = std::move(projection);
}

std::shared_ptr<const D3DXMATRIXA16> default_view() {
    if (!ViewSlot())
        make_default_view();
    return ViewSlot();
}

std::shared_ptr<const D3DXMATRIXA16> default_projection() {
    if (!ProjectionSlot())
        make_default_projection();
    return ProjectionSlot();
}

}  // namespace tavrin::graphic
