#pragma once

// The act execution: one use of a skill or an item by one unit. It decides
// which cells and units the use reaches, builds one logic action per effect
// row (plus the implicit ones), runs them over the targets, pays the costs,
// consumes the used item and records what the screen shows in one act order
// appended to the step's order list. It is the only place where a use
// changes the battle state; previews never call it.
//
// Shared state touched: the logic serial counter and the current act serial
// (the battle's kept values), the saved dungeon state's facing stream (a
// confused use), the battle's reaction queues, last-actor slot and
// lingering presentation object.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/math/horizontal.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/logic/action/action.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/outcome/outcome.h"

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class action_t;
class subject_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

struct use_context_t;
struct use_flags_t;
class warping_t;

// The caller's report record: what an act reports back (merged at the end
// of the act when both sides hold one).
struct act_report_t {
    // The item ids the act identified, in ascending order.
    std::vector<gameid::ITEM_ID> identified;
    // The number of per-target records of the acts reported.
    std::int32_t subjects = 0;
    // The number of acts reported.
    std::int32_t acts = 0;
};

// The act flags' bits.
inline constexpr std::uint8_t act_flag_first = 0x01;
inline constexpr std::uint8_t act_flag_last = 0x02;
inline constexpr std::uint8_t act_flag_defer_costs = 0x04;

// The inputs of one act, in the order of the call.
struct act_inputs_t {
    // The four inputs without a default; the others are set by name.
    act_inputs_t(act::order_list_t& orders, std::shared_ptr<act::action_t>& act_out,
                 std::shared_ptr<unit::unit_t> unit, use_context_t& use)
        : orders(orders), act_out(act_out), unit(std::move(unit)), use(use) {}

    // The step's order list; the act order is appended at the end.
    act::order_list_t& orders;
    // Receives the act order as soon as it exists.
    std::shared_ptr<act::action_t>& act_out;
    // The acting unit (the user); held for the act.
    std::shared_ptr<unit::unit_t> unit;
    // The user's facing was changed for this use; also set by confusion.
    bool turned = false;
    use_context_t& use;
    // Null: rolled for the use.
    const use_flags_t* use_flags = nullptr;
    // 1: the use goes ahead without targets.
    std::int32_t no_target = 0;
    // 1 is the user snapshot's situation flag; the skill-use routine passes 2.
    std::int32_t situation = 0;
    // Receives the act's follow-up value; may be null.
    std::int32_t* result_out = nullptr;
    // act_flag_first, act_flag_last, act_flag_defer_costs.
    std::uint8_t act_flags = act_flag_first;
    // The computer player's rating map; not read here.
    const void* rating = nullptr;
    // Receives the act's report; may be null.
    act_report_t* report = nullptr;
    // The target chosen by the caller; empty: the outcome is computed.
    std::shared_ptr<unit::unit_t> given_target;
    // The relocation in force for the act; may be empty.
    std::shared_ptr<warping_t> warping;
    // 0: the user's kind-116 rows restrict the targets when the user has
    // passive 116; 1: always; other values: never. p130 likewise for 130.
    std::int32_t p116 = 2;
    std::int32_t p130 = 2;
    // Called once at the end with the act order's per-target records.
    std::function<void(std::vector<act::subject_t>&)> on_done;
};

// The act's area and targets as the target choice leaves them.
struct act_area_t {
    h_rect_t<std::int32_t> rect{};
    std::vector<horizontal_t<std::int32_t>> cells;
    std::vector<std::shared_ptr<unit::unit_t>> targets;
};

// The target choice over the outcome's placements: none -> the user's
// footprint and no targets; one without targets -> its area, no targets;
// with a live `aimed` unit the placement with targets over it, else those
// in its 8-way direction, the most targets winning (the first of equals);
// otherwise (placements without a real unit dropped for a companion or a
// foe when others have one) the placement nearest to the user, the first
// of equal distances. May erase entries.
act_area_t choose_act_area(const unit::unit_t& user, std::vector<outcome_entry_t>& entries,
                           const unit::unit_t* aimed);

// Sorts the targets by the squared distance between their footprint's
// centre and the user's, stably (equal distances keep their order);
// `reversed` turns the order round.
void sort_act_targets(const unit::unit_t& user, std::vector<std::shared_ptr<unit::unit_t>>& targets,
                      bool reversed);

// The cells a radar touch crosses from `from` to the centre of `cell`: the
// samples k x 0.25 for k = 1, 2, ... while below the segment's length, in
// sample order (repeats kept).
std::vector<horizontal_t<std::int32_t>> segment_cells(horizontal_t<float> from,
                                                      horizontal_t<std::int32_t> cell);

// The results of execute_act.
inline constexpr std::int32_t act_not_done = 0;
inline constexpr std::int32_t act_done = 1;
inline constexpr std::int32_t act_done_again = 2;

// Carries the act out: act_not_done when it did not happen (no target and
// not allowed empty: nothing paid, the order not appended, but left in
// act_out), act_done_again when an action gave the user's context its
// repeat flag, else act_done.
std::int32_t execute_act(act_inputs_t& in);

// The act order of `unit` for `use`: a user snapshot with (turned, situation
// 1, the skill) and the speaker, marker and warp of the use through
// make_act_action.
std::shared_ptr<act::action_t> make_act_order(unit::unit_t& unit, bool turned,
                                              std::int32_t situation, const use_context_t& use,
                                              const std::shared_ptr<warping_t>& warping,
                                              std::uint8_t act_flags,
                                              const info::skillinf_t& skill);

// The follow-up value of an act that is itself a follow-up: 2 when the
// user's context received the repeat flag, 1 when some target was hit, 0
// otherwise.
std::int32_t follow_up_value(const use_context_t& use, const act::action_t& act,
                             const target_t& user, const target_list_t& targets);

// Reports the identified items with the act: the ids join the act's
// identified list (ascending, unique) and, when given, the report's.
void report_identified(act::action_t& act, const identified_set_t& identified,
                       act_report_t* report = nullptr);

}  // namespace tavrin::battle::logic
