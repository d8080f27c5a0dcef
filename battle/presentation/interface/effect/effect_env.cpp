// The spawn and sound helpers of the battle's effect bodies.

#include "battle/presentation/interface/effect/effect_env.h"

#include <cmath>

#include "base/math/math_helpers.h"

namespace tavrin::Interface {

void spawn_nested(const effect_env_t& env, const tavrin::effect::EffectRequest& request) {
    if (env.runtime == nullptr)
        return;
    // Only the position is tested; a NaN in the target, scale or rotation still goes to the
    // runtime.
    if (std::isnan(request.position[0]) || std::isnan(request.position[1]) ||
        std::isnan(request.position[2]))
        return;
    // Needs a name: an unnamed scope would end at its own semicolon, before the spawn below.
    const tavrin::effect::group2_scope_t nested(*env.runtime, true);
    // The factory's main effect is not kept: effects that came back active
    // belong to the registry.
    tavrin::effect::spawned_effect_t handed = env.runtime->spawn(request);
    (void)handed;
}

tavrin::effect::EffectRequest request_at(std::int32_t number, const D3DXVECTOR3& position,
                                         float scale) {
    tavrin::effect::EffectRequest request;
    request.number = number;
    request.position[0] = position.x;
    request.position[1] = position.y;
    request.position[2] = position.z;
    request.scale[0] = scale;
    request.scale[1] = scale;
    request.scale[2] = scale;
    return request;
}

void immediate_update(const effect_env_t& env) {
    if (env.runtime == nullptr)
        return;
    env.runtime->refresh_view();
    env.runtime->apply_lights();
    env.runtime->update(0.0);
    env.runtime->end_view_frame();
}

void play_sound(const effect_env_t& env, const char16_t* name, float volume) {
    // Calling an empty std::function throws, so an unset player is skipped.
    if (env.play_sound)
        env.play_sound(name, volume);
}

std::shared_ptr<void> lower_volumes(const effect_env_t& env, float factor) {
    // The caller must keep the result: dropping it ends the lowering at once. Null means nothing
    // was lowered and can be held the same way.
    return env.lower_volumes ? env.lower_volumes(factor) : nullptr;
}

double config_cell(const effect_env_t& env, std::int32_t cell, double fallback) {
    return env.config_cell ? env.config_cell(cell, fallback) : fallback;
}

std::int32_t to_int_param(double value) {
    // For example 2.9 gives 2, -2.9 gives -2 and 1e12 gives 2147483647.
    return SaturatingTruncate(value);
}

}  // namespace tavrin::Interface
