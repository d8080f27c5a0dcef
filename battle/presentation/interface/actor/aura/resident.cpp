// The resident aura (one effect kept on the actor) and the emotion-mark
// auras.

#include <algorithm>
#include <cmath>
#include <utility>

#include "battle/presentation/interface/actor/aura/auras.h"
#include "battle/presentation/interface/actor/aura/marks.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/effect/effect_env.h"
#include "battle/presentation/interface/implement.h"
#include "core/core.h"

namespace tavrin::Interface {

namespace {

// Opacity x 255, clamped to 0..255.
std::int32_t alpha_byte(float opacity) {
    const float scaled = opacity * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<std::int32_t>(scaled);
}

}  // namespace

resident_aura_t::resident_aura_t(const std::shared_ptr<resident_aura_t>& self,
                                 battle_actor_t& owner, const aura_params_t& params,
                                 std::shared_ptr<const aura_env_t> env)
    : actor_aura_t(owner, params, std::move(env)) {
    // 1.
    row = env_->row(kResidentAuraRow);
    const aura_extent_t extent = aura_extent(row, &owner);
    size = extent.size;
    forward = extent.forward;
    if (row != nullptr && env_->effects != nullptr) {
        const aura_place_t place = measure_aura_place(owner, size, forward, *env_);
        {
            const tavrin::effect::group2_scope_t grouping(*env_->effects, !prewarm);
            effect = env_->effects->spawn(
                request_at(singly_row::effect(*row), place.point, place.scale * a));
        }
        if (effect) {
            registry_owned = effect->registered();
            effect->set_alpha(alpha_byte(place.opacity));
        }
    }
    join_presentation(owner, self, self);
}

resident_aura_t::~resident_aura_t() {
    // The effect ends with its aura: a registry's effect still listed is
    // kept from the registry and deleted here; one the registry already
    // ended is only forgotten.
    if (effect && registry_owned && effect->registered())
        effect->set_keep(true);
}

void resident_aura_t::update(double dt) {
    if (!effect)
        return;
    // Mended: the registry may have deleted its effect already (at its end
    // or when every effect was cleared); asking the registry whether it
    // still lists it keeps the aura from deleting it a second time.
    if (registry_owned && !effect->registered()) {
        effect.reset();
        return;
    }
    const std::shared_ptr<battle_actor_t> owner = actor.lock();
    if (!owner) {
        if (registry_owned)
            effect->set_keep(true);
        effect.reset();
        return;
    }
    const aura_place_t place = measure_aura_place(*owner, size, forward, *env_);
    effect->set_alpha(alpha_byte(place.opacity));
    if (place.shown()) {
        const float point[3] = {place.point.x, place.point.y, place.point.z};
        effect->set_position(point);
        effect->set_scale(place.scale * a);
    }
    if (registry_owned)
        return;
    if (!effect->step(dt))
        effect.reset();
}

void resident_aura_t::advance(const tavrin::advancer::state_t& state) {
    if (!state.running)
        return;
    double dt = state.step_time;
    if (!registry_owned && prewarm) {
        const std::shared_ptr<battle_actor_t> owner = actor.lock();
        if (owner && owner->is_stopped())
            dt = 0.0;
    }
    update(dt);
}

// ---- The emotion-mark auras.

manpu_aura_t::manpu_aura_t(const std::shared_ptr<manpu_aura_t>& self, battle_actor_t& owner,
                           const aura_params_t& params, std::shared_ptr<const aura_env_t> env,
                           std::vector<std::int32_t> images)
    : actor_aura_t(owner, params, std::move(env)), enable_pre_shared_from_this<manpu_aura_t>(self) {
    size = 1.0f;
    forward = 0.0f;
    tavrin::core::core_t* core =
        owner.presentation != nullptr ? owner.presentation->core() : nullptr;
    mark = make_manpu(core, owner, std::move(images), a, env_);
}

manpu_aura_t::~manpu_aura_t() = default;

void manpu_aura_t::set_params(const aura_params_t& params) {
    if (params.a == a && params.b == b)
        return;
    a = params.a;
    b = params.b;
    if (mark)
        mark->size = a;
}

angry_aura_t::angry_aura_t(const std::shared_ptr<angry_aura_t>& self, battle_actor_t& actor,
                           const aura_params_t& params, std::shared_ptr<const aura_env_t> env)
    : manpu_aura_t(self, actor, params, std::move(env), {1019, 1020}) {}

}  // namespace tavrin::Interface
