// The puppet implementation: its construction, copy and destruction, and
// the per-step engine loop.

#include "puppet/implement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "device/texture/graphic_state.h"
#include "puppet/accessory.h"
#include "puppet/definitions.h"
#include "puppet/faces.h"
#include "puppet/locus.h"
#include "puppet/player.h"
#include "puppet/system.h"

namespace tavrin::puppet {

namespace {

// Mended: a trail's sample rate comes from the definitions and is only
// clamped to at least 1, so a huge one split a step into so many sub-steps
// that a frame froze; the sub-step rate stops at 1000 a second.
constexpr std::uint32_t kMaxSubStepRate = 1000;

// The newest trail begun by the running play, while it lives.
std::shared_ptr<implement_t::locus_t> live_trail(const implement_t& implement) {
    // The scope holds the trail weakly, so a trail that has already been removed from the list
    // gives an empty pointer here, just as no player or no scope does. Callers need only one test.
    if (implement.player == nullptr || implement.player->scope == nullptr) {
        return {};
    }
    return implement.player->scope->trail.lock();
}

// Copies the pointed-to list but not the values it refers to: its entries are weak pointers, so
// source and copy follow the same requesters' handles, and dropping a handle ends the influence in
// both. A null source stays null.
template <class T>
std::unique_ptr<T> copy_of(const std::unique_ptr<T>& source) {
    return source != nullptr ? std::make_unique<T>(*source) : nullptr;
}

}  // namespace

// The holder is made while this object is still under construction: `definitions` and `entry` are
// declared before it and are ready, but `scale` and the other fields declared after `holder` are
// not yet set when make_holder receives *this.
implement_t::implement_t(system_t& system, puppet_t* owner, scene_t* scene, std::int32_t kind,
                         const basic_string_t<char16_t>& name, float scale, bool fast_turn)
    : advancer::node_t(kAdvancePriority),
      render::node_t(kDepthKey),
      system(system),
      scene(scene),
      scene_nodes(scene != nullptr ? scene->nodes : nullptr),
      kind(kind),
      owner(owner),
      definitions(shared_t::get(system)),
      entry(&definitions->definition(kind, name)),
      holder(make_holder(system, kind, name, fast_turn, entry->model, entry->sprite, *this)),
      scale(scale) {
    // The handles must be kept in the members because `passives` refers to requests only weakly.
    // STAND's key is one above BASIC's.
    const face_ex default_face{-1, false};
    basic =
        push_passive(basic_string_t<char>("BASIC"), nullptr, kBasicKey, true, false, default_face);
    stand =
        push_passive(basic_string_t<char>("STAND"), nullptr, kStandKey, true, false, default_face);
}

// With no default requests, `stand` and `basic` stay empty and `passives` starts empty, which
// sub_step checks before it looks at the front request.
implement_t::implement_t(system_t& system, puppet_t* owner, scene_t* scene, std::int32_t kind,
                         const basic_string_t<char16_t>& name, float scale,
                         const effect_request_t& request)
    : advancer::node_t(kAdvancePriority),
      render::node_t(kDepthKey),
      system(system),
      scene(scene),
      scene_nodes(scene != nullptr ? scene->nodes : nullptr),
      kind(kind),
      owner(owner),
      definitions(shared_t::get(system)),
      entry(&definitions->definition(kind, name)),
      holder(make_effect_holder(system, request, *this)),
      scale(scale) {}

// The default requests are shared rather than duplicated: `stand` and `basic` point at the
// source's own objects, so those requests live until both puppets let go of them. The base classes
// are built anew, so nothing from the source's render_param_t carries over.
implement_t::implement_t(const implement_t& source, std::unique_ptr<holder_t> copy)
    : advancer::node_t(kAdvancePriority),
      render::node_t(kDepthKey),
      render_param_t(),
      std::enable_shared_from_this<implement_t>(),
      system(source.system),
      scene(source.scene),
      scene_nodes(source.scene_nodes),
      kind(source.kind),
      owner(nullptr),
      definitions(source.definitions),
      entry(source.entry),
      holder(std::move(copy)),
      visible(source.visible),
      passives(source.passives),
      passives_dirty(source.passives_dirty),
      colour(source.colour),
      brightness(source.brightness),
      alpha(source.alpha),
      colour_factors(copy_of(source.colour_factors)),
      brightness_factors(copy_of(source.brightness_factors)),
      alpha_factors(copy_of(source.alpha_factors)),
      alpha_byte(source.alpha_byte),
      inverts_counter(0),
      scale(source.scale),
      hscale(source.hscale),
      vscale(source.vscale),
      eff_hscale(source.eff_hscale),
      eff_vscale(source.eff_vscale),
      tilt(source.tilt),
      tilt_height(source.tilt_height),
      pull(source.pull),
      pull_overrides(copy_of(source.pull_overrides)),
      pull_offsets(copy_of(source.pull_offsets)),
      base_pull_effective(source.base_pull_effective),
      base_pull(source.base_pull),
      sequence_pull(source.sequence_pull),
      published_pull(source.published_pull),
      holder_extra(source.holder_extra),
      stand(source.stand),
      basic(source.basic) {
    // Built-in arrays cannot be initialised from another array in the initialiser list, hence the
    // copies here.
    std::copy(std::begin(source.position), std::end(source.position), position);
    std::copy(std::begin(source.origin), std::end(source.origin), origin);
    std::copy(std::begin(source.world_position), std::end(source.world_position), world_position);
    // The shadow is made again once the copy is owned (copy_shadow, run by
    // the clone).
    if (source.accessories != nullptr) {
        for (const std::shared_ptr<accessory_t>& item : source.accessories->slots) {
            if (item != nullptr) {
                copy_accessory(item->slot, *item);
            }
        }
    }
    // Must come last: it plays on the copied holder from the copied request list, and the copy has
    // no player until this makes one.
    select_passive(true);
}

implement_t::~implement_t() {
    // In this order: what the default requests keep goes first, the holder
    // (which hands its live child nodes to the scene) after everything that
    // plays on it.
    stand.reset();
    basic.reset();
    published.reset();
    pull_offsets.reset();
    pull_overrides.reset();
    inverts.clear();
    alpha_factors.reset();
    brightness_factors.reset();
    colour_factors.reset();
    passives.clear();
    current_passive.reset();
    player.reset();
    trails.reset();
    face.reset();
    accessories.reset();
    shadow.reset();
    holder.reset();
    // `entry` is a plain pointer obtained from this store, so the store outlasts the player and
    // holder that may still use it.
    definitions.reset();
    invert_state.reset();
    render_callback = nullptr;
}

void implement_t::advance(const advancer::state_t& state) {
    if (!state.advancing) {
        update_holder(&state, 0.0);
        return;
    }
    // Worked out once per step, so all sub-steps of a split step share one pull.
    update_pull();
    std::uint32_t rate = static_cast<std::uint32_t>(holder->frame_rate());
    if (const std::shared_ptr<locus_t> trail = live_trail(*this)) {
        rate = std::max(rate, static_cast<std::uint32_t>(trail->param().sample_rate));
    }
    // Also bounds a negative holder rate, which the unsigned cast has turned into a huge number.
    rate = std::min(rate, kMaxSubStepRate);
    const double dt = state.step_time;
    const double frame = rate > 0 ? 1.0 / rate : 0.0;
    // A step beyond any the mode core hands in (it stops at a fraction of a
    // second) is not split into billions of sub-steps.
    if (rate > 0 && dt > frame && dt / frame < 2147483647.0) {
        // Rounding up keeps each part within one frame, and equal parts add up to the whole step.
        // At rate 60 a step of 0.04 s is 2.4 frames, so it runs as 3 sub-steps of about 0.0133 s.
        const auto count =
            std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(dt / frame)));
        const double part = dt / static_cast<double>(count);
        for (std::int64_t i = 0; i < count; ++i) {
            sub_step(&state, part);
        }
        return;
    }
    // Reached when no rate is asked for, when the step fits in one frame (0.01 s at rate 60), or
    // when the ratio is too large to split.
    sub_step(&state, dt);
}

