#pragma once

// The call family: actions that bring new units onto the floor. Every
// member derives from base_call_t, whose introduce_units is the step each
// call ends with (the player's perception of the new units, their
// appearance suborders, the appeared kinds and the moved list).
//
// - call_t (kind 13): reinforcements of the floor's enemies next to a
//   target;
// - e_summon_t (kind 41): units a computer-controlled unit summons around
//   the party;
// - y_summon_t (kind 73): units placed on the ring around the user, in
//   the order of their angle from its facing;
// - z_summon_t (kind 77): escorts next to the strong enemy-side units;
// - the scatters (kinds 45 and 93, battle/rules/logic/action/calls/scatter.h).
//
// The summons read their user's decision state (battle/rules/unit/state): a user
// without one (the player, a floor object) gets false, and nothing is drawn
// or counted.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/horizontal.h"
#include "battle/rules/logic/action/action.h"
#include "tlib/skill_record.h"

namespace tavrin::battle {
struct root_t;
}

namespace tavrin::battle::unit {
class unit_t;
class lower_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

class ai_t;

class base_call_t : public action_t {
public:
    using action_t::action_t;
    ~base_call_t() override;

    // The introduction of `units` (in creation order): false for none.
    // With a player whose controller has a live sight scope, the player's
    // perception of every new unit goes into one collection, recorded on
    // the act (hide flag 1, no sight switch, no forced marks); a hide
    // entry naming a unit gives it its perception token. Then, per unit:
    // unless `keep_state`, a computer-controlled unit's decision state is
    // marked as having acted, passed (and remembering it) and dormant; an
    // add_actor_t {unit, serial, maximum HP, HP up to it, kind-32 values
    // sorted unique, kind-95 values, `hidden`, `handle`, entry mode 4 with
    // a live token else `appear`, the token}; its record id joins the
    // act's appeared kinds; it joins the moved list.
    bool introduce_units(const std::vector<std::shared_ptr<unit::unit_t>>& units, bool keep_state,
                         std::int32_t appear, bool hidden, const std::shared_ptr<void>& handle);

    // The opening test, then the decision state of a computer-controlled
    // user of a battle with its game; null when any is missing (such a user
    // summons nothing, draws nothing and counts nothing).
    ai_t* summoner_ai(act::subject_t& subject, target_t& target);

    // The introduction of placed floor objects: a discard_object_t<3> per
    // object holding its handle, and its record id among the appeared
    // kinds. False when `placed` is empty.
    bool introduce_objects(
        const std::vector<std::pair<std::shared_ptr<unit::lower_t>, std::shared_ptr<std::int32_t>>>&
            placed);

    // The opening test of the per-target calls: false when the subject's
    // hit level is below 2, the target's unit has HP below 1 or its record
    // has byte 70 bit 1.
    static bool opening_test(const act::subject_t& subject, const target_t& target);
};

// Kind 13.
class call_t : public base_call_t {
public:
    using base_call_t::base_call_t;
    ~call_t() override;
    // Offset 32 units of the floor's enemies near the target's footprint
    // (facing as mode word, force, offset 52 as the mutant chance), their
    // decision state fresh when offset 36 is not 0; the line of key 94; the
    // result code 13 on a use for an object. True past the opening test.
    bool compute(act::subject_t& subject, target_t& target) override;
};

// Kind 41.
class e_summon_t : public base_call_t {
public:
    using base_call_t::base_call_t;
    ~e_summon_t() override;
    bool compute(act::subject_t& subject, target_t& target) override;

    // The row's parameter block (bytes 32 to 71 of the row).
    const std::uint8_t* params = row->bytes + 32;
};

// Kind 73.
class y_summon_t : public base_call_t {
public:
    using base_call_t::base_call_t;
    ~y_summon_t() override;
    bool compute(act::subject_t& subject, target_t& target) override;

    const std::uint8_t* params = row->bytes + 32;
};

// Kind 77.
class z_summon_t : public base_call_t {
public:
    using base_call_t::base_call_t;
    ~z_summon_t() override;
    bool compute(act::subject_t& subject, target_t& target) override;

    const std::uint8_t* params = row->bytes + 32;
};

// ---- The decision code's tests (0 usable, 2 not).

// Kind 41: usable when offset 44 is 0x7FFFFFFF, else while the living
// enemy-side units (record byte 70 bit 1 clear) are at most offset 44.
std::int32_t e_summon_usability(unit::unit_t& user, unit::unit_t& target,
                                const info::skillinf_t& row, std::int32_t mode);
// Kind 73: the game-mode flag clear, the ring-summon use counter below 1,
// and the called-companion byte or the HP-band weight (offset 56 below a
// third, 52 below two thirds) against a uniform draw of the user's
// decision state.
std::int32_t y_summon_usability(unit::unit_t& user, unit::unit_t& target,
                                const info::skillinf_t& row, std::int32_t mode);
// Kind 77: by the count of living enemy-side units with hostile bit 0
// against the ceiling (offset 37) and the weights at 52 and 56.
std::int32_t z_summon_usability(unit::unit_t& user, unit::unit_t& target,
                                const info::skillinf_t& row, std::int32_t mode);

// The ring summon's cells around a footprint (exclusive ends): {x, y,
// relative facing} in the order of the one-ulp-nudged absolute angle from
// `facing`, later cells of an equal key dropped.
struct ring_cell_t {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t facing = 0;

    friend bool operator==(const ring_cell_t&, const ring_cell_t&) = default;
};
std::vector<ring_cell_t> summon_ring(const h_rect_t<std::int32_t>& footprint, std::int32_t facing);

// Adds the builders of kinds 13, 41, 45, 73, 77 and 93 to the root.
void install_call_actions(root_t& root);

}  // namespace tavrin::battle::logic
