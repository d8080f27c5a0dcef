// The field environment's defaults and its damped approaches: what the 3D
// scene of a mode does with the record each step. Reading it from a file and
// applying it to the device belong to the field (field/map).

#include <cfloat>
#include <cmath>
#include <cstddef>

#include "core/field_port.h"

namespace {

// Single-precision pi / 180 and 2 pi, as the record's angles are made with.
constexpr float kDegree = 3.14159265f / 180.0f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kApproachEpsilon = 0.01f;

// The components of a camera and of a projection, in record order.
constexpr float SFieldCamera::*kCameraParts[] = {
    &SFieldCamera::target_x, &SFieldCamera::target_y, &SFieldCamera::target_z,
    &SFieldCamera::yaw,      &SFieldCamera::pitch,    &SFieldCamera::distance,
};
constexpr float SFieldPerspective::*kPerspectiveParts[] = {
    &SFieldPerspective::fov,
    &SFieldPerspective::aspect,
    &SFieldPerspective::near_z,
    &SFieldPerspective::far_z,
};

template <class Record, std::size_t N>
bool ApproachRecord(Record& current, const Record& target, const Record& damping,
                    float Record::*const (&parts)[N], double elapsed, double frame_time) {
    bool moving = false;
    for (float Record::*part : parts) {
        if (SFieldEnvironment::ApproachValue(current.*part, target.*part, damping.*part, elapsed,
                                             frame_time))
            moving = true;
    }
    return moving;
}

}  // namespace

SFieldEnvironment::SFieldEnvironment(float aspect)
    : camera_low{-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f, 20.0f * kDegree, 80.0f},
      camera_high{FLT_MAX, FLT_MAX, FLT_MAX, kTwoPi, 40.0f * kDegree, 240.0f},
      camera{0.0f, 0.0f, 0.0f, 0.0f, 20.0f * kDegree, 80.0f},
      projection{3.14159265f / 16.0f, aspect, 1.0f, 2000.0f} {
    D3DLIGHT9& light = lights[0];
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE{0.7f, 0.7f, 0.7f, 1.0f};
    light.Direction = D3DVECTOR{1.0f, 1.0f, 1.0f};
}

bool SFieldEnvironment::ApproachValue(float& value, float target, float damping, double elapsed,
                                      double frame_time) {
    if (frame_time == 0.0 || damping <= 1.0f) {
        value = target;
        return false;
    }
    if (elapsed > 0.0) {
        const double ratio = elapsed / frame_time;
        value = static_cast<float>(value + (target - value) / (damping / ratio + 1.0));
    }
    return std::fabs(target - value) > kApproachEpsilon;
}

bool SFieldEnvironment::ApproachCamera(const SFieldCamera& target, double elapsed,
                                       double frame_time) {
    return ApproachRecord(camera, target, camera_damping, kCameraParts, elapsed, frame_time);
}

bool SFieldEnvironment::ApproachPerspective(const SFieldPerspective& target, double elapsed,
                                            double frame_time) {
    return ApproachRecord(projection, target, projection_damping, kPerspectiveParts, elapsed,
                          frame_time);
}
