// The program's effects port.

#include "battle/presentation/interface/effect/program_effects.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/effect/effect_table.h"
#include "battle/presentation/interface/effect/singly.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/informer.h"
#include "core/core.h"
#include "core/scene.h"
#include "field/floor/grid.h"

namespace tavrin::Interface {
namespace {

using namespace effect_flags;

// Turns effect ids into nodes that spawn their effects when they run, reading rows from the tables
// given in the setup. Part of the work is settled when a node is made: play_singly fixes its whole
// plan and play_effect its row and timing, while singly_at_point and singly_on_actor look up their
// row only at run time. The constructor first completes setup_.env, which the spawning calls then
// use or copy. query_unit_volume and effect_timing answer at once and make no node.
constexpr float kNoPosition = std::numeric_limits<float>::quiet_NaN();

}  // namespace

// A state or core already given in the setup is kept, and only a null one is filled in. With
// scene_of_state, env.scene points at this port's own scene_, so the port must stay alive and in
// place for as long as a copy of env is in use.
program_effects_t::program_effects_t(implement_t& state, program_effects_setup_t setup)
    : state_(state), setup_(std::move(setup)) {
    if (setup_.env.state == nullptr)
        setup_.env.state = &state;
    if (setup_.env.core == nullptr)
        setup_.env.core = state.core();
    if (setup_.scene_of_state && state.core() != nullptr) {
        scene_.nodes = &state.core()->advancers();
        if (state.scene() != nullptr) {
            scene_.render = &state.scene()->implement().render_container();
            scene_.shadows = &state.scene()->implement().shadows();
        }
        setup_.env.scene = &scene_;
    }
}

node_ptr program_effects_t::play_singly(std::int32_t id, const grid_rect_t& source,
                                        std::size_t count, const unit_t* keys,
                                        std::size_t key_stride, const grid_rect_t* rects,
                                        std::size_t rect_stride, const volume_of_t& volume_of) {
    const singlyinf_t* row =
        setup_.singly != nullptr ? find_singlyinf(*setup_.singly, id) : nullptr;
    // A missing row or an empty target list still yields a callback node, one that does nothing.
    if (row == nullptr || count == 0 || rects == nullptr)
        return make_noop_callback(&state_);
    // The plan is made now, from the rectangles, keys and volumes of this moment, so any random
    // draws are taken in the order of the calls and not when the nodes run. The callback holds the
    // finished plan and needs none of the caller's arrays later.
    singly_plan_t plan = plan_singly(*row, source, count, keys, key_stride, rects, rect_stride,
                                     volume_of, state_.singly_random);
    return make_callback(&state_,
                         [env = setup_.env, plan = std::move(plan)] { run_singly(env, plan); });
}

bool program_effects_t::query_unit_volume(rs_volume_t& volume, unit_t unit) {
    // A unit with an informer is measured from its actor's geometry. Only without one does the
    // table path below run, and that path needs the unit probe as well as the actor table.
    if (const action_informer_t* informer = state_.informer_of(unit)) {
        volume = volume_from(informer->size(), informer->width(), informer->height());
        return true;
    }
    if (setup_.units == nullptr || !setup_.units->probe_unit || setup_.actors == nullptr)
        return false;
    const std::optional<unit_probe_t> probe = setup_.units->probe_unit(state_, unit);
    if (!probe)
        return false;
    const actorinf_t* row = find_actorinf(*setup_.actors, probe->actor_id);
    if (row == nullptr)
        return false;
    float b = actor_row::width(*row);
    float c = actor_row::height(*row);
    if (std::isnan(b))
        b = 5.0f;
    if (std::isnan(c))
        c = 1.0f;
    // The flags are tested in order of precedence: 0x404 reads cell 118 and not 117. With a = 1, b
    // = 5 and c = 1, volume_from gives a radius of about 1.49 and a height of about 0.84.
    float a = 1.0f;
    if ((probe->flags & 0x400u) != 0)
        a = static_cast<float>(config_cell(setup_.env, 118, 1.0));
    else if ((probe->flags & 0xCu) != 0)
        a = static_cast<float>(config_cell(setup_.env, 117, 1.0));
    volume = volume_from(a, b, c);
    return true;
}

node_ptr program_effects_t::singly_at_point(std::int32_t id, float x, float y) {
    // The lambda keeps `this` and the id, not the row, so the table is searched when the node runs
    // and the port must outlive the node.
    return make_callback(&state_, [this, id, x, y] {
        const singlyinf_t* row =
            setup_.singly != nullptr ? find_singlyinf(*setup_.singly, id) : nullptr;
        if (row == nullptr)
            return;
        D3DXVECTOR3 position = stratum::point_position(stratum::point_t{x, y});
        // The point is set to height 0 first, so the row's own height, added by
        // spawn_singly_row_at, counts from there.
        position.y = 0.0f;
        spawn_singly_row_at(setup_.env, *row, position);
    });
}

node_ptr program_effects_t::singly_on_actor(std::int32_t id, unit_t unit) {
    return make_callback(&state_, [this, id, unit] {
        const singlyinf_t* row =
            setup_.singly != nullptr ? find_singlyinf(*setup_.singly, id) : nullptr;
        if (row == nullptr)
            return;
        // Looked up when the callback runs, so the effect appears where the actor stands then, not
        // where it stood when the node was made.
        const action_informer_t* informer = state_.informer_of(unit);
        // A unit without an actor has no position: nothing spawns.
        const D3DXVECTOR3 position = informer != nullptr
                                         ? informer->position()
                                         : D3DXVECTOR3(kNoPosition, kNoPosition, kNoPosition);
        spawn_singly_row_at(setup_.env, *row, position);
    });
}

effect_moments_t program_effects_t::effect_timing(std::int32_t id, const grid_rect_t& source,
                                                  floor_point_t target) {
    const effectinf_t* row =
        setup_.effects != nullptr ? find_effectinf(*setup_.effects, id) : nullptr;
    if (row == nullptr)
        return {};
    // The qualification is needed: inside the class the plain name finds this member function,
    // which hides the free one.
    return Interface::effect_timing(*row, source, target);
}

node_ptr program_effects_t::play_effect(std::int32_t id, const effect_source_t& source,
                                        std::int32_t direction,
                                        std::vector<floor_point_t> main_points,
                                        std::vector<floor_point_t> secondary_points,
                                        std::vector<grid_cell_t> cells,
                                        std::function<void(D3DXVECTOR3&)> adjust) {
    const effectinf_t* row =
        setup_.effects != nullptr ? find_effectinf(*setup_.effects, id) : nullptr;
    if (row == nullptr)
        return make_noop_callback(&state_);
    // The nearest main point sets the travel time. It must be found before main_points is moved
    // into the callback below.
    const floor_point_t nearest = nearest_point(source.rect, main_points);
    const effect_moments_t moments = Interface::effect_timing(*row, source.rect, nearest);
    const std::int32_t player = setup_.units != nullptr && setup_.units->player_kind
                                    ? setup_.units->player_kind(state_)
                                    : 0;
    effect_template_t tmpl = effect_template(*row, source.rect, direction, player, moments.travel);
    float row_height = 1.0f;
    // Only a row with this flag takes its height from the source's actor row, or from
    // configuration cell 77 when there is no such row. The others keep 1.
    if ((effect_row::flags_c(*row) & kC_RowHeight) != 0) {
        const actorinf_t* actor =
            setup_.actors != nullptr ? find_actorinf(*setup_.actors, source.kind) : nullptr;
        row_height = actor != nullptr ? actor_row::height(*actor)
                                      : static_cast<float>(config_cell(setup_.env, 77, 1.0));
    }
    const bool swapped = (effect_row::flags_a(*row) & kA_Swap) != 0;
    // The row, the source and the points are copied or moved into the callback, since the caller's
    // objects may be gone when it runs. targets.source then points at the callback's own copy,
    // which lasts through the call.
    return make_callback(
        &state_, [env = setup_.env, pull = setup_.pull, row = *row, tmpl = std::move(tmpl), source,
                  direction, main = std::move(main_points), secondary = std::move(secondary_points),
                  cells = std::move(cells), adjust = std::move(adjust), row_height, swapped] {
            effect_targets_t targets;
            targets.source = &source.rect;
            targets.direction = direction;
            targets.main_points = main;
            targets.secondary_points = secondary;
            targets.cells = cells;
            targets.row_height = row_height;
            std::vector<effect_pair_t> pairs = effect_pairs(row, targets);
            // The adjustment changes one end of each pair, the second for a row with the swap flag
            // and the first otherwise. It has to come before run_effect, which spawns from the
            // changed pairs.
            if (adjust) {
                for (effect_pair_t& pair : pairs)
                    adjust(swapped ? pair.second : pair.first);
            }
            run_effect(env, tmpl, pairs, source, pull);
        });
}

node_ptr program_effects_t::spawn704(D3DXVECTOR3 position) {
    return make_callback(&state_, [env = setup_.env, position] {
        spawn_nested(env, request_at(704, position, 1.0f));
    });
}

node_ptr program_effects_t::spawn705(D3DXVECTOR3 position, bool sound) {
    return make_callback(&state_, [env = setup_.env, position, sound] {
        spawn_nested(env, request_at(705, position, 1.0f));
        if (sound)
            play_sound(env, u"se076", 1.0f);
    });
}

std::int32_t signed_spawn_number(double value, bool zero) {
    if (value < 0.0)
        return 709;
    if (value > 0.0)
        return 708;
    // Reached by 0, -0.0 and NaN, for which both comparisons fail, so the zero flag alone picks
    // the number.
    return zero ? 709 : 708;
}

// The sign is carried by the effect number and the size by param1: a value of -120 spawns 709 with
// 120, and +120 spawns 708 with the same parameter.
node_ptr program_effects_t::signed_spawn(D3DXVECTOR3 position, double value, bool zero) {
    return make_callback(&state_, [env = setup_.env, position, value, zero] {
        tavrin::effect::EffectRequest request =
            request_at(signed_spawn_number(value, zero), position, 1.0f);
        // |value| truncated, saturated; NaN 0 (mended).
        request.set_param1_int(to_int_param(std::abs(value)));
        request.param2 = 0.0f;
        spawn_nested(env, request);
    });
}

}  // namespace tavrin::Interface
