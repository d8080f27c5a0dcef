/*
 * Applies look-at points, orbit and lens values and shakes to the 3D scene's records. The four
 * look-at functions, camera_target, camera_look, camera_point and camera_eye, reject a point with
 * a NaN component and differ in how they choose the approach rates. Orbit and lens values go
 * through camera_parameter, which uses the state's restore flags to choose between the given
 * value, the loaded one and no change, and slots to find the fields to write. The look-point
 * helpers make the world points that callers pass in.
 */
#include "battle/presentation/interface/camera/scene_camera.h"

#include <cmath>

#include "battle/presentation/interface/implement.h"
#include "core/field_port.h"
#include "core/scene.h"
#include "device/texture/graphic_scene.h"
#include "field/floor/grid.h"

namespace tavrin::Interface {
namespace {

using tavrin::graphic::raw_camera_t;
using tavrin::graphic::raw_perspective_t;

bool any_nan(const D3DXVECTOR3& v) {
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

bool all_nan(const D3DXVECTOR3& v) {
    return std::isnan(v.x) && std::isnan(v.y) && std::isnan(v.z);
}

tavrin::core::scene_t& scene_of(tavrin::core::has_3d_t& scene) {
    return scene.implement().scene();
}

D3DXVECTOR3 default_look_rates(tavrin::core::has_3d_t& scene) {
    const raw_camera_t& rates = *scene.implement().default_camera_rates();
    return D3DXVECTOR3(rates.target_x, rates.target_y, rates.target_z);
}

// `paired` with each NaN component taken from `fallback`, or `fallback`
// whole when every component is NaN.
D3DXVECTOR3 fill_paired(const D3DXVECTOR3& paired, const D3DXVECTOR3& fallback) {
    if (all_nan(paired))
        return fallback;
    // For example, (NaN, 5, NaN) with the fallback (1, 2, 3) gives (1, 5, 3).
    return D3DXVECTOR3(std::isnan(paired.x) ? fallback.x : paired.x,
                       std::isnan(paired.y) ? fallback.y : paired.y,
                       std::isnan(paired.z) ? fallback.z : paired.z);
}

// Where each parameter lives: its field in the camera or perspective
// record (the target, the loaded base, the default rates and the rates).
struct parameter_slots_t {
    // The target and the rate are pointers because the caller writes through them; the base and
    // the default rate are copies that are only read. Use the pointers at once, since they point
    // into the scene's own records.
    float* target;
    float base;
    float default_rate;
    float* rate;
};

// Call this only when a write is to follow: it asks for the writable target record, which is
// copy-on-write, even before the caller has stored anything.
parameter_slots_t slots(tavrin::core::has_3d_t& has_3d, restore_flag_t flag) {
    tavrin::core::has_3d_t::implement_t& implement = has_3d.implement();
    tavrin::core::scene_t& scene = implement.scene();
    if (flag == kRestoreLens0 || flag == kRestoreLens1) {
        raw_perspective_t* target = tavrin::graphic::writable_projection(scene.target_projection);
        const raw_perspective_t& rates = *implement.default_projection_rates();
        if (flag == kRestoreLens0)
            return {&target->fov, scene.loaded.projection.fov, rates.fov,
                    &scene.current.projection_damping.fov};
        return {&target->aspect, scene.loaded.projection.aspect, rates.aspect,
                &scene.current.projection_damping.aspect};
    }
    raw_camera_t* target = tavrin::graphic::writable_camera(scene.target_camera);
    const raw_camera_t& rates = *implement.default_camera_rates();
    raw_camera_t& current = scene.current.camera_damping;
    switch (flag) {
        case kRestoreDistance:
            return {&target->distance, scene.loaded.camera.distance, rates.distance,
                    &current.distance};
        case kRestorePitch:
            return {&target->pitch, scene.loaded.camera.pitch, rates.pitch, &current.pitch};
        // Stands for yaw, as the lens flags have returned above. A new flag without its own case
        // would end up changing yaw.
        default:
            return {&target->yaw, scene.loaded.camera.yaw, rates.yaw, &current.yaw};
    }
}

}  // namespace

void camera_target(tavrin::core::has_3d_t& scene, const D3DXVECTOR3& point, float s) {
    if (any_nan(point))
        return;
    // A rate of 0.2 becomes (0.2, 0.2, 0.2), the same for each axis.
    const D3DXVECTOR3 rates = std::isnan(s) ? default_look_rates(scene) : D3DXVECTOR3(s, s, s);
    scene.implement().set_camera_point(point, rates);
}

void camera_look(tavrin::core::has_3d_t& scene, const D3DXVECTOR3& point, float s) {
    if (any_nan(point))
        return;
    if (std::isnan(s))
        scene.set_camera_point_default(point);
    else
        scene.set_camera_point_uniform(s, point);
}

void camera_point(tavrin::core::has_3d_t& scene, const D3DXVECTOR3& point,
                  const D3DXVECTOR3& paired) {
    if (any_nan(point))
        return;
    scene.implement().set_camera_point(point, fill_paired(paired, default_look_rates(scene)));
}

void camera_eye(tavrin::core::has_3d_t& scene, const D3DXVECTOR3& point,
                const D3DXVECTOR3& paired) {
    if (any_nan(point))
        return;
    D3DXVECTOR3 rates = default_look_rates(scene);
    // The test must be made here, because the two cases fall back on different sources. A wholly
    // unset vector keeps the default look-at rates; passed to fill_paired it would take the whole
    // eye instead. With (0.5, NaN, 0.5) only y comes from the eye.
    if (!all_nan(paired)) {
        const D3DXVECTOR3 eye =
            tavrin::graphic::camera_eye(*scene.implement().default_camera_rates());
        rates = fill_paired(paired, eye);
    }
    scene.implement().set_camera_point(point, rates);
}

void camera_parameter(tavrin::core::has_3d_t& scene, implement_t& state, restore_flag_t flag,
                      float value, float paired) {
    // A reference, so the change of the flag stays in the state for the next call. The enum value
    // is the array index.
    bool& restore = state.restore_flags[static_cast<std::size_t>(flag)];
    bool from_base = false;
    // Traced with the flag clear: value 30 raises the flag and sets the target to 30; a NaN then
    // lowers the flag and brings back the loaded value; a second NaN returns without touching the
    // scene.
    if (!std::isnan(value)) {
        restore = true;
    } else if (restore) {
        restore = false;
        from_base = true;
    } else {
        return;
    }
    // The rate is written on a restore as well, so the way back uses the rate of this call, or the
    // default, not the one given with the earlier value.
    const parameter_slots_t slot = slots(scene, flag);
    *slot.target = from_base ? slot.base : value;
    *slot.rate = std::isnan(paired) ? slot.default_rate : paired;
}

void place_camera(tavrin::core::has_3d_t& has_3d, const D3DXVECTOR3& point) {
    if (any_nan(point))
        return;
    tavrin::core::scene_t& scene = scene_of(has_3d);
    raw_camera_t* target = tavrin::graphic::writable_camera(scene.target_camera);
    target->target_x = point.x;
    target->target_y = point.y;
    target->target_z = point.z;
    // Setting the current point equal to the target leaves no gap to glide across. Distance, pitch
    // and yaw are not touched.
    scene.current.camera.target_x = point.x;
    scene.current.camera.target_y = point.y;
    scene.current.camera.target_z = point.z;
    scene.camera_move.reset();
}

void add_shake(tavrin::core::has_3d_t& scene, float strength, double duration) {
    // The entry joins those already in the list and replaces none.
    scene_of(scene).shakes.push_back(tavrin::core::shake_t{strength, strength, 0.0, duration});
}

D3DXVECTOR3 cell_look_point(grid_cell_t cell, float h) {
    // An unset coordinate becomes NaN and is not rejected here; the functions that take the point
    // check for it.
    const stratum::point_t point{stratum::coordinate_to_float(cell.x),
                                 stratum::coordinate_to_float(cell.y)};
    return stratum::point_position_at(point, h);
}

D3DXVECTOR3 floor_look_point(floor_point_t point, float h) {
    return stratum::point_position_at(stratum::point_t{point.x, point.y}, h);
}

D3DXVECTOR3 rect_look_point(grid_rect_t rect, float h) {
    return stratum::point_position_at(
        stratum::rect_center(stratum::cell_rect_t{rect.x0, rect.y0, rect.x1, rect.y1}), h);
}

}  // namespace tavrin::Interface
