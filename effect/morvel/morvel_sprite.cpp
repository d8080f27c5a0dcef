// Sprite characters: the view by the angle to the camera, the snapped
// display angle, view names and the drawing parts.

#include "effect/morvel/morvel_sprite.h"

#include <algorithm>
#include <cmath>

#include "base/math/math_helpers.h"
#include "core/field_port.h"
#include "device/sprite/sprite.h"
#include "effect/morvel/morvel_world.h"

namespace tavrin::morvel {

namespace {

// The sprite flag word of a run: shown and playing, looping on top.
constexpr std::uint32_t kRunFlags = 9;

bool Within(std::int32_t value, std::int32_t low, std::int32_t high) {
    // Both ends belong to the range.
    return value >= low && value <= high;
}

float Degrees(float radians) {
    return periodic_t{360.0f}.wrap(radians * kDegreesPerRadian);
}

// A colour component 0..1 as a byte: scaled by 255, clamped.
std::uint32_t ColourByte(float c) {
    return static_cast<std::uint32_t>(std::clamp(SaturatingTruncate(c * 255.0f), 0, 255));
}

}  // namespace

// Bands of about 20 degrees either side of the eight principal directions snap; the four-degree
// gaps between them, such as 21 to 24, return `r` unchanged. The results lie one degree off the
// exact direction, on the side the previous angle was on where there is a choice. At d = 355 with
// a previous angle of 10 the result is 1 degree, not 359, so the mirror flag, which turns at 0 and
// 180, does not flicker. That degree also keeps the truncated previous value on its own side next
// time.
float SnapDisplayAngle(float r, float d, float previous) {
    const std::int32_t di = SaturatingTruncate(d);
    const std::int32_t p = SaturatingTruncate(previous);
    if (di < 21 || di >= 340)
        return p < 180 ? 0.017453292f : 6.265732f;
    if (Within(di, 70, 110))
        return 1.5882496f;
    if (Within(di, 160, 200))
        return p < 180 ? 3.1241393f : 3.159046f;
    if (Within(di, 250, 290))
        return 4.694936f;
    if (Within(di, 25, 65))
        return Within(p, 45, 224) ? 0.80285144f : 0.7679449f;
    if (Within(di, 115, 155))
        return Within(p, 135, 314) ? 2.3736477f : 2.338741f;
    if (Within(di, 205, 245))
        return Within(p, 45, 224) ? 3.9095376f : 3.9444442f;
    if (Within(di, 295, 335))
        return Within(p, 135, 314) ? 5.480334f : 5.51524f;
    return r;
}

sprite_view_t SpriteView(std::int32_t mode, float a) {
    const bool front_half = a < 180.0f;
    // The eighth of the circle for the 8-way modes.
    const std::int32_t k = -SaturatingTruncate((a + 22.5f) / -45.0f) - 1;
    switch (mode) {
        case 1:
            return {1, false};
        case 2:
            return {1, front_half};
        case 4: {
            const std::int32_t quarter = SaturatingTruncate(a / 90.0f);
            // Two numbers serve four directions through the mirror: 91 degrees is view 1 mirrored,
            // 269 is view 1 unmirrored.
            return {quarter == 1 || quarter == 2 ? 1 : 3, front_half};
        }
        case 8:
            // Five views cover eight directions. Eighths at equal distance from 0 share a number
            // and differ in the mirror, so 46 degrees is view 3 mirrored and 314 is view 3 as it
            // is; the two on the axis, views 0 and 4, are not mirrored.
            switch (k) {
                case 0:
                case 6:
                    return {3, front_half};
                case 1:
                case 5:
                    return {2, front_half};
                case 2:
                case 4:
                    return {1, front_half};
                case 3:
                    return {0, false};
                default:
                    return {4, false};
            }
        case -8: {
            // The negative modes have a separate view for each direction and do not mirror. Here
            // 91 degrees gives k = 1 and view 6.
            static constexpr std::int32_t kViews[7] = {5, 6, 7, 0, 1, 2, 3};
            return {k >= 0 && k < 7 ? kViews[k] : 4, false};
        }
        case -4:
            switch (SaturatingTruncate(a / 90.0f)) {
                case 1:
                    return {7, false};
                case 2:
                    return {1, false};
                case 3:
                    return {3, false};
                default:
                    return {5, false};
            }
        case -2:
            return {SaturatingTruncate(a / 180.0f) == 1 ? 7 : 1, false};
        default:
            return {0, false};
    }
}

bool NamesView(std::string_view name) {
    return name.size() >= 2 && name[name.size() - 2] == '%' && name.back() == 'd';
}

// Call this only when NamesView holds, because the last two characters are dropped without a look.
// "walk%d" with 3 becomes "walk3".
std::string ViewName(std::string_view name, std::int32_t number) {
    // Mended: the name was a printf format, so any other '%' in a script's
    // name read arguments that were never passed; only the trailing "%d" is
    // replaced, as text, and the result is cut to its 31 characters.
    std::string out(name.substr(0, name.size() - 2));
    out += std::to_string(number);
    if (out.size() > CSpriteObj::kMaxName)
        out.resize(CSpriteObj::kMaxName);
    return out;
}

CSpriteObj::CSpriteObj(world_t& world) : CObject(world, "morvel::CSpriteObj") {}

void CSpriteObj::Unload() {
    sprite_.reset();
}

bool CSpriteObj::Load(const char16_t* name) {
    CObject::Load(name);
    Unload();
    {
        const reduction_scope_t reduction(world(), world().char_reduce);
        sprite_ = Ref<ISprite>::adopt(ISprite::Create(name, 1));
    }
    if (!sprite_)
        return false;
    // Draw compares this value with the layer it is asked for, so the sprite appears in that layer
    // alone.
    sprite_->owner_driven = kDrawLayer;
    sprite_->pixels_per_unit = kWorldSize;
    return true;
}

void CSpriteObj::ClearAnimation() {
    // With no current name, the next Update finds no shared prefix and starts the requested
    // animation afresh from its start time.
    current_.clear();
}

void CSpriteObj::SetAnimation(const char* name, bool loop, double start) {
    requested_ = name ? name : "";
    start_ = start;
    // The whole flag word is replaced, 25 when looping and 9 otherwise. That also drops the mirror
    // bit, which Update sets again from the view.
    if (sprite_)
        sprite_->flags = (loop ? 16u : 0u) + kRunFlags;
    // The negative step chooses the view and starts the animation at once without advancing it;
    // the start itself reaches the sprite through `start_`.
    Update(-start);
}

double CSpriteObj::GetAnimationLength(const char* name) {
    if (!sprite_)
        return 0.0;
    // A null name asks for the current animation. The reference keeps the temporary string alive
    // to the end of the function.
    const std::string& which = name ? std::string(name) : current_;
    const ISprite::SSharedData::SAnimation* entry = sprite_->FindAnimationEntry(which);
    // The entry's duration is in milliseconds: 1500 gives 1.5.
    return entry ? entry->duration * 0.001 : 0.0;
}

bool CSpriteObj::HasAnimation(const char* name) {
    return sprite_ && name && sprite_->FindAnimation(name) >= 0;
}

bool CSpriteObj::mirrored() const {
    return sprite_ && (sprite_->flags & ISprite::kMirrorX) != 0;
}

void CSpriteObj::Update(double dt) {
    CObject::Update(dt);
    if ((flags & kEnabled) == 0 || !sprite_)
        return;
    ISprite& s = *sprite_;

    // 1. The angle to the camera.
    const float previous = display_angle_ * kDegreesPerRadian;
    // The difference may be negative, so it is wrapped into one turn: heading 0.5 with camera yaw
    // 1.0 gives about 5.78, or 331 degrees. The previous angle has to be read before
    // `display_angle_` is overwritten below.
    const float r = PositiveModulo(GetHeading() - world().environment.camera.yaw, kTurn);
    display_angle_ = r;
    const float d = Degrees(r);

    // 2. The view.
    std::string name = requested_;
    // A name without "%d" keeps the unsnapped angle and mirrors by this half-circle test alone;
    // the direction mode plays no part.
    bool mirror = d < 180.0f;
    const bool view_name = NamesView(requested_);
    if (view_name) {
        display_angle_ = SnapDisplayAngle(r, d, previous);
        const sprite_view_t view =
            SpriteView(property.direction_mode, display_angle_ * kDegreesPerRadian);
        mirror = view.mirrored;
        name = ViewName(requested_, view.number);
    }

    // 3.
    SetHeading(GetHeading());

    // 4. A new name: the same prefix switches the view keeping the time.
    if (!requested_.empty() && name != current_) {
        // The prefix is the requested name without its "%d". Going from "walk3" to "walk2"
        // compares four characters, finds them equal and keeps the time, so a turning character
        // does not restart its step.
        const std::size_t k = view_name ? requested_.size() - 2 : name.size();
        const bool same_prefix =
            !current_.empty() && current_.size() >= k && current_.compare(0, k, name, 0, k) == 0;
        if (same_prefix)
            s.SetAnimation(name.c_str(), s.flags, s.animation_time);
        else
            s.SetAnimation(name.c_str(), s.flags, start_);
        current_ = name;
    }

    // 5. Mirror, advance and placement.
    if (mirror)
        s.flags |= ISprite::kMirrorX;
    else
        s.flags &= ~ISprite::kMirrorX;
    // Time scale applies here. A zero or negative step leaves the animation where it is, but the
    // placement and colour below are still refreshed.
    const double t = dt * time_scale;
    if (t > 0.0)
        s.Advance(t);
    s.position = D3DXVECTOR3(position[0] + offset[0], position[1] + offset[1] + property.lift,
                             position[2] + offset[2]);
    s.scale.x = scale[0] * property.base_scale;
    s.scale.y = scale[1] * property.base_scale;
    s.depth_scale = scale[2];
    // Packed with alpha in the top byte, then red, green and blue, although `color` holds alpha
    // last. Draw reads that top byte to tell opaque sprites from translucent ones.
    s.color = (ColourByte(color[3]) << 24) | (ColourByte(color[0]) << 16) |
              (ColourByte(color[1]) << 8) | ColourByte(color[2]);
    s.angle = rotation[2];
}

void CSpriteObj::Draw(std::int32_t pass, std::int32_t layer) {
    if ((flags & kVisible) == 0 || !sprite_ ||
        sprite_->owner_driven != static_cast<std::uint32_t>(layer))
        return;
    ISprite& s = *sprite_;
    // Only an alpha byte of exactly 255 counts as opaque; 0.99 becomes 252 and takes the
    // translucent path.
    if ((s.color >> 24) == 0xFFu) {
        s.DrawInWorld(pass);
        return;
    }
    if (pass == 0)
        return;
    if (pass == 1) {
        // A translucent sprite skips pass 0 and makes up for it here, drawing both passes in
        // order.
        s.DrawInWorld(0);
        s.DrawInWorld(1);
        return;
    }
    s.DrawInWorld(pass);
}

}  // namespace tavrin::morvel
