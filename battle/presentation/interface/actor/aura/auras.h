#pragma once

// The auras of a battle actor: lasting marks that hang on the actor while a
// state of its unit lasts. Pulse auras spawn a spark ring around the actor
// at a fixed period; the resident aura keeps one effect alive on the actor;
// the angry aura shows an emotion mark over its head.
//
// The actor's slot holds an aura; the mode core's advancer container and
// the battle's pre-warm list hold it weakly. Every aura is made by
// pre-shared creation, so it joins them while it is being built. Frame
// thread only.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/driver/advancer.h"
#include "base/driver/pre_shared.h"
#include "base/math/d3dx_math.h"
#include "battle/presentation/interface/actor/aura/aura_env.h"
#include "battle/presentation/interface/aura.h"
#include "battle/presentation/interface/values.h"
#include "device/effect_runtime_port.h"

namespace tavrin::Interface {

class battle_actor_t;
class manpu_t;

// The two parameters of an aura: a sizes it, b goes to its spawner.
struct aura_params_t {
    float a = 1.0f;
    float b = 1.0f;
};

// Where an aura spawns this time.
struct aura_place_t {
    // The puppet's current opacity (0 without a puppet).
    float opacity = 0.0f;
    D3DXVECTOR3 point{0.0f, 0.0f, 0.0f};
    float scale = 0.0f;
    bool shown() const { return opacity > 0.25f; }
};

// The place on `actor`: the puppet's opacity, its position and its scale
// value x `size` / 1.75, both pulled toward the camera by the puppet's
// effective value + `forward` (nothing but opacity 0 without a puppet).
aura_place_t measure_aura_place(const battle_actor_t& actor, float size, float forward,
                                const aura_env_t& env);

// Size and forward offset of an aura from its single-effect row: without a
// row the actor's radius (5 without an actor) and 0; with one, the row's
// absolute scale when its relative scale is NaN, else radius x the
// relative scale, and the row's forward offset.
struct aura_extent_t {
    float size;
    float forward;
};
aura_extent_t aura_extent(const singlyinf_t* row, const battle_actor_t* actor);

class base_aura_t {
public:
    virtual ~base_aura_t() = default;
    // Replaces a and b.
    virtual void set_params(const aura_params_t& params);

    float a = 1.0f;
    float b = 1.0f;
};

// An aura placed on an actor: its size and forward offset, and whether the
// actor's effects are pre-warmed.
class actor_aura_t : public base_aura_t {
public:
    actor_aura_t(battle_actor_t& actor, const aura_params_t& params,
                 std::shared_ptr<const aura_env_t> env);

    std::weak_ptr<battle_actor_t> actor;
    float size = 5.0f;
    float forward = 0.0f;
    bool prewarm = false;

protected:
    // The group-2 flag of new effects set for the spawn's length: 1 when
    // the actor is not pre-warmed, 0 when it is.
    void spawn_named(std::string_view name, const D3DXVECTOR3& point, float radius, float parameter,
                     std::int32_t index = 0) const;
    // Joins the core's advancer container and, when pre-warmed, the
    // battle's pre-warm list; nothing for an actor outside a battle.
    void join_presentation(battle_actor_t& owner,
                           const std::shared_ptr<tavrin::advancer::node_t>& advancer,
                           const std::shared_ptr<aura_i>& aura) const;

    std::shared_ptr<const aura_env_t> env_;
};

class pulse_aura_t : public actor_aura_t, public aura_i, public tavrin::advancer::node_t {
public:
    // Joins the core's advancer container and, when pre-warmed, the
    // battle's pre-warm list. `row` sizes the aura.
    pulse_aura_t(const std::shared_ptr<pulse_aura_t>& self, battle_actor_t& actor,
                 const aura_params_t& params, std::shared_ptr<const aura_env_t> env,
                 std::int32_t row, double period);

    // countdown -= dt; at or below 0: spawns when the actor is opaque
    // enough and starts the countdown again at the period; an actor that
    // is gone silences the aura for good.
    void update(double dt) override;
    // update with the step time while the step runs, except for a
    // pre-warmed aura of a stopped actor.
    void advance(const tavrin::advancer::state_t& state) override;
    virtual void spawn(const D3DXVECTOR3& point, const aura_params_t& params, float scale) = 0;

