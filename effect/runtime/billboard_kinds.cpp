// The updates of the after-image and sprite billboards, the sprite frame
// rule, and the constructors of the family.

#include "effect/runtime/billboard_kinds.h"

#include <cmath>
#include <cstring>
#include "effect/runtime/call_record.h"

namespace tavrin::effect {
namespace {

// trunc(value), saturated to 0..UINT32_MAX; NaN gives 0.
std::uint32_t saturating_index(double value) {
    // Written as a negated comparison so that NaN, which fails every comparison, also ends here.
    if (!(value > 0.0))
        return 0;
    // Converting a double beyond the range of the target type is undefined, so large values and
    // infinity are caught before the cast.
    if (value >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(value);
}

// The frame rule after a sprite billboard's update: the current rectangle
// narrowed to the frame at curve(time / duration).
void step_frame(const SpriteAnimParam& sprite, double time, float uv[4]) {
    const float u = sprite.curve(time / sprite.duration);
    NarrowToFrame(sprite, SpriteFrameIndex(sprite, u), uv);
}

}  // namespace

CBBAfter::CBBAfter(runtime_t& runtime, const BillboardParam& param, std::int32_t category,
                   double lifetime)
    : CBillboard(runtime, param, category, lifetime), after_lifetime(lifetime) {
    const call_scope_t reported(runtime, this, "CBBAfter", param, category, lifetime);
}

bool CBBAfter::Update(double dt) {
    const bool alive = CBillboard::Update(dt);
    // With interval 0.1, dt 0.1 and time 0.25 the floors are 1 and 2, so one after-image is left.
    if (alive && interval != 0.0 &&
        std::floor((time - dt) / interval) != std::floor(time / interval))
        SpawnAfterImage();
    return alive;
}

void CBBAfter::SpawnAfterImage() {
    // Copying through the base type makes a plain CBillboard, which leaves no after-images of its
    // own.
    CBillboard* const copy = new CBillboard(static_cast<const CBillboard&>(*this));
    copy->lifetime = after_lifetime;
    // With kRegistered still set, Register would skip the Add and the copy would keep this
    // billboard's slot number. Clearing kKeep lets the manager delete the copy.
    copy->flags &= ~(kRegistered | kKeep);
    copy->running = 0;
    copy->time = 0.0;
    // Null means Register has already deleted the copy, so it must not be touched.
    if (CBillboard::Register(copy) == nullptr)
        return;
    std::memcpy(copy->current.position, current.position, sizeof(current.position));
    copy->position_track = BillboardTrack<3>{};
}

std::uint32_t SpriteFrameIndex(const SpriteAnimParam& sprite, float u) {
    const std::uint32_t count = sprite.count;
    std::uint32_t index = 0;
    if (u > 1.0f) {
        if (sprite.mode == 1) {
            double whole = 0.0;
            const double fraction = std::modf(static_cast<double>(u), &whole);
            // With count 4 and u 2.5, 0.5 × 3.5 = 1.75 gives frame 1.
            index = saturating_index(fraction * (static_cast<double>(count) - 0.5));
            if (index >= count)
                index = 0;
        } else if (sprite.mode == 2) {
            index = count != 0 ? count - 1 : 0;
        }
    } else {
        // With count 4, u 0.5 gives 2.5 and so frame 2, and u 1 gives 5, which is held at 3. NaN
        // also takes this branch.
        index = saturating_index((static_cast<double>(count) + 1.0) * u);
        // Zero is tested first because count - 1 would wrap around.
        if (count == 0)
            index = 0;
        else if (index > count - 1)
            index = count - 1;
    }
    return index + sprite.first;
}

void NarrowToFrame(const SpriteAnimParam& sprite, std::uint32_t index, float uv[4]) {
    // A sheet of no columns shows its first cell.
    const std::uint32_t columns = sprite.columns;
    // With 4 columns, frame 6 is column 2 of row 1. Cells of 0.25 × 0.5 then narrow 0, 0, 1, 1 to
    // 0.5, 0.5, 0.75, 1.
    const float column = static_cast<float>(columns != 0 ? index % columns : 0);
    const float row = static_cast<float>(columns != 0 ? index / columns : 0);
    const float fu0 = column * sprite.frame_width;
    const float fv0 = row * sprite.frame_height;
    const float fu1 = fu0 + sprite.frame_width;
    const float fv1 = fv0 + sprite.frame_height;
    // Origin and extent are saved first because the writes below overwrite their sources.
    const float u0 = uv[0];
    const float v0 = uv[1];
    const float du = uv[2] - uv[0];
    const float dv = uv[3] - uv[1];
    uv[0] = u0 + du * fu0;
    uv[1] = v0 + dv * fv0;
    uv[2] = u0 + du * fu1;
    uv[3] = v0 + dv * fv1;
}

bool CBBSprite::Update(double dt) {
    // Narrowing works in place, so without this reset each update would cut a cell out of the
    // previous frame's cell.
    std::memcpy(current.uv, base.uv, sizeof(current.uv));
    const bool alive = CBillboard::Update(dt);
    if (alive)
        step_frame(sprite, time, current.uv);
    return alive;
}

CPrimitive::CPrimitive(runtime_t& runtime, const BillboardParam& param, std::int32_t category,
                       std::uint8_t mode, const float axis[3], double lifetime)
    : CBillboard(runtime, param, category, lifetime), axis{axis[0], axis[1], axis[2]}, mode(mode) {
    const call_scope_t reported(runtime, this, "CPrimitive", param, category, mode, axis, lifetime);
}

bool CPRSprite::Update(double dt) {
    // The reset must come before the update, so that a texture-rectangle track can still change
    // the rectangle before it is narrowed.
    std::memcpy(current.uv, base.uv, sizeof(current.uv));
    const bool alive = CPrimitive::Update(dt);
    if (alive)
        step_frame(sprite, time, current.uv);
    return alive;
}

}  // namespace tavrin::effect
