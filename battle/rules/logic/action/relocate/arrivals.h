#pragma once

// Companions joining a battle in progress: the level hand-over of a
// companion command, the spawn next to the party with its arrival marks,
// the arrival text, and the presentation of an arrival inside an act (the
// summon actions) or as top-level orders (a pending companion command).
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/math/horizontal.h"
#include "battle/rules/logic/action/target.h"

namespace tavrin::data {
struct level_exp_t;
}

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class action_t;
class order_list_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// The companion's saved record (made when missing) takes `level` when its
// unit record has bit 2 of byte 73: 1; the unit record refuses: -1; no
// companion record: 0.
std::int32_t valet_command(std::int32_t id, const data::level_exp_t& level);

// What a spawn yields: the arrival's presentation token (a new shared 0,
// released by a discard order) and the new companion; both empty when
// nothing joined.
struct valet_spawn_t {
    std::shared_ptr<std::int32_t> token;
    std::shared_ptr<unit::unit_t> unit;
};

// Brings companion `id` next to `near` (without one, the last live unit of
// the party chain) or onto `fixed`; nothing for id 0 or a companion that
// cannot join (present, no player, no unit record). The new companion is
// marked as having acted (acted, passed, pass memory, dormant and the byte
// after held) and enters the act follow-up's moved units.
valet_spawn_t spawn_valet_near(state_t& system, std::int32_t id, std::int32_t skill_id,
                               const std::optional<h_rect_t<std::int32_t>>& near,
                               const std::optional<horizontal_t<std::int32_t>>& fixed,
                               std::int32_t replaced);

// Text 243 (variant 1 with a name id other than 0 and 1) or 248 (variant 2)
// with "<col>" the name id's group-1 text, else 93; "<unit>" the unit's
// side-coloured name; markup removed.
std::u16string valet_arrival_text(const unit::unit_t& unit, std::int32_t variant,
                                  std::int32_t name_id);

// The summon actions' join: spawn_valet_near, a target record for the new
// unit appended to `targets` (handed back through `out` when given), then
// the suborders discard_object_t<3> (the token), add_valet_cockpit_so and
// the arrival line (show_log_t<3>). The new unit, or null.
unit::unit_t* add_valet_in_act(state_t& system, act::action_t& act, target_list_t& targets,
                               std::int32_t id, std::int32_t skill_id,
                               const std::optional<h_rect_t<std::int32_t>>& near,
                               const std::optional<horizontal_t<std::int32_t>>& fixed,
                               std::int32_t variant, std::int32_t replaced,
                               target_t** out = nullptr);

// The top-level form: discard_t (the token), singly_od 35 at the new unit,
// add_valet_cockpit_t and the arrival line (variant 2). Without a source
// every order is unkeyed and the line a plain log_t; with one, the first
// three are keyed to it (values 0, 0, 1) and the line is its standard log
// order. The new unit, or null (then nothing is appended).
std::shared_ptr<unit::unit_t> emit_valet_orders(
    state_t& system, act::order_list_t& orders, std::int32_t id, std::int32_t skill_id,
    const std::optional<horizontal_t<std::int32_t>>& fixed, std::int32_t name_id,
    const unit::unit_t* source);

// The companion command record's fields this routine reads.
struct companion_command_t {
    horizontal_t<std::int32_t> cell{};
    const data::level_exp_t* level = nullptr;
    std::int32_t replaced_id = 0;
    std::int32_t call_id = 0;
};

// Carries out a companion command: a companion drawn from the call id's
// unit list (the replaced id's entries removed) on a copy of the dungeon
// record's companion stream, the stored stream advanced by exactly one
// step; its level handed over; its arrival orders; the called-companion
// group (strength 32767) when that condition record exists. An empty list
// changes nothing. The new unit, or null.
std::shared_ptr<unit::unit_t> emit_companion_command(state_t& system, act::order_list_t& orders,
                                                     const companion_command_t& command,
                                                     const unit::unit_t* source);

}  // namespace tavrin::battle::logic
