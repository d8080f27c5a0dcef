#pragma once

// The orbit camera object: a target (the pivot), a distance (scale z), yaw
// and pitch (the rotation) and the projection's four values (the colour),
// with a saved copy of the field environment's camera.
//
// User-interface thread only.

#include <cstdint>

#include "base/math/d3dx_math.h"
#include "effect/morvel/morvel_object.h"

namespace tavrin::morvel {

class CCameraObj : public CObject {
public:
    // The environment camera as SaveState keeps it.
    struct saved_camera_t {
        float look_at[3] = {0.0f, 0.0f, 0.0f};
        float yaw = 0.0f;
        float pitch = 0.0f;
        float distance = 0.0f;
        float projection[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // fov, aspect, near, far
    };

    explicit CCameraObj(world_t& world);

    // Both place the eye (SetEye).
    void SetPosition(float x, float y, float z) override;
    void SetPosition(const float v[3]) override;
    // The eye.
    const float* GetPosition() const override;
    // The environment's camera copied into the object.
    void SaveState() override;
    // The saved camera applied to the object through the setters.
    void RestoreState() override;

    // The followed object's tag, value 0.
    virtual void SetFollowTag(std::int32_t tag);
    virtual std::int32_t GetFollowTag() const;
    // Distance |T - P|, yaw atan2(d.x, d.z), pitch asin(-d.y / |d|), roll 0
    // for d = T - P.
    virtual void SetEye(float x, float y, float z);
    virtual void SetEye(const float v[3]);
    virtual void SetTarget(float x, float y, float z);
    virtual void SetTarget(const float v[3]);
    virtual void SetDistance(float distance);
    virtual void SetProjection(float fov, float aspect, float near_z, float far_z);
    virtual void SetProjection(const float v[4]);
    // T + (0, 0, -D) turned by the pitch about x, then by the yaw about y.
    virtual D3DXVECTOR3 GetEye() const;
    virtual const float* GetTarget() const;
    virtual float GetDistance() const;
    virtual const float* GetProjection() const;
    virtual void SetTargetOffset(float x, float y, float z);
    virtual void SetTargetOffset(const float v[3]);
    virtual const float* GetTargetOffset() const;
    // Target, yaw and pitch, distance and projection from the environment.
    virtual void TakeEnvironmentCamera();

    saved_camera_t saved;
    float target_offset[3] = {0.0f, 0.0f, 0.0f};

private:
    mutable float eye_[3] = {0.0f, 0.0f, 0.0f};
};

}  // namespace tavrin::morvel
