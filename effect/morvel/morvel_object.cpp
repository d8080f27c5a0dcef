// The root object's base operations and the angle helpers.

#include "effect/morvel/morvel_object.h"

#include <algorithm>

#include "base/log.h"
#include "base/math/math_helpers.h"

namespace tavrin::morvel {

namespace {

constexpr float kEighthTurn = 0.7853982f;

void Copy3(float (&to)[3], const float* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

}  // namespace

CObject::CObject(world_t& world, const char* class_name)
    : world_(&world), class_name_(class_name) {}

// The shadow texture that flag bit 3 stands for is never taken (DrawShadow
// draws nothing), so there is no reference to give back.
CObject::~CObject() = default;

void CObject::Unload() {}

bool CObject::Load(const char16_t*) {
    LogPrintf("%s Loading.", class_name_);
    return true;
}

void CObject::GetSize(float out[3]) const {
    out[0] = property.radius_factor * property.base_scale;
    out[1] = property.height * property.base_scale + property.lift;
    out[2] = 0.0f;
}

void CObject::SetPosition(float x, float y, float z) {
    const float v[3] = {x, y, z};
    SetPosition(v);
}
void CObject::SetPosition(const float v[3]) {
    Copy3(position, v);
}
void CObject::SetOffset(float x, float y, float z) {
    const float v[3] = {x, y, z};
    SetOffset(v);
}
void CObject::SetOffset(const float v[3]) {
    Copy3(offset, v);
}
void CObject::SetScale(float x, float y, float z) {
    const float v[3] = {x, y, z};
    SetScale(v);
}
void CObject::SetScale(const float v[3]) {
    Copy3(scale, v);
}
void CObject::SetPivot(float x, float y, float z) {
    const float v[3] = {x, y, z};
    SetPivot(v);
}
void CObject::SetPivot(const float v[3]) {
    Copy3(pivot, v);
}
void CObject::SetRotation(float yaw, float pitch, float roll) {
    const float v[3] = {pitch, yaw, roll};
    SetRotation(v);
}
void CObject::SetRotation(const float pitch_yaw_roll[3]) {
    Copy3(rotation, pitch_yaw_roll);
}
void CObject::SetColor(float r, float g, float b, float a) {
    const float v[4] = {r, g, b, a};
    SetColor(v);
}
void CObject::SetColor(const float rgba[4]) {
    std::copy(rgba, rgba + 4, color);
}

const float* CObject::GetPosition() const {
    return position;
}
const float* CObject::GetOffset() const {
    return offset;
}
const float* CObject::GetScale() const {
    return scale;
}
const float* CObject::GetPivot() const {
    return pivot;
}
const float* CObject::GetRotation() const {
    return rotation;
}
const float* CObject::GetColor() const {
    return color;
}

void CObject::SetHeading(float angle) {
    SetRotation(angle, rotation[0], rotation[2]);
}

void CObject::SetDirection8(std::int32_t d) {
    // Mended: a negative direction is raised into 0..7 (-1 is 7) rather
    // than left to the sign of the remainder.
    SetHeading(static_cast<float>(reduce_modulo_8(d)) * kEighthTurn);
}

float CObject::GetHeading() const {
    return rotation[1];
}

std::int32_t CObject::GetDirection8() const {
    return AngleToDirection8(GetHeading());
}

void CObject::ClearAnimation() {}
void CObject::SetAnimation(const char*, bool, double) {}
double CObject::GetAnimationLength(const char*) {
    return 0.0;
}
bool CObject::HasAnimation(const char*) {
    return false;
}
void CObject::SetTimeScale(double value) {
    time_scale = value;
}
double CObject::GetTimeScale() const {
    return time_scale;
}

void CObject::Update(double dt) {
    if ((flags & kEnabled) == 0)
        return;
    // t = dt x time scale would advance the object's keyframe track; no
    // operation creates tracks, so there is nothing to advance.
    static_cast<void>(dt);
}

void CObject::Draw(std::int32_t, std::int32_t) {}
void CObject::DrawShadow() {}
void CObject::SaveState() {}
void CObject::RestoreState() {}

void CObject::SetValue(std::size_t index, std::int32_t value) {
    if (index >= values.size())
        values.resize(index + 1, 0);
    values[index] = value;
}

std::int32_t CObject::GetValue(std::size_t index) const {
    return index < values.size() ? values[index] : 0;
}

std::int32_t AngleToDirection8(float radians) {
    const float degrees = periodic_t{360.0f}.wrap(radians * kDegreesPerRadian);
    // NaN goes through the saturating conversion as 0.
    return reduce_modulo_8(SaturatingTruncate((degrees + 22.5f) / 45.0f));
}

float PositiveModulo(float x, float m) {
    return periodic_t{m}.wrap(x);
}

}  // namespace tavrin::morvel
