#pragma once

// A character shown as an 8-way sprite: the view (and whether it is
// mirrored) follows the object's heading relative to the environment
// camera's yaw, by the object's direction mode; an animation name ending in
// "%d" takes the view's number, and a change of view alone keeps the
// animation's time.
//
// User-interface thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/ref.h"
#include "device/sprite/sprite_ref.h"
#include "effect/morvel/morvel_object.h"

namespace tavrin::morvel {

// The view's number and mirror flag for a direction mode at a snapped
// display angle `a` in degrees.
struct sprite_view_t {
    std::int32_t number = 0;
    bool mirrored = false;
};
sprite_view_t SpriteView(std::int32_t mode, float a);

// The display angle (radians) snapped to the principal directions with
// hysteresis: `d` is the angle to the camera in degrees [0, 360), `r` the
// same in radians, `previous` the last display angle in degrees.
float SnapDisplayAngle(float r, float d, float previous);

// Whether an animation name asks for the view's number (ends in "%d").
bool NamesView(std::string_view name);
// `name` with its trailing "%d" replaced by `number` as text, at most 31
// characters; other '%' stay as they are.
std::string ViewName(std::string_view name, std::int32_t number);

class CSpriteObj : public CObject {
public:
    // The draw layer and world size the sprite takes when it loads.
    static constexpr std::uint32_t kDrawLayer = 1;
    static constexpr float kWorldSize = 40.0f;
    // The most characters of an animation name with its view.
    static constexpr std::size_t kMaxName = 31;

    explicit CSpriteObj(world_t& world);

    void Unload() override;
    // Loads the sprite `name` with textures reduced by "CharReduce".
    bool Load(const char16_t* name) override;
    void ClearAnimation() override;
    void SetAnimation(const char* name, bool loop, double start) override;
    double GetAnimationLength(const char* name) override;
    bool HasAnimation(const char* name) override;
    void Update(double dt) override;
    void Draw(std::int32_t pass, std::int32_t layer) override;

    ISprite* sprite() const { return sprite_.get(); }
    float display_angle() const { return display_angle_; }
    const std::string& current_name() const { return current_; }
    const std::string& requested_name() const { return requested_; }
    bool mirrored() const;

private:
    Ref<ISprite> sprite_;
    float display_angle_ = 0.0f;
    std::string current_;
    std::string requested_;
    // The requested name's start time, taken when it starts.
    double start_ = 0.0;
};

}  // namespace tavrin::morvel
