/*
 * Carries the effect dispatcher's callbacks over into order objects or act suborders. Both report
 * functions fill a handler bundle with lambdas over their own arguments and then start the
 * dispatch, so entries land in the list in the order in which the dispatcher calls. On the order
 * side the shared keying helper stamps each entry before it is appended; on the suborder side the
 * records go straight into the act. HP, hunger, position and multipliers are read from the unit
 * when a handler runs, so the entries show the unit as it stands at that moment of the dispatch.
 */
#include "battle/presentation/emit/effect_reports.h"

#include <memory>
#include <utility>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/status_orders.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/presentation/interface/warp_record.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "field/floor/floor.h"

namespace tavrin::battle::act {

namespace {

namespace bu = tavrin::battle::unit;

constexpr std::int32_t shape_aura_kind = 5;
constexpr std::int32_t terrain_aura_kind = 2;
constexpr double double_fade_time = 0.5;
// The default timing that shows a change of shape at once.
constexpr logic::CL_TIMING immediate_timing = -4;

// The entries built here name units by this number and not by pointer, so the id of a dismissed
// double stays usable after the unit object is gone.
gameid::UNIT_ID id_of(const bu::unit_t& unit) {
    return static_cast<gameid::UNIT_ID>(unit.serial);
}

// With a viewer: key 0, keys {unit, viewer}, neither chaining flag; without
// one: key = the unit, no keys, wait_in_main.
void key_report(toppable_t& order, const bu::unit_t& unit, const bu::unit_t* viewer) {
    // Both paths write all four keying fields, so nothing set by a constructor or factory
    // survives. Unit 7 with viewer 12 gives key 0 and keys {7, 12}; unit 7 alone gives key 7, no
    // keys and wait_in_main.
    order.chain_in_stage = false;
    if (viewer != nullptr) {
        order.key = 0;
        order.keys = {id_of(unit), id_of(*viewer)};
        order.wait_in_main = false;
        return;
    }
    order.key = id_of(unit);
    order.keys.clear();
    order.wait_in_main = true;
}

// T must derive from toppable_t for the keying to compile. The keys are set before the move,
// because the moved-from pointer is empty and could no longer be dereferenced.
template <class T>
void append_keyed(order_list_t& orders, std::shared_ptr<T> order, const bu::unit_t& unit,
                  const bu::unit_t* viewer) {
    key_report(*order, unit, viewer);
    orders.push_back(std::move(order));
}

// A log line keyed as the bundle keys, stamped with the act serial now.
void append_log_line(order_list_t& orders, const bu::unit_t& unit, const bu::unit_t* viewer,
                     const logic::text_t& text) {
    std::shared_ptr<log_t> line = make_log_order_for(&unit, text, viewer);
    // A null line has to be dropped here, since append_keyed dereferences its argument unchecked.
    if (line != nullptr) {
        append_keyed(orders, std::move(line), unit, viewer);
    }
}

// Null when the unit belongs to no system or the system has no globals; callers test the result
// and leave out their step.
battle_globals_t* globals_of(const bu::unit_t& unit) {
    return unit.system != nullptr ? unit.system->globals : nullptr;
}

// A non-null result is not enough to call a hook: each hook is a slot that may itself be empty, so
// callers test both.
battle_hooks_t* hooks_of(const bu::unit_t& unit) {
    return unit.system != nullptr ? unit.system->hooks() : nullptr;
}

// y x floor width + x of the top-left cell, -1 off the floor or without
// one.
std::int32_t cell_index_of(const bu::unit_t& unit) {
    // At x 5, y 3 on a floor 40 cells wide the result is 3 x 40 + 5 = 125. The logic:: prefix
    // picks the floor function and not this one of the same name.
    const state_t* system = unit.system;
    if (system == nullptr || system->floor == nullptr) {
        return -1;
    }
    return logic::cell_index_of(system->floor->implementation(), unit.x, unit.y);
}

// Keeps only the value of each entry, in the order the unit yields them, without sorting or
// removing duplicates.
std::vector<std::int32_t> kind95_list(const bu::unit_t& unit) {
    std::vector<std::int32_t> values;
    for (const bu::kind95_value_t& v : unit.kind95_values(nullptr)) {
        values.push_back(v.value);
    }
    return values;
}

// Shape and terrain auras carry the same two multipliers and differ in their kind alone.
aura_t aura_of(const bu::unit_t& unit, std::int32_t kind) {
    const auto [m0, m1] = unit.kind119_multipliers();
    return {kind, m0, m1};
}

// The order comes back with its constructor's keys; the caller must still key it, which
// append_keyed does.
std::shared_ptr<change_aura_t> make_change_aura(const bu::unit_t& unit, std::int32_t kind,
                                                bool flag) {
    auto order = std::make_shared<change_aura_t>(id_of(unit), 0, id_of(unit));
    order->aura = aura_of(unit, kind);
    order->flag = flag;
    return order;
}

// ---- The order bundle's handlers.

void order_shape(order_list_t& orders, bu::unit_t& unit, bu::unit_t* viewer, std::int32_t shape,
                 float scale_b, float scale_a, bool form, bool guarded, std::int32_t marker,
                 const footer_value_t& footer) {
    // The HP gauges as they stand: from raw HP to raw HP.
    auto hp = std::make_shared<change_hp_t>(id_of(unit), 0, id_of(unit));
    // Old and new value are equal, say 30 to 30 of a maximum of 50 with a delta of 0, so the order
    // brings the maximum and the pinch state up to date without describing damage or healing.
    hp->change.old_value = unit.raw_hp();
    hp->change.new_value = unit.raw_hp();
    hp->change.max_value = unit.max_hp();
    hp->change.requested_delta = 0.0;
    hp->change.footer_arg = unit.is_pinch() ? 1 : 0;
    hp->rect = unit.footprint;
    hp->is_player = (unit.side.ally & bu::side_t::ally_player) != 0;
    hp->is_valet = (unit.side.ally & bu::side_t::ally_valet) != 0;
    append_keyed(orders, std::move(hp), unit, viewer);

    auto modify = std::make_shared<modify_actor_t>(id_of(unit), 0);
    modify->unit = id_of(unit);
    modify->rect = unit.footprint;
    modify->force = true;
    modify->shape = shape;
    // The scales arrive as b, then a. Both are floats, so a swap would compile without complaint.
    modify->shape_a = scale_a;
    modify->shape_b = scale_b;
    modify->shape_flag = form;
    modify->skip_effects = guarded;
    modify->instant = false;
    modify->marker = marker;
    modify->footer = footer;
    append_keyed(orders, std::move(modify), unit, viewer);

    // Sent for a change in either direction: with form false the same aura goes out with its flag
    // cleared.
    append_keyed(orders, make_change_aura(unit, shape_aura_kind, form), unit, viewer);

    // The cast gives null for other kinds of unit, so only the player's character gets the hunger
    // order. The system is tested as well because both getters dereference it.
    if (dynamic_cast<bu::player_unit_t*>(&unit) != nullptr && unit.system != nullptr) {
        auto tp = std::make_shared<change_tp_t>(id_of(unit), 0, id_of(unit));
        tp->max_tp = bu::get_player_max_hunger(*unit.system);
        tp->tp = bu::get_player_hunger(*unit.system);
        tp->flag = false;
        append_keyed(orders, std::move(tp), unit, viewer);
    }
}

// Answering true ends most of the dispatch, so that answer comes only from a hook, which receives
// the order list and the viewer to append its own orders. Without hooks, and for units that are
// neither valet nor enemy, the answer is false and the dispatch goes on.
bool order_release(order_list_t& orders, bu::unit_t& unit, bu::unit_t* viewer) {
    battle_hooks_t* hooks = hooks_of(unit);
    if (hooks == nullptr) {
        return false;
    }
    if (auto* valet = dynamic_cast<bu::valet_unit_t*>(&unit)) {
        // The slot is tested first because calling an empty std::function throws.
        return hooks->valet_release ? hooks->valet_release(*valet, orders, viewer) : false;
    }
    if (auto* enemy = dynamic_cast<bu::enemy_unit_t*>(&unit)) {
        return hooks->enemy_release ? hooks->enemy_release(*enemy, orders, viewer) : false;
    }
    return false;
}

// ---- The suborder bundle's handlers.

template <std::int32_t N>
void append_line(action_t& action, const logic::text_t& text) {
    // The channel is a template argument, so it must be known at compile time; that is why the
    // switch below names each channel instead of computing it from the timing.
    action.suborders.push_back(std::make_unique<show_log_t<N>>(text, nullptr, action.globals()));
}

void suborder_line(action_t& action, const logic::text_t& text, logic::CL_TIMING timing,
                   logic::CL_TIMING default_timing) {
    // Only 0 is replaced, and only once. Timing 0 with default -4 goes to channel 0; timing 0 with
    // default 0 falls through to channel 4; timing 5 stays silent whatever the default is.
    if (timing == 0) {
        timing = default_timing;
    }
    switch (timing) {
        case -4:
            action.add_show_log0(logic::text_t(text));
            return;
        case -3:
            append_line<1>(action, text);
            return;
        case -2:
            append_line<2>(action, text);
            return;
        case -1:
            action.add_show_log3(text);
            return;
        case 1:
            append_line<5>(action, text);
            return;
        case 2:
            append_line<6>(action, text);
            return;
        case 3:
            append_line<7>(action, text);
            return;
        case 4:
            action.add_show_log8(text);
            return;
        case 5:
            return;
        default:
            action.add_show_log4(text);
            return;
    }
}

// The battle's follow-up list, which the act follow-up takes and empties.
void await_follow_up(bu::unit_t& unit) {
    // There is no check for duplicates, so a unit reported twice during an act is listed twice.
    // Without globals nothing is queued.
    if (battle_globals_t* globals = globals_of(unit)) {
        globals->per_battle.moved_units.push_back(unit.shared_unit());
    }
}

}  // namespace

// The lambdas capture the parameters by reference, which holds only because the bundle lives no
// longer than this call. A handler copied and kept beyond it would refer to dead arguments.
void report_effect_orders(order_list_t& orders, bu::unit_t& unit,
                          const logic::group_list_t& old_groups,
                          const logic::group_list_t& new_groups,
                          const logic::excluded_groups_t& excluded, bu::unit_t* viewer,
                          std::uint8_t key_offset, std::int32_t ended_variant) {
    logic::effect_handlers_t h;
    // Timing and flag go unused: a top-level line has no act channel, and its place is simply its
    // position in the list.
    h.on_ended_text = [&](const logic::text_t& text, logic::CL_TIMING, bool) {
        // The flagged line (an enemy's, watched from the player's side) is
        // keyed to the unit and the viewer; so is the standard line, which
        // without a viewer keys to the unit alone.
        append_log_line(orders, unit, viewer, text);
    };
    h.on_shape = [&](std::int32_t shape, float scale_b, float scale_a, bool form, bool guarded,
                     std::int32_t marker, const footer_value_t& footer) {
        order_shape(orders, unit, viewer, shape, scale_b, scale_a, form, guarded, marker, footer);
    };
    // Gain and loss are treated alike, and units other than the player's character are passed
    // over. Both cell arguments are the unit's present cell, or -1 when it is off the floor.
    h.on_sight_group = [&](bool) {
        auto* player = dynamic_cast<bu::player_unit_t*>(&unit);
        battle_hooks_t* hooks = hooks_of(unit);
        if (player == nullptr || hooks == nullptr || !hooks->sight_update_orders) {
            return;
        }
        const std::int32_t cell = cell_index_of(unit);
        hooks->sight_update_orders(*player, orders, cell, cell, 0, true);
    };
    // The position update runs for an NPC partner at the start and at the end of a hug, and its
    // orders precede the end order. The hook comes from the unit's system, but the cell is the
    // partner's.
    h.on_hug = [&](bu::unit_t& partner, bool ended) {
        if (auto* npc = dynamic_cast<bu::npc_unit_t*>(&partner)) {
            battle_hooks_t* hooks = hooks_of(unit);
            if (hooks != nullptr && hooks->partner_position_update) {
                hooks->partner_position_update(*npc, orders, cell_index_of(partner), true);
            }
        }
        if (ended) {
            auto end = std::make_shared<end_hug_t>(id_of(unit), 0, id_of(partner));
            // Cell and facing are copied now, so a later move of the partner does not alter the
            // queued order.
            end->cell_x = partner.x;
            end->cell_y = partner.y;
            end->direction = partner.dir;
            append_keyed(orders, std::move(end), unit, viewer);
        }
    };
    h.on_aura = [&](bool present) {
        append_keyed(orders, make_change_aura(unit, terrain_aura_kind, present), unit, viewer);
    };
    h.on_release = [&]() { return order_release(orders, unit, viewer); };
    // The old double's removal is queued before the presentation of the new one's spawn. The new
    // double itself is ignored, since the token stands for its arrival. The token is moved into
    // the order, which owns it from then on, while the old double is only read for its id.
    h.on_double = [&](std::shared_ptr<bu::bogey_unit_t>&&, std::shared_ptr<void>&& token,
                      std::shared_ptr<bu::bogey_unit_t>&& old_double) {
        if (old_double != nullptr) {
            auto gone = std::make_shared<del_unit_actor_t>(id_of(unit), 0, id_of(*old_double),
                                                           double_fade_time);
            append_keyed(orders, std::move(gone), unit, viewer);
        }
        if (token != nullptr) {
            auto discard = std::make_shared<discard_t>(
                id_of(unit), 0, std::vector<std::shared_ptr<void>>{std::move(token)});
            append_keyed(orders, std::move(discard), unit, viewer);
        }
    };
    // An empty text leaves both the list and the act serial untouched.
    h.on_message = [&](const logic::text_t& text) {
        if (text.empty()) {
            return;
        }
        append_log_line(orders, unit, viewer, text);
        // The serial moves on after the line is made, so two messages starting at serial 8 are
        // stamped 8 and 9. Advancing first would shift the stamps by one.
        if (battle_globals_t* globals = globals_of(unit)) {
            ++globals->kept.act_serial;
        }
    };
    h.on_passive = [&](std::int32_t kind, bool on) {
        auto order = std::make_shared<set_passive_t>(id_of(unit), 0, id_of(unit));
        order->passive = kind;
        order->first_flag = on;
        order->second_flag = false;
        append_keyed(orders, std::move(order), unit, viewer);
    };
    // Whether the group was gained or lost does not matter, as the order carries the unit's
    // complete present lists.
    h.on_condition_display = [&](bool) { logic::push_actor_condition(orders, unit, viewer); };
    logic::dispatch_effect_result(unit, old_groups, new_groups, excluded, key_offset, ended_variant,
                                  h);
}

// There is no viewer and no keying here: the act orders its suborders itself, and of the handlers
// only the ended texts and the change of shape look at the default timing.
void report_effect_suborders(action_t& action, bu::unit_t& unit,
                             const logic::group_list_t& old_groups,
                             const logic::group_list_t& new_groups,
                             const logic::excluded_groups_t& excluded, std::uint8_t key_offset,
                             logic::CL_TIMING default_timing) {
    logic::effect_handlers_t h;
    h.on_ended_text = [&](const logic::text_t& text, logic::CL_TIMING timing, bool) {
        suborder_line(action, text, timing, default_timing);
    };
    h.on_shape = [&](std::int32_t shape, float scale_b, float scale_a, bool form, bool guarded,
                     std::int32_t marker, const footer_value_t& footer) {
        record_shape_suborders(action, unit, default_timing, shape, scale_b, scale_a, form, guarded,
                               marker, footer);
    };
    // The sight update is not done inside the act; the unit is put on the follow-up list instead.
    h.on_sight_group = [&](bool) { await_follow_up(unit); };
    h.on_hug = [&](bu::unit_t& partner, bool ended) {
        record_hug_suborders(action, partner, ended);
    };
    h.on_aura = [&](bool present) {
        auto aura = std::make_unique<change_aura_so>();
        aura->unit = id_of(unit);
        aura->aura = aura_of(unit, terrain_aura_kind);
        aura->flag = present;
        action.suborders.push_back(std::move(aura));
    };
    // The slot must be filled even for a constant answer, because the dispatcher asserts on an
    // empty one in debug builds.
    h.on_release = []() { return false; };
    h.on_double = [&](std::shared_ptr<bu::bogey_unit_t>&&, std::shared_ptr<void>&& token,
                      std::shared_ptr<bu::bogey_unit_t>&& old_double) {
        // Same sequence as in the order bundle: the old double is erased before the new one's
        // token is handed over.
        if (old_double != nullptr) {
            auto erase = std::make_unique<erase_actor_t>();
            erase->unit = id_of(*old_double);
            erase->fade_time = double_fade_time;
            erase->late = false;
            action.suborders.push_back(std::move(erase));
        }
        if (token != nullptr) {
            action.suborders.push_back(std::make_unique<discard_object_t<3>>(std::move(token)));
        }
    };
    // Status lines take channel 8 regardless of the default timing, and unlike the order bundle
    // this handler leaves the act serial alone.
    h.on_message = [&](const logic::text_t& text) {
        if (!text.empty()) {
            action.add_show_log8(text);
        }
    };
    h.on_passive = [&](std::int32_t kind, bool on) {
        auto passive = std::make_unique<set_pasive_so>();
        passive->unit = id_of(unit);
        passive->passive = kind;
        passive->first_flag = on;
        passive->second_flag = false;
        action.suborders.push_back(std::move(passive));
    };
    // Mode 0 leaves at_finish false.
    h.on_condition_display = [&](bool) { logic::push_actor_condition_so(action, unit, 0); };
    logic::dispatch_effect_result(unit, old_groups, new_groups, excluded, key_offset, 0, h);
}

void record_shape_suborders(action_t& action, const bu::unit_t& unit,
                            logic::CL_TIMING default_timing, std::int32_t shape, float scale_b,
                            float scale_a, bool form, bool guarded, std::int32_t marker,
                            const footer_value_t& footer) {
    // 1. The role is the whole side word here (its low byte the ally byte).
    if (show_hp_t* hp =
            action.add_show_hp(unit, unit.raw_hp(), unit.max_hp(), unit.is_pinch() ? 1 : 0, 0)) {
        // Replaces the role with the side word, and only when add_show_hp returned a record to
        // write to.
        hp->role = unit.side.word();
    }
    // 2.
    auto modify = std::make_unique<modify_actor_s>();
    modify->record.unit = id_of(unit);
    modify->record.shape = shape;
    // Size is scale_b and opacity is scale_a, the values the order form stores as shape_b and
    // shape_a; the two paths must stay matched.
    modify->record.size = scale_b;
    modify->record.opacity = scale_a;
    modify->record.category = marker;
    modify->record.shape_flag = form;
    // The flag is derived from the number: marker 3 gives category 3 and true, marker 0 gives
    // category 0 and false.
    modify->record.marker = marker != 0;
    modify->record.footer_text = footer.text;
    modify->record.max_value = footer.max_value;
    modify->record.value = footer.value;
    modify->record.footer_arg = footer.arg;
    modify->rect = unit.footprint;
    modify->guarded = guarded;
    // Compares the caller's default, not the timing of a particular line; -3 or 0 leaves it false.
    modify->at_zero = default_timing == immediate_timing;
    action.suborders.push_back(std::move(modify));
    // 3.
    auto aura = std::make_unique<change_aura_so>();
    aura->unit = id_of(unit);
    aura->aura = aura_of(unit, shape_aura_kind);
    aura->flag = form;
    action.suborders.push_back(std::move(aura));
    // 4.
    if (dynamic_cast<const bu::player_unit_t*>(&unit) != nullptr && unit.system != nullptr) {
        auto tp = std::make_unique<show_tp_t>();
        tp->unit = id_of(unit);
        tp->tp = bu::get_player_hunger(*unit.system);
        tp->tp_max = bu::get_player_max_hunger(*unit.system);
        // The order form clears its flag at this step, whereas here the change is marked to be
        // shown.
        tp->show_change = true;
        action.suborders.push_back(std::move(tp));
    }
}

// The partner is queued before the test of `ended`, so a beginning hug reaches the follow-up too.
void record_hug_suborders(action_t& action, bu::unit_t& partner, bool ended) {
    // 1.
    await_follow_up(partner);
    // 2.
    if (!ended) {
        // The warp record stays attached to the act with only its flag cleared; an act without one
        // needs nothing.
        if (action.warp != nullptr) {
            action.warp->enabled = false;
        }
        return;
    }
    // 3.
    auto end = std::make_unique<end_hug_so>();
    end->unit = id_of(partner);
    end->cell = {partner.x, partner.y};
    end->direction = partner.dir;
    action.suborders.push_back(std::move(end));
    // The snapshots' shown footprint, as the act's recording of a move
    // sets it.
    const cell_rect now = partner.footprint;
    // The loop does not stop at the first match, so repeated snapshots of the partner all get the
    // same footprint. The user's snapshot is held apart from the subjects and needs its own test.
    for (subject_t& subject : action.subjects) {
        if (subject.id == id_of(partner)) {
            subject.to_cell = now;
        }
    }
    if (action.user.id == id_of(partner)) {
        action.user.to_cell = now;
    }
}

}  // namespace tavrin::battle::act

namespace tavrin::battle::logic {

// Both lists are the unit's present values, not a difference from an earlier state, so the caller
// must change the unit before calling.
void push_actor_condition(act::order_list_t& orders, const unit::unit_t& unit,
                          const unit::unit_t* viewer) {
    auto order = std::make_shared<act::actor_condition_t>(act::id_of(unit), 0, act::id_of(unit));
    order->added = unit.kind32_values_sorted();
    order->removed = act::kind95_list(unit);
    act::key_report(*order, unit, viewer);
    orders.push_back(std::move(order));
}

void push_actor_condition_so(act::action_t& action, const unit::unit_t& unit, std::int32_t mode) {
    auto condition = std::make_unique<act::actor_condition_so>();
    condition->unit = act::id_of(unit);
    // Only mode 2 sets this; 0, 1 and other values give false.
    condition->at_finish = mode == 2;
    condition->at_end = false;
    condition->added = unit.kind32_values_sorted();
    condition->removed = act::kind95_list(unit);
    action.suborders.push_back(std::move(condition));
}

}  // namespace tavrin::battle::logic