// The player goes first because it may start an animation through play_part; the holder then
// advances that animation within the same sub-step.
void implement_t::sub_step(const advancer::state_t* state, double dt) {
    if (player != nullptr) {
        player->advance(dt, owner, *this, &implement_t::play_part);
    }
    // An active play is not cut short when the front request expires; the check succeeds only once
    // the player is idle or absent.
    if (!passives_dirty && (player == nullptr || !player->active) && !passives.empty() &&
        passives.front().expired()) {
        select_passive(false);
    }
    update_holder(state, dt);
}

void implement_t::update_holder(const advancer::state_t* state, double dt) {
    const double t = std::max(dt, 0.0);
    holder->advance(t);
    child_nodes_t* children = holder->children();
    if (state != nullptr && children != nullptr && !children->empty()) {
        // They differ when the step was split or is not advancing. The child nodes then get a copy
        // with the shorter time, since `state` is const and serves every sub-step; its other
        // fields stay as they were.
        if (state->step_time == t) {
            children->advance(*state);
        } else {
            advancer::state_t own = *state;
            own.step_time = t;
            children->advance(own);
        }
    }
    if (face != nullptr) {
        face->advance(dt);
    }
    if (accessories != nullptr) {
        for (const std::shared_ptr<accessory_t>& item : accessories->slots) {
            if (item != nullptr) {
                item->update();
            }
        }
    }
    if (trails != nullptr) {
        // Only the running play's trail takes new samples, while the loop below ages every trail,
        // including those left by earlier plays.
        if (const std::shared_ptr<locus_t> trail = live_trail(*this)) {
            trail->sample(dt);
        }
        std::vector<std::shared_ptr<locus_t>>& list = trails->trails;
        for (std::size_t i = 0; i < list.size();) {
            if (list[i] != nullptr && list[i]->age(dt)) {
                ++i;
            } else {
                // The index stays put because the next entry moves into the gap: with the second
                // of three trails finished, the third is looked at next, again at index 1. Null
                // entries are dropped the same way.
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

// The caller has to keep the result, since the scene's containers hold implements only weakly.
std::shared_ptr<implement_t> make_implement(system_t& system, puppet_t* owner, scene_t* scene,
                                            std::int32_t kind, const basic_string_t<char16_t>& name,
                                            float scale, const effect_request_t& request) {
    return std::make_shared<implement_t>(system, owner, scene, kind, name, scale, request);
}

}  // namespace tavrin::puppet
