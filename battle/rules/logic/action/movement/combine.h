#pragma once

// The combine (effect kind 22), used by enemies that join up with a partner
// of a given record id. Spawn mode replaces the target and its partner by
// one new unit of a third record on the target's cell (HP summed,
// conditions inherited); gather mode makes the partner jump next to the
// target. Both record one combine presentation per partner, their log
// lines and a marker refresh, and spend the user's combine skill. The
// planner of computer-controlled units asks combine_worth, whose chance
// grows with the turns the user has waited.
//
// Row words: byte 32 the mode (non-zero spawn, 0 gather); byte 36 the
// partner's record id; byte 40 the record id of the spawned unit (it must
// exist in both modes); bytes 44 and 48 the presentation word of partners
// 0 and 1; floats x0, x1, y0, y1 of the chance line at bytes 52 to 64.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/rules/logic/action/action.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle::logic {

struct combine_partner_t {
    bool found = false;
    std::vector<std::shared_ptr<unit::unit_t>> partners;
};

// The first unit of the battle's unit map (ascending serial) other than
// `unit` with the row's partner record id, a non-zero hostile byte and raw
// HP of at least 1.0; found when it is a computer-controlled unit (then
// the one handle of `partners`).
combine_partner_t find_combine_partner(const unit::unit_t& unit, const info::skillinf_t& row);

// The chance line of the row at `x`: y0 when y0 = y1, else
// y0 + (y1 - y0) t with t = 1 when x0 = x1, else (x - x0) / (x1 - x0);
// single precision, t not clamped.
float combine_chance_line(const info::skillinf_t& row, float x);

// The planner's test; `mode` 0 evaluates, 1 answers true and any other
// value false (gather-mode rows only). Draws come from the dungeon record's
// call stream; gather mode raises the user's waited turns at most once per
// battle turn.
bool combine_test(unit::unit_t& user, unit::unit_t& unit, const info::skillinf_t& row,
                  std::int32_t mode);
// 0 when combine_test holds, else 2.
std::int32_t combine_worth(unit::unit_t& user, unit::unit_t& unit, const info::skillinf_t& row,
                           std::int32_t mode);

// The spawned unit's raw HP: the sum over the members of floor(current HP)
// (0 for a unit that is down), at least 1.0.
double combined_hp(const std::vector<std::shared_ptr<unit::unit_t>>& members);

class combine_t : public action_t {
public:
    using action_t::action_t;
    ~combine_t() override;
    // Performs the combine of the target and its partner; false when the
    // target cannot combine (missed, down, fixed, not hostile, the spawned
    // record missing, no partner) or the spawn makes no unit.
    bool compute(act::subject_t& subject, target_t& target) override;
};

}  // namespace tavrin::battle::logic
