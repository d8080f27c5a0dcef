#pragma once

// The scene manager's settings as the runtime keeps them: the one manager,
// its particle recipe and emission box, its camera blend and its field of
// view. They outlive the manager and apply to the next one.

#include <cstdint>
#include <string>

namespace tavrin::effect {

class CSceneMgr;

// The particle recipe and emission box.
struct SSceneInfo {
    // Particle recipe 0..4; other values emit nothing.
    std::int32_t type = 5;
    float speedScale = 0.0f;  // multiplies particle speed
    float sizeScale = 0.0f;   // multiplies particle size
    // Emission rate factor for types 0..4; for other types the emission
    // period itself.
    double rate = 0.0;
    // Texture key, loaded from "bmp\effect\%s" ".png" (file kind 19).
    std::string textureName;
    float halfWidth = 0.0f;  // half the box along x
    float top = 0.0f;        // upper y of the box, from the camera's look-at point
    float halfDepth = 0.0f;  // half the box along z
    float bottom = 0.0f;     // lower y of the box, from the look-at point
};

// The camera's blend from one orientation to another (radians, seconds).
struct SSceneCamera {
    float fromYaw = 0.0f;
    float fromPitch = 0.0f;
    float fromRoll = 0.0f;
    float toYaw = 0.0f;
    float toPitch = 0.0f;
    float toRoll = 0.0f;
    double duration = 0.0;  // 0: the target at once
    double elapsed = 0.0;
};

struct scene_state_t {
    // The one manager; null when there is none. The manager sets and clears
    // it.
    CSceneMgr* instance = nullptr;
    SSceneInfo info;
    SSceneCamera camera;
    // The vertical field of view in radians; 0 means 60 degrees.
    float fov = 0.0f;
};

}  // namespace tavrin::effect
