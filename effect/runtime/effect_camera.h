#pragma once

// The effect camera: the one animator that a large effect uses to move the
// camera along a path of key frames for a while. An effect that wants the
// camera becomes one of its users, fills the key frames and key times and
// starts an animation; the frame update of all effects advances it and
// applies it to the device once per frame; clearing all effects resets it.
// While no effect uses it, applying it does nothing and the scene's own
// camera stays in force. The runtime owns one (runtime_t::camera).

#include <cstdint>
#include <vector>

#include "effect/runtime/curves.h"

namespace tavrin::effect {

class CEffectView;
class effect_device_t;

// One camera key: thirteen floats. Subtraction, addition and scaling work
// on all thirteen alike.
struct EffectKeyframe {
    float look_at[3] = {0.0f, 0.0f, 0.0f};
    float carried[3] = {0.0f, 0.0f, 0.0f};  // carried along, unused here
    float up[3] = {0.0f, 0.0f, 0.0f};
    float yaw = 0.0f;
    float pitch = 0.0f;
    float extra = 0.0f;  // carried along, unused here
    float distance = 0.0f;

    static constexpr int kFloatCount = 13;
    float& component(int i);
    float component(int i) const;

    friend bool operator==(const EffectKeyframe&, const EffectKeyframe&) = default;
};

EffectKeyframe operator-(const EffectKeyframe& a, const EffectKeyframe& b);
EffectKeyframe operator+(const EffectKeyframe& a, const EffectKeyframe& b);
EffectKeyframe operator*(const EffectKeyframe& a, float scale);

class CEffectCamera {
public:
    // Evaluates the key path at the normalised time x into `out` and returns
    // it: no keys leave `out` unwritten; x >= 1 or a path value of 0 gives
    // the last key; x <= 0 the first; one key that key; two keys the linear
    // mix at x (x in single precision); more keys the mix inside the first
    // segment i with key time i <= x < key time i + 1, at (x - start) / (end
    // - start), or the last key when no segment holds x (or key times are
    // missing).
    EffectKeyframe& SampleKeys(EffectKeyframe& out, double x) const;
    // The current key sampled at u.
    void Interpolate(double u) { SampleKeys(current, u); }

    // A frame's advance by dt: while an animation runs, elapsed += dt, u =
    // elapsed / duration (through the curve when one is set), the current key
    // sampled at u, and the animation ends (duration 0) once u >= 1, the
    // camera staying on the current key. The frame applies the camera next,
    // animation or not.
    void Advance(double dt);

    // While there are users and at least one key: builds M = translation
    // (0, 0, -distance) × rotation about X by pitch × rotation about Y by
    // yaw × translation (look-at) from the current key, sets the device's
    // camera to eye = the origin through M, the look-at and the current up
    // vector, and updates the view from it. Otherwise no device call.
    void Apply(effect_device_t& device, CEffectView& view) const;

    // The users protocol: an effect that takes the camera adds itself, fills
    // the keys and key times and starts an animation; when it ends it
    // removes itself, and the last one out clears the keys, the key times
    // and the second array and sets the path value to 0. Removing with no
    // user left changes nothing.
    void AddUser() { ++users; }
    void RemoveUser();
    // Starts an animation of `seconds` (0: shows the current key without
    // advancing it) from elapsed 0 through `easing` (none: linear progress).
    void Start(double seconds, curve_t easing);

    // Clearing all effects: no keys, no key times, no second array, path
    // value 0, no animation, no users.
    void Reset();

    std::vector<EffectKeyframe> keys;
    // Cleared with the keys; carried along without a use here.
    std::vector<EffectKeyframe> second;
    // The path value: 0 after a reset; while it is 0 the sampling shows the
    // last key.
    double interpolate = 0.0;
    // The start time of each key's segment, 0..1 ascending, one per key.
    std::vector<double> key_times;
    EffectKeyframe current;
    double duration = 0.0;  // seconds; 0 = no animation
    double elapsed = 0.0;   // seconds since the animation started
    curve_t curve;          // applied to elapsed / duration when set
    std::int32_t users = 0;
};

}  // namespace tavrin::effect
