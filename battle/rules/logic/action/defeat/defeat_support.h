#pragma once

// The small functions of the act execution: the registration of a unit
// that falls during an act (it takes effect at once: the unit leaves the
// battle's unit map at its first fall), target orders and cells, passive
// group tests, how many things an effect touches, the bag consumption of a
// use and a few adapters the AI's scoring shares.
//
// User-interface thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "base/math/horizontal.h"
#include "battle/rules/logic/action/defeat/defeat_reports.h"
#include "battle/rules/logic/action/defeat/hp_change.h"

namespace tavrin::info {
struct skillinf_t;
struct passiveinf_t;
}  // namespace tavrin::info

namespace tavrin::data {
struct item_t;
}

namespace tavrin::battle {
class state_t;
struct reaction_t;
}  // namespace tavrin::battle

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

struct use_context_t;
class target_t;

// ---- Defeat registration.

// Built by the act execution for one act.
struct defeat_context_t {
    // The fallen units, in fall order.
    std::vector<std::shared_ptr<unit::unit_t>> fallen;
    // Set when a unit with `friendly` bit 0x02 fell.
    bool companion_fell = false;
    // The battle; its hostile-unit register loses the fallen hostile units.
    state_t* system = nullptr;
    // The act's set of defeated serials; empty: the act's own
    // (act::action_t::defeated_serials).
    std::function<std::set<std::uint32_t>&()> defeated_serials;
    // Handed to the suborder reports of the defeats.
    defeat_report_context_t report;
    // Receives the battle's pending defeat callback after the player's fall.
    pending_defeat_handler_t pending_handler;
};

// Who and what caused a fall.
struct defeat_cause_info_t {
    std::int32_t cause = 0;
    // May be null (no killer unit) or the fallen unit itself.
    unit::unit_t* killer = nullptr;
    // The killer's record when there is no killer unit; zero when none.
    killer_record_t killer_record;
    // The defeating skill; may be null.
    const info::skillinf_t* skill = nullptr;
};

// The unset killer serial: a defeat without a killer (cause 6).
inline constexpr std::uint32_t no_killer_serial = 0x80000000u;
// The skill id whose defeats follow the act's own rule (cause 5).
inline constexpr std::int32_t own_rule_skill_id = 0x1000002B;

// Steps 1-5: the fallen list, the hostile register and the companion flag,
// the unit's passives of group 0x24000007 into the act, the unit out of
// the battle's unit map, and (first insertion into the act's defeated set
// only) the player's defeat record, the companion's remembered fall (and
// the darkness suborder for passive 131) or the defeat's suborders.
void register_defeat(defeat_context_t& context, act::action_t& act,
                     const defeat_cause_info_t& cause, unit::unit_t& unit, std::int32_t x,
                     std::int32_t y);

// The cause of a defeat by killer serial: 0 nothing (false); 0x80000000
// cause 6; else 5 when flag_b, the source's unit record has byte 69 bit 6
// or the use's skill is 0x1000002B; else 2 when flag_a; else 0. Then
// register_defeat; true.
std::int32_t defeat_cause_of(std::uint32_t killer, const use_context_t& source, bool flag_a,
                             bool flag_b);
bool defeat_by_cause(defeat_context_t& context, act::action_t& act, std::uint32_t killer,
                     unit::unit_t& unit, const use_context_t& source, bool flag_a, bool flag_b,
                     std::int32_t x, std::int32_t y);

// For an entry of the act's target list whose unit is still in the unit
// map: the cause from the entry's killer serial (0 nothing), stored back
// into the entry, then register_defeat at the unit's footprint origin.
bool defeat_of_listed(defeat_context_t& context, act::action_t& act, target_t& entry,
                      const use_context_t& source, bool flag_a, bool flag_b);

// ---- Target order and cells.

// Squared float distance between the centres of `rect` and of `unit`'s
// footprint.
float centre_distance_sq(const unit::unit_t& unit, const h_rect_t<std::int32_t>& rect);

