/*
 * Creates a battle actor's auras from a kind number and drives the ones that pulse. A pulse aura
 * sizes itself from its table row and joins the battle while it is being constructed. From then on
 * advance passes running step time to update, which counts down, measures the actor's puppet
 * afresh and hands the place to the kind's spawn. The spawn overrides choose the effect name,
 * factors and index, and reach the effect runtime through the shared environment. The actor is
 * held weakly, so each pulse has to find it again.
 */
#include "battle/presentation/interface/actor/aura/auras.h"

#include <cmath>
#include <limits>
#include <utility>

#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/implement.h"
#include "core/core.h"
#include "puppet/implement.h"
#include "puppet/puppet.h"

namespace tavrin::Interface {

// A missing table and an unknown id both end as null, which aura_extent answers with the actor's
// own width.
const singlyinf_t* aura_env_t::row(std::int32_t id) const {
    return singly != nullptr ? find_singlyinf(*singly, id) : nullptr;
}

aura_place_t measure_aura_place(const battle_actor_t& actor, float size, float forward,
                                const aura_env_t& env) {
    aura_place_t place;
    // The untouched place has opacity 0, so shown() is false and update spawns nothing.
    if (!actor.puppet)
        return place;
    const puppet::implement_t& figure = actor.puppet->implement();
    place.opacity = figure.alpha;
    place.point = D3DXVECTOR3(figure.origin[0], figure.origin[1], figure.origin[2]);
    // With a figure scale of 1 and a size of 3.5 this gives 2.0, before the pull shrinks it.
    place.scale = figure.scale * size / 1.75f;
    // Calling an empty std::function throws, hence the test. The pull changes point and scale
    // together, so neither may be computed again after it.
    if (env.pull)
        env.pull(place.point, place.scale, actor.puppet_value() + forward);
    return place;
}

aura_extent_t aura_extent(const singlyinf_t* row, const battle_actor_t* actor) {
    const float radius = actor != nullptr ? actor->width() : 5.0f;
    if (row == nullptr)
        return {radius, 0.0f};
    const float relative = singly_row::relative_scale(*row);
    // NaN marks a row without a relative scale, and isnan is needed because NaN never equals
    // anything. With a radius of 2 and a relative scale of 1.5 the size is 3.
    const float size = std::isnan(relative) ? singly_row::scale(*row) : radius * relative;
    return {size, singly_row::aura_forward(*row)};
}

// A pulse aura reads a and b anew at each spawn, so new values show from the next ring on, without
// touching the countdown.
void base_aura_t::set_params(const aura_params_t& params) {
    a = params.a;
    b = params.b;
}

// The owner's prewarm flag is copied once, so a later change on the actor is not seen by the aura.
actor_aura_t::actor_aura_t(battle_actor_t& owner, const aura_params_t& params,
                           std::shared_ptr<const aura_env_t> env)
    : actor(owner.weak_from_this()), prewarm(owner.prewarm), env_(std::move(env)) {
    // a and b belong to the base class, so they can't stand in this class's initializer list.
    a = params.a;
    b = params.b;
}

void actor_aura_t::spawn_named(std::string_view name, const D3DXVECTOR3& point, float radius,
                               float parameter, std::int32_t index) const {
    tavrin::effect::runtime_port_t* effects = env_->effects;
    if (effects == nullptr)
        return;
    // The scope object needs a name: an unnamed temporary would end at the semicolon, before the
    // spawn it is meant to cover.
    const tavrin::effect::group2_scope_t grouping(*effects, !prewarm);
    tavrin::effect::named_spawn_t args;
    args.position[0] = point.x;
    args.position[1] = point.y;
    args.position[2] = point.z;
    args.size = radius;
    args.parameter = parameter;
    args.index = index;
    effects->spawn_named(name, args);
}

void actor_aura_t::join_presentation(battle_actor_t& owner,
                                     const std::shared_ptr<tavrin::advancer::node_t>& advancer,
                                     const std::shared_ptr<aura_i>& aura) const {
    if (owner.presentation == nullptr)
        return;
    // Without a core the aura gets no place in the advancer container, yet it can still join the
    // pre-warm list below.
    if (tavrin::core::core_t* core = owner.presentation->core())
        core->advancers().push_back(advancer);
    if (prewarm)
        owner.presentation->add_prewarm_aura(aura);
}

pulse_aura_t::pulse_aura_t(const std::shared_ptr<pulse_aura_t>& self, battle_actor_t& owner,
                           const aura_params_t& params, std::shared_ptr<const aura_env_t> env,
                           std::int32_t row, double period)
    : actor_aura_t(owner, params, std::move(env)), period(period) {
    // Reads env_ because the env parameter has already been moved from. The joining comes last,
    // once size and forward are set; a derived class's own members are still unset then, so
    // joining must not lead to a spawn.
    const aura_extent_t extent = aura_extent(env_->row(row), &owner);
    size = extent.size;
    forward = extent.forward;
    join_presentation(owner, self, self);
}

void pulse_aura_t::update(double dt) {
    // 1.
    countdown -= dt;
    // With period 0.1 and steps of 0.04 the countdown runs 0.06, 0.02, -0.02 and then pulses. The
    // overshoot is dropped, so rings come every 0.12, and one long step gives a single ring.
    if (countdown > 0.0)
        return;
    // 2.
    const std::shared_ptr<battle_actor_t> owner = actor.lock();
    if (!owner) {
        // Infinity less a finite step stays infinity, so every later update returns at the first
        // test.
        countdown = std::numeric_limits<double>::infinity();
        return;
    }
    // The countdown restarts even when the actor is too transparent to spawn, so an actor that
    // fades in may wait up to about a period for its ring.
    const aura_place_t place = measure_aura_place(*owner, size, forward, *env_);
    // 3.
    if (place.shown())
        spawn(place.point, {a, b}, place.scale);
    // 4.
    countdown = period;
}

void pulse_aura_t::advance(const tavrin::advancer::state_t& state) {
    if (!state.running)
        return;
    // While a pre-warmed actor is stopped its countdown stands still. If the actor is gone,
    // control falls through to update, which silences the aura.
    if (prewarm) {
        const std::shared_ptr<battle_actor_t> owner = actor.lock();
        if (owner && owner->is_stopped())
            return;
    }
    update(state.step_time);
}

// ---- The pulse kinds.

smoke_aura_t::smoke_aura_t(const std::shared_ptr<smoke_aura_t>& self, battle_actor_t& actor,
                           const aura_params_t& params, std::shared_ptr<const aura_env_t> env)
    : pulse_aura_t(self, actor, params, std::move(env), 33, 0.1) {}

// a scales the radius and b the parameter, so b of 1 passes 0.7; the index keeps its default 0.
void smoke_aura_t::spawn(const D3DXVECTOR3& point, const aura_params_t& params, float scale) {
    spawn_named("SpawnSparkleRing", point, scale * params.a, params.b * 0.7f);
}

smoke2_aura_t::smoke2_aura_t(const std::shared_ptr<smoke2_aura_t>& self, battle_actor_t& actor,
                             const aura_params_t& params, std::shared_ptr<const aura_env_t> env)
    : pulse_aura_t(self, actor, params, std::move(env), 37, 0.1) {}

void smoke2_aura_t::spawn(const D3DXVECTOR3& point, const aura_params_t& params, float scale) {
    // The point is a const reference, so the lowered position is built as a copy.
    const D3DXVECTOR3 lowered(point.x, point.y, point.z - 1.0f);
    spawn_named("SpawnSparkleRing", lowered, scale * params.a, params.b * 0.7f);
}

watery_aura_t::watery_aura_t(const std::shared_ptr<watery_aura_t>& self, battle_actor_t& actor,
                             const aura_params_t& params, std::shared_ptr<const aura_env_t> env)
    : pulse_aura_t(self, actor, params, std::move(env), 36, 0.1) {}

void watery_aura_t::spawn(const D3DXVECTOR3& point, const aura_params_t& params, float scale) {
    spawn_named("SpawnSparkleRingBlue", point, scale * params.a, params.b * 1.2f);
}

// 0.075 is the shortest period among the pulse kinds here, so this ring repeats fastest.
red_aura_t::red_aura_t(const std::shared_ptr<red_aura_t>& self, battle_actor_t& actor,
                       const aura_params_t& params, std::shared_ptr<const aura_env_t> env)
    : pulse_aura_t(self, actor, params, std::move(env), 90, 0.075) {}

void red_aura_t::spawn(const D3DXVECTOR3& point, const aura_params_t& params, float scale) {
    spawn_named("SpawnSparkleRingOrange", point, scale * params.a, params.b * 1.2f);
}

evasion_aura_t::evasion_aura_t(const std::shared_ptr<evasion_aura_t>& self, battle_actor_t& actor,
                               const aura_params_t& params, std::shared_ptr<const aura_env_t> env)
    : pulse_aura_t(self, actor, params, std::move(env), 97, 0.15) {}

void evasion_aura_t::spawn(const D3DXVECTOR3& point, const aura_params_t& params, float scale) {
    spawn_named("SpawnSparkleRingWhite", point, scale * params.a, params.b * 1.2f);
}

element_aura_t::element_aura_t(const std::shared_ptr<element_aura_t>& self, battle_actor_t& actor,
                               const aura_params_t& params, std::shared_ptr<const aura_env_t> env,
                               std::int32_t element)
    : pulse_aura_t(self, actor, params, std::move(env), 98, 0.1), element(element) {}

void element_aura_t::spawn(const D3DXVECTOR3& point, const aura_params_t& params, float scale) {
    spawn_named("SpawnTypedSparkleRing", point, scale * params.a, params.b * 1.2f, element);
}

pulse2_base_aura_t::pulse2_base_aura_t(const std::shared_ptr<pulse2_base_aura_t>& self,
                                       battle_actor_t& actor, const aura_params_t& params,
                                       std::shared_ptr<const aura_env_t> env, std::int32_t variant,
                                       std::int32_t row)
    : pulse_aura_t(self, actor, params, std::move(env), row, 0.3), variant(variant) {}

// Shared by all pulse2_aura_t instances: their template numbers have become the variant and row
// arguments, so one body serves them all.
void pulse2_base_aura_t::spawn(const D3DXVECTOR3& point, const aura_params_t& params, float scale) {
    spawn_named("SpawnElementSparkleRing", point, scale * params.a, params.b * 1.2f, variant);
}

// ---- The kinds.

std::shared_ptr<aura_i> make_aura(battle_actor_t& actor, std::int32_t kind,
                                  const aura_params_t& params,
                                  const std::shared_ptr<const aura_env_t>& env) {
    switch (kind) {
        case 1:
            return pre_shared::create<smoke_aura_t>(actor, params, env);
        case 2:
            return pre_shared::create<watery_aura_t>(actor, params, env);
        case 3:
            return pre_shared::create<smoke2_aura_t>(actor, params, env);
        case 4:
            return pre_shared::create<twinkle_aura_t>(actor, params, env);
        case 5:
            return pre_shared::create<red_aura_t>(actor, params, env);
        case 6:
            // The template arguments are the ring index and then the table row, here 4 and 91. The
            // indices don't follow the order of the kinds.
            return pre_shared::create<pulse2_aura_t<4, 91>>(actor, params, env);
        case 7:
            return pre_shared::create<pulse2_aura_t<1, 92>>(actor, params, env);
        case 8:
            return pre_shared::create<angry_aura_t>(actor, params, env);
        case 9:
            return pre_shared::create<pulse2_aura_t<3, 93>>(actor, params, env);
        case 10:
            return pre_shared::create<pulse2_aura_t<2, 94>>(actor, params, env);
        case 11:
            return pre_shared::create<pulse2_aura_t<6, 95>>(actor, params, env);
        case 12:
            // Index 7 is past the element colours (0..6): the ring spawner
            // makes nothing for it. Kept as the kind table has it.
            return pre_shared::create<pulse2_aura_t<7, 96>>(actor, params, env);
        case 13:
            return pre_shared::create<evasion_aura_t>(actor, params, env);
        // Kind 21 has its own case because the formula below would give 21 - 14 = 7 instead of 12.
        case 21:
            return pre_shared::create<element_aura_t>(actor, params, env, 12);
        default:
            // Kind 14 becomes element 0 and kind 20 element 6.
            if (kind >= 14 && kind <= 20)
                return pre_shared::create<element_aura_t>(actor, params, env, kind - 14);
            // Kind 0, negative kinds and those above 21 end here, so the caller has to accept
            // null.
            return nullptr;
    }
}

}  // namespace tavrin::Interface
