// The step every call ends with: the new units' introduction to the player's
// perception and to the presentation; the objects' introduction of the
// scatters; the opening test of the per-target calls.

#include <memory>
#include <utility>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/act/view/scoped_orders.h"
#include "battle/rules/logic/action/calls/call_actions.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/shared/perception_passes.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// Entry mode for a unit whose perception token is still live; it replaces the caller's `appear`.
constexpr std::int32_t call_perceived_entry = 4;

// Keeps the order kind95_values gives and any repeats, unlike the kind-32 values, which
// introduce_units takes sorted.
std::vector<std::int32_t> call_kind95_list(const unit::unit_t& unit) {
    std::vector<std::int32_t> values;
    for (const unit::kind95_value_t& v : unit.kind95_values(nullptr)) {
        values.push_back(v.value);
    }
    return values;
}

}  // namespace

base_call_t::~base_call_t() = default;

// Raw HP is compared with 1.0, so a unit left with 0.5 HP counts as gone. All the pointers are
// tested before they are read.
bool base_call_t::opening_test(const act::subject_t& subject, const target_t& target) {
    if (subject.hit() < 2 || target.unit == nullptr || target.unit->raw_hp() < 1.0) {
        return false;
    }
    const info::unitinf_t* record = target.unit->record;
    // A unit without a record passes, since there is no flag to exclude it. With a record only the
    // 0x02 bit matters: byte 70 of 0x05 passes, 0x06 does not.
    return record == nullptr || (record->u8_at(70) & 0x02) == 0;
}

// Works in two passes: the first gathers the perception of all units and records it on the act,
// the second pushes one add_actor_t per unit. `tokens` runs parallel to `units`, so a null unit
// keeps its index and is skipped in both passes.
bool base_call_t::introduce_units(const std::vector<std::shared_ptr<unit::unit_t>>& units,
                                  bool keep_state, std::int32_t appear, bool hidden,
                                  const std::shared_ptr<void>& handle) {
    // 1.
    if (units.empty() || act == nullptr) {
        return false;
    }
    // 2. The perception token of each new unit the player's view records.
    std::vector<std::weak_ptr<std::int32_t>> tokens(units.size());
    const std::shared_ptr<unit::player_unit_t> player =
        system != nullptr ? system->get_player() : nullptr;
    pc_t* pc = player != nullptr ? pc_of(*player) : nullptr;
    // Without a player or a live scope the tokens stay empty, and every unit enters with `appear`.
    if (pc != nullptr && pc->scope != nullptr) {
        scoped_t scoped;
        scoped.scope_state = pc;
        const std::int32_t mode = reveal_mode(*system);
        for (std::size_t i = 0; i < units.size(); ++i) {
            if (units[i] == nullptr) {
                continue;
            }
            perceive_object(scoped, *player, static_cast<std::int32_t>(*pc->scope), *units[i],
                            mode);
            // `scoped` is shared by the whole batch, so its hide entries can belong to other
            // units; the serial picks out this unit's own. If several match, the last one wins.
            for (const scoped_hide_entry_t& entry : scoped.hidden) {
                if (static_cast<std::uint32_t>(std::get<2>(entry)) == units[i]->serial) {
                    tokens[i] = std::get<0>(entry);
                }
            }
        }
        record_scoped_result(*act, scoped, 1, 0, false);
    }
    // 3.
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::shared_ptr<unit::unit_t>& u = units[i];
        if (u == nullptr) {
            continue;
        }
        // The type test has to come before ai_of, because the state it returns is written to
        // without a null check.
        if (!keep_state && dynamic_cast<unit::npc_unit_t*>(u.get()) != nullptr) {
            ai_t* ai = ai_of(*u);
            ai->acted = true;
            ai->moved_a = true;
            ai->moved_b = true;
            ai->flag_d = true;
        }
        auto entry = std::make_unique<act::add_actor_t>(u);
        entry->serial = u->serial;
        entry->max_hp = u->max_hp();
        // HP above the maximum is cut for the presentation only: raw 120 with a maximum of 100 is
        // shown as 100, and the unit itself is left unchanged.
        entry->hp = std::min(u->raw_hp(), entry->max_hp);
        entry->conditions = u->kind32_values_sorted();
        entry->auras = call_kind95_list(*u);
        entry->hidden = hidden;
        entry->handle = handle;
        // The token is weak, so one that was never set or has expired gives null here and falls
        // back to `appear`.
        entry->entry_mode = tokens[i].lock() != nullptr ? call_perceived_entry : appear;
        entry->visibility = tokens[i];
        act->push_suborder(std::move(entry));
        if (act->appeared_kinds == nullptr) {
            act->appeared_kinds = std::make_unique<std::vector<std::int32_t>>();
        }
        // One id is added per unit, repeats included: three units of one record add its id three
        // times.
        act->appeared_kinds->push_back(u->record_id());
        if (system != nullptr && system->globals != nullptr) {
            system->globals->per_battle.moved_units.push_back(u);
        }
    }
    return true;
}

bool base_call_t::introduce_objects(
    const std::vector<std::pair<std::shared_ptr<unit::lower_t>, std::shared_ptr<std::int32_t>>>&
        placed) {
    if (placed.empty() || act == nullptr) {
        return false;
    }
    for (const auto& [object, object_handle] : placed) {
        // The converted pointer shares ownership with `object_handle`, so the suborder keeps the
        // handle's value alive.
        act->push_suborder(act::make_discard_object3(std::shared_ptr<void>(object_handle)));
        if (act->appeared_kinds == nullptr) {
            act->appeared_kinds = std::make_unique<std::vector<std::int32_t>>();
        }
        // A missing object or record still adds an entry, with id 0, so the list grows by one for
        // each placed pair.
        act->appeared_kinds->push_back(
            object != nullptr && object->record != nullptr ? object->record->id() : 0);
    }
    return true;
}

}  // namespace tavrin::battle::logic