// Orders cells by taxicab distance to `cell`; ties by the Euclidean
// distance to `point` (unset coordinates count as NaN).
struct nearer_cell_less_t {
    horizontal_t<std::int32_t> cell;
    horizontal_t<float> point;

    bool operator()(horizontal_t<std::int32_t> a, horizontal_t<std::int32_t> b) const;
};

// The facing 0-7 from `unit` towards `reference`; -1 for the same unit.
std::int32_t facing_toward(unit::unit_t& unit, unit::unit_t& reference);

// The area of the unit's live link partner when it has one, else its own
// footprint.
h_rect_t<std::int32_t> effective_footprint(unit::unit_t& unit);

// The cells of the act's recorded user footprint, row by row.
void footprint_cells(const act::action_t& act, std::vector<horizontal_t<std::int32_t>>& out);

// With skill byte 84 bit 5 and a unit free for command, its footprint's
// cell indices (y x width + x, -1 off the floor) row by row; else empty.
std::deque<std::int32_t> collect_cells(state_t& system, const info::skillinf_t& skill,
                                       unit::unit_t& unit);

// The row's target mask (byte 72) against the subject's description.
bool row_targets(const info::skillinf_t& row, const unit::unit_t& subject);

// ---- Passive tests.

// Mode 0: the user's rows of `kind` when it has that passive; mode 1:
// always its rows of `kind`; other modes: none.
std::vector<const info::passiveinf_t*> collect_passive_rows(const unit::unit_t& user,
                                                            std::int32_t mode, std::int32_t kind);
bool some_group_missing(const std::vector<std::int32_t>& groups, const unit::unit_t& unit);
bool some_group_present(const std::vector<std::int32_t>& groups, const unit::unit_t& unit);
// The user's kind-160 rows name groups that every marked target loses
// from its own passive table; the changes are reported into the act with
// timing -4.
void strip_groups_kind160(act::action_t& act, unit::unit_t& user, const info::skillinf_t& skill,
                          const std::vector<target_t*>& marked);
// Whether the user's weapon is eroded by a marked target's kind-102 rows
// (draws on the dungeon record's count_roll_stream).
bool weapon_eroded(state_t& system, const use_context_t& use, unit::unit_t& user,
                   const std::vector<target_t*>& marked);

// ---- Counts and consumption.

// How many of `n` things an effect touches (0 to n): one step of
// count_roll_stream is taken whatever the outcome (none for n = 0); the
// draws are made on a copy.
std::int32_t roll_count(state_t& system, std::int32_t n);

// For a bag entry of the use (not a cursed unique item held by a unit):
// its id goes to the act's used items, it leaves the bag and `entry` is
// cleared; true. Otherwise false.
bool consume_bag_item(state_t& system, act::action_t& act, const data::item_t*& entry);

// ---- Small records and adapters.

// A reaction record for the unit with announce key 265, appended to
// `queue`.
inline constexpr std::int32_t followup_announce_key = 265;
void queue_followup_reaction(const std::shared_ptr<unit::unit_t>& unit,
                             std::deque<std::unique_ptr<reaction_t>>& queue, std::int32_t partner,
                             std::uint32_t use_flags);

// offsets_record (the shared offsets record of a range row) is declared in
// battle/rules/logic/action/defeat/offsets_record.h.

// The footprint cells of every live registered unit (collect_cells' rule,
// the free-for-command test waived with `force`).
void registered_cells(state_t& system, bool force, std::vector<std::int32_t>& out);

// The main flow's kind-70 test: the row's trigger roll (key, rates, and
// its chance as the threshold), then the party bonus for the key; true when
// the roll passes outright or its full chance reaches the threshold.
bool bonus_chance(state_t& system, unit::unit_t& unit, const info::passiveinf_t& row);

}  // namespace tavrin::battle::logic
