// The orbit camera object.

#include "effect/morvel/morvel_camera.h"

#include <cmath>

#include "core/field_port.h"
#include "device/texture/graphic_scene.h"
#include "effect/morvel/morvel_world.h"

namespace tavrin::morvel {

// Presents a camera through the generic object's own fields, so each camera setter ends in a write
// to the pivot, rotation, scale or colour. The eye is not stored as state: placing it converts the
// offset to the target into a distance and two angles, and reading it rebuilds the point from
// them. Camera values come in from the world's environment, either straight into the object or by
// way of the saved copy, and nothing here writes back to the environment.
CCameraObj::CCameraObj(world_t& world) : CObject(world, "morvel::CCameraObj") {
    property.kind = kKindCamera;
}

void CCameraObj::SetPosition(float x, float y, float z) {
    SetEye(x, y, z);
}
void CCameraObj::SetPosition(const float v[3]) {
    SetEye(v);
}

// Returns a pointer to one buffer that the next call overwrites, so copy the values to keep them
// across calls.
const float* CCameraObj::GetPosition() const {
    const D3DXVECTOR3 eye = GetEye();
    eye_[0] = eye.x;
    eye_[1] = eye.y;
    eye_[2] = eye.z;
    return eye_;
}

void CCameraObj::SetFollowTag(std::int32_t tag) {
    SetValue(0, tag);
}
std::int32_t CCameraObj::GetFollowTag() const {
    return GetValue(0);
}

void CCameraObj::SetEye(float x, float y, float z) {
    const float v[3] = {x, y, z};
    SetEye(v);
}

// Works from the pivot as it stands, so set the target first; a later SetTarget carries the eye
// along with it. With the target at the origin, an eye at (0, 0, -10) gives distance 10, yaw 0 and
// pitch 0, and an eye at (0, 10, 0) gives a pitch of 90 degrees.
void CCameraObj::SetEye(const float v[3]) {
    const D3DXVECTOR3 d(pivot[0] - v[0], pivot[1] - v[1], pivot[2] - v[2]);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    SetDistance(length);
    // Mended: an eye on the target has no direction (the pitch would be the
    // arcsine of 0 / 0); the yaw and pitch stay as they were.
    if (length == 0.0f)
        return;
    SetRotation(std::atan2(d.x, d.z), std::asin(-d.y / length), 0.0f);
}

void CCameraObj::SetTarget(float x, float y, float z) {
    SetPivot(x, y, z);
}
void CCameraObj::SetTarget(const float v[3]) {
    SetPivot(v);
}
void CCameraObj::SetDistance(float distance) {
    scale[2] = distance;
}
void CCameraObj::SetProjection(float fov, float aspect, float near_z, float far_z) {
    SetColor(fov, aspect, near_z, far_z);
}
void CCameraObj::SetProjection(const float v[4]) {
    SetColor(v);
}

D3DXVECTOR3 CCameraObj::GetEye() const {
    // The initialiser goes by position: the second rotation element comes before the first and has
    // to match the field order of raw_camera_t.
    const graphic::raw_camera_t camera{pivot[0],    pivot[1],    pivot[2],
                                       rotation[1], rotation[0], scale[2]};
    return graphic::camera_eye(camera);
}

const float* CCameraObj::GetTarget() const {
    return pivot;
}
float CCameraObj::GetDistance() const {
    return scale[2];
}
const float* CCameraObj::GetProjection() const {
    return color;
}
void CCameraObj::SetTargetOffset(float x, float y, float z) {
    const float v[3] = {x, y, z};
    SetTargetOffset(v);
}
void CCameraObj::SetTargetOffset(const float v[3]) {
    target_offset[0] = v[0];
    target_offset[1] = v[1];
    target_offset[2] = v[2];
}
const float* CCameraObj::GetTargetOffset() const {
    return target_offset;
}

// Leaves the saved copy and the target offset as they are.
void CCameraObj::TakeEnvironmentCamera() {
    const SFieldEnvironment& environment = world().environment;
    const SFieldCamera& c = environment.camera;
    const SFieldPerspective& p = environment.projection;
    SetTarget(c.target_x, c.target_y, c.target_z);
    SetRotation(c.yaw, c.pitch, 0.0f);
    SetDistance(c.distance);
    SetProjection(p.fov, p.aspect, p.near_z, p.far_z);
}

// Reads the environment and not the object, so changes made through the setters are not part of
// what is kept.
void CCameraObj::SaveState() {
    const SFieldEnvironment& environment = world().environment;
    const SFieldCamera& c = environment.camera;
    const SFieldPerspective& p = environment.projection;
    saved.look_at[0] = c.target_x;
    saved.look_at[1] = c.target_y;
    saved.look_at[2] = c.target_z;
    saved.yaw = c.yaw;
    saved.pitch = c.pitch;
    saved.distance = c.distance;
    saved.projection[0] = p.fov;
    saved.projection[1] = p.aspect;
    saved.projection[2] = p.near_z;
    saved.projection[3] = p.far_z;
}

// Changes the object alone. Before a first SaveState the saved values are zeros, which gives
// distance 0 and an empty projection.
void CCameraObj::RestoreState() {
    SetTarget(saved.look_at);
    SetRotation(saved.yaw, saved.pitch, 0.0f);
    SetDistance(saved.distance);
    SetProjection(saved.projection);
}

}  // namespace tavrin::morvel