    double period;
    // Starts at 0: the first update pulses.
    double countdown = 0.0;
};

// Kind 1: the spark ring at the point.
class smoke_aura_t final : public pulse_aura_t {
public:
    smoke_aura_t(const std::shared_ptr<smoke_aura_t>& self, battle_actor_t& actor,
                 const aura_params_t& params, std::shared_ptr<const aura_env_t> env);
    void spawn(const D3DXVECTOR3& point, const aura_params_t& params, float scale) override;
};

// Kind 3: the spark ring 1.0 further down the z axis.
class smoke2_aura_t final : public pulse_aura_t {
public:
    smoke2_aura_t(const std::shared_ptr<smoke2_aura_t>& self, battle_actor_t& actor,
                  const aura_params_t& params, std::shared_ptr<const aura_env_t> env);
    void spawn(const D3DXVECTOR3& point, const aura_params_t& params, float scale) override;
};

// Kind 2: the blue ring.
class watery_aura_t final : public pulse_aura_t {
public:
    watery_aura_t(const std::shared_ptr<watery_aura_t>& self, battle_actor_t& actor,
                  const aura_params_t& params, std::shared_ptr<const aura_env_t> env);
    void spawn(const D3DXVECTOR3& point, const aura_params_t& params, float scale) override;
};

// Kind 5: the orange ring.
class red_aura_t final : public pulse_aura_t {
public:
    red_aura_t(const std::shared_ptr<red_aura_t>& self, battle_actor_t& actor,
               const aura_params_t& params, std::shared_ptr<const aura_env_t> env);
    void spawn(const D3DXVECTOR3& point, const aura_params_t& params, float scale) override;
};

// Kind 13: the white ring.
class evasion_aura_t final : public pulse_aura_t {
public:
    evasion_aura_t(const std::shared_ptr<evasion_aura_t>& self, battle_actor_t& actor,
                   const aura_params_t& params, std::shared_ptr<const aura_env_t> env);
    void spawn(const D3DXVECTOR3& point, const aura_params_t& params, float scale) override;
};

// Kinds 14 to 21: the typed ring of `element`.
class element_aura_t final : public pulse_aura_t {
public:
    element_aura_t(const std::shared_ptr<element_aura_t>& self, battle_actor_t& actor,
                   const aura_params_t& params, std::shared_ptr<const aura_env_t> env,
                   std::int32_t element);
    void spawn(const D3DXVECTOR3& point, const aura_params_t& params, float scale) override;

    std::int32_t element;
};

// The element ring of index `variant` with its own row and period 0.3 s.
class pulse2_base_aura_t : public pulse_aura_t {
public:
    pulse2_base_aura_t(const std::shared_ptr<pulse2_base_aura_t>& self, battle_actor_t& actor,
                       const aura_params_t& params, std::shared_ptr<const aura_env_t> env,
                       std::int32_t variant, std::int32_t row);
    void spawn(const D3DXVECTOR3& point, const aura_params_t& params, float scale) override;

    std::int32_t variant;
};

// Kinds 6, 7, 9 to 12: index N with single-effect row M.
template <std::int32_t N, std::int32_t M>
class pulse2_aura_t final : public pulse2_base_aura_t {
public:
    pulse2_aura_t(const std::shared_ptr<pulse2_aura_t>& self, battle_actor_t& actor,
                  const aura_params_t& params, std::shared_ptr<const aura_env_t> env)
        : pulse2_base_aura_t(self, actor, params, std::move(env), N, M) {}
};

// Kind 4: one resident effect of row 38's number on the actor. The effect
// is the registry's when the registry took it at its making, else this
// aura's, which steps it.
class resident_aura_t : public actor_aura_t, public aura_i, public tavrin::advancer::node_t {
public:
    resident_aura_t(const std::shared_ptr<resident_aura_t>& self, battle_actor_t& actor,
                    const aura_params_t& params, std::shared_ptr<const aura_env_t> env);
    ~resident_aura_t() override;

    void update(double dt) override;
    void advance(const tavrin::advancer::state_t& state) override;

    const singlyinf_t* row = nullptr;
    tavrin::effect::spawned_effect_t effect;
    bool registry_owned = false;
};

class twinkle_aura_t final : public resident_aura_t {
public:
    twinkle_aura_t(const std::shared_ptr<twinkle_aura_t>& self, battle_actor_t& actor,
                   const aura_params_t& params, std::shared_ptr<const aura_env_t> env)
        : resident_aura_t(self, actor, params, std::move(env)) {}
};

// An aura that shows an emotion mark over the actor's head; the mark flips
// its images by itself.
class manpu_aura_t : public actor_aura_t,
                     public aura_i,
                     public tavrin::pre_shared::enable_pre_shared_from_this<manpu_aura_t> {
public:
    manpu_aura_t(const std::shared_ptr<manpu_aura_t>& self, battle_actor_t& actor,
                 const aura_params_t& params, std::shared_ptr<const aura_env_t> env,
                 std::vector<std::int32_t> images);
    ~manpu_aura_t() override;

    // Only on a change of a or b, and then the mark takes a as its size.
    void set_params(const aura_params_t& params) override;
    // The mark moves by itself.
    void update(double) override {}

    std::shared_ptr<manpu_t> mark;
};

// Kind 8: the images 1019 and 1020.
class angry_aura_t final : public manpu_aura_t {
public:
    angry_aura_t(const std::shared_ptr<angry_aura_t>& self, battle_actor_t& actor,
                 const aura_params_t& params, std::shared_ptr<const aura_env_t> env);
};

// The single-effect row, period and spawner of a pulse kind.
inline constexpr std::int32_t kResidentAuraRow = 38;

// A new aura of `kind` on `actor` (pre-shared creation), or null for kind
// 0 and kinds outside 1..21.
std::shared_ptr<aura_i> make_aura(battle_actor_t& actor, std::int32_t kind,
                                  const aura_params_t& params,
                                  const std::shared_ptr<const aura_env_t>& env);

}  // namespace tavrin::Interface
