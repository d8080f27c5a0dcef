// Placing and spawning single effects.

#include "battle/presentation/interface/effect/singly.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "base/math/random_range.h"
#include "battle/presentation/interface/effect/flash.h"
#include "field/floor/grid.h"

namespace tavrin::Interface {
namespace {

// Turns a table row and a set of targets into positions and scales, then spawns them. plan_singly
// steps through the caller's keys and rectangles by byte strides, so they may sit inside larger
// records, and gets each target's size from volume_of_key. run_singly plays the finished plan and
// sends its spawns through spawn_singly_number, which spawn_singly_row_at also uses for a single
// known point. NaN marks an unset number in a row, and this is what selects the height and scale
// modes.
template <class T>
const T* advance_bytes(const T* p, std::size_t bytes) {
    return reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(p) + bytes);
}

D3DXVECTOR3 rect_position(const grid_rect_t& r) {
    D3DXVECTOR3 p = stratum::rect_center_position(stratum::cell_rect_t{r.x0, r.y0, r.x1, r.y1});
    p.y = 0.0f;
    return p;
}

rs_volume_t volume_of_key(const volume_of_t& volume_of, unit_t key) {
    rs_volume_t volume;
    // A failed query may have written part of the volume, so the whole of it is reset. After a
    // successful one only the NaN members are replaced.
    if (!volume_of || !volume_of(volume, key))
        volume = rs_volume_t{};
    const rs_volume_t defaults;
    if (std::isnan(volume.radius))
        volume.radius = defaults.radius;
    if (std::isnan(volume.height))
        volume.height = defaults.height;
    return volume;
}

}  // namespace

singly_plan_t plan_singly(const singlyinf_t& row, const grid_rect_t& source, std::size_t count,
                          const unit_t* keys, std::size_t key_stride, const grid_rect_t* rects,
                          std::size_t rect_stride, const volume_of_t& volume_of,
                          std::uint32_t& random) {
    singly_plan_t plan;
    plan.number = singly_row::effect(row);
    plan.flags = singly_row::flags(row);
    if (count == 0 || rects == nullptr)
        return plan;
    const float relative_height = singly_row::relative_height(row);
    const float absolute_height = singly_row::height(row);
    const float relative_scale = singly_row::relative_scale(row);
    const float absolute_scale = singly_row::scale(row);
    const D3DXVECTOR3 s = rect_position(source);
    plan.spawns.reserve(count);
    const unit_t* key = keys;
    const grid_rect_t* rect = rects;
    for (std::size_t i = 0; i < count; ++i) {
        const rs_volume_t volume = volume_of_key(volume_of, key != nullptr ? *key : 0);
        D3DXVECTOR3 p = rect_position(*rect);
        float y = p.y;
        // A relative height wins over an absolute one: 0.5 on a target 7.5 high puts the effect at
        // 3.75.
        if (!std::isnan(relative_height)) {
            y = p.y + volume.height * relative_height;
        } else if (!std::isnan(absolute_height)) {
            y = p.y + absolute_height;
        } else {
            float yaw = std::numbers::pi_v<float>;
            // When the target is the source or both centres coincide there is no direction to
            // take, and the yaw stays at pi. Otherwise the added half turn makes the step lead
            // back towards the source.
            if (!(*rect == source) && (s.x != p.x || s.z != p.z))
                yaw = std::atan2(p.x - s.x, p.z - s.z) + std::numbers::pi_v<float>;
            // The spread is drawn before the lift below and both advance the caller's random
            // state, so swapping them would change the placements a given state leads to. Targets
            // with a set height draw nothing.
            yaw += RandomFloatRangeWith({-kSinglySpread, kSinglySpread}, &random);
            D3DXVECTOR3 step;
            OrbitPosition(&step, yaw, 0.0f, kSinglyDistance);
            p.x += step.x;
            p.z += step.z;
            y = p.y + 10.0f * RandomFloatRangeWith({0.1f, 0.6f}, &random);
        }
        float scale = 1.0f;
        if (!std::isnan(relative_scale))
            scale = volume.radius * relative_scale;
        else if (!std::isnan(absolute_scale))
            scale = absolute_scale;
        if (std::isnan(scale))
            scale = 1.0f;
        plan.spawns.push_back({D3DXVECTOR3(p.x, y, p.z), scale});
        if (key != nullptr)
            key = advance_bytes(key, key_stride);
        rect = advance_bytes(rect, rect_stride);
    }
    return plan;
}

void spawn_singly_number(const effect_env_t& env, std::int32_t number, const D3DXVECTOR3& position,
                         float scale) {
    // The flash number ends here even without a core, so it never reaches the factory.
    if (number == kFlashNumber) {
        if (env.core != nullptr)
            playScreenFlash(*env.core, ScreenFlashSpeed::normal, 0.3);
        return;
    }
    if (number >= kThrownItemNumber && number <= kThrownBallNumber)
        return;
    spawn_nested(env, request_at(number, position, scale));
}

void run_singly(const effect_env_t& env, const singly_plan_t& plan) {
    const auto spawn_all = [&env, &plan] {
        for (const singly_spawn_t& spawn : plan.spawns)
            spawn_singly_number(env, plan.number, spawn.position, spawn.scale);
    };
    // Flag 1 is tested first and wins when both are set. The handle from lower_volumes is held to
    // the end of the block, through the spawns and the immediate update.
    if ((plan.flags & 1) != 0) {
        const std::shared_ptr<void> silent = lower_volumes(env, 0.0f);
        spawn_all();
        immediate_update(env);
    } else if ((plan.flags & 2) != 0) {
        const std::shared_ptr<void> half = lower_volumes(env, 0.5f);
        spawn_all();
        immediate_update(env);
    } else {
        spawn_all();
    }
}

void spawn_singly_row_at(const effect_env_t& env, const singlyinf_t& row, D3DXVECTOR3 position) {
    // Unset height and scale count as 0 and 1 (mended: NaN reached the
    // factory).
    const float height = singly_row::height(row);
    const float scale = singly_row::scale(row);
    position.y += std::isnan(height) ? 0.0f : height;
    spawn_singly_number(env, singly_row::effect(row), position, std::isnan(scale) ? 1.0f : scale);
}

rs_volume_t volume_from(float a, float b, float c) {
    static const float k = std::sqrt(std::sqrt(2.0f));
    rs_volume_t volume;
    // k is about 1.1892, so a = 2, b = 3 and c = 4 give a radius of about 1.78 and a height of
    // about 6.73.
    volume.radius = a * b * (k * 0.25f);
    volume.height = a * c * (k * 0.5f * std::numbers::sqrt2_v<float>);
    return volume;
}

}  // namespace tavrin::Interface
