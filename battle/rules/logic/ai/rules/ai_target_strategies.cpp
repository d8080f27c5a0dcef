/*
 * Narrows a skill's options to those that reach a wanted kind of target and notes which unit each
 * kept option aims at. A strategy walks the options in order and checks targets against its own
 * condition, then against effect_test, which rates the skill's effect rows through rate_effect_row
 * and the per-kind table. Where several targets qualify, the companion, foe and any strategies let
 * pick_target settle on one. The shared state sits in strategy_context_t: each strategy restarts
 * aim_map, so its aims must be read before the next one runs, while the rating memo, family
 * decision and range flag carry over between calls and belong to one acting unit and one skill.
 */
#include "battle/rules/logic/ai/rules/ai_target_strategies.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "battle/rules/logic/action/attack.h"
#include "battle/rules/logic/action/calls/call_actions.h"
#include "battle/rules/logic/action/calls/scatter.h"
#include "battle/rules/logic/action/conditions/condition_action.h"
#include "battle/rules/logic/action/conditions/derived_conditions.h"
#include "battle/rules/logic/action/conditions/refresh.h"
#include "battle/rules/logic/action/field_states/field_state_actions.h"
#include "battle/rules/logic/action/forget_reserve/forgetting.h"
#include "battle/rules/logic/action/item_changes/oust.h"
#include "battle/rules/logic/action/item_loss/item_loss_actions.h"
#include "battle/rules/logic/action/knockback/push.h"
#include "battle/rules/logic/action/movement/combine.h"
#include "battle/rules/logic/action/movement/swap.h"
#include "battle/rules/logic/action/traps_zones/trap_zone_actions.h"
#include "battle/rules/logic/action/vitals/level_actions.h"
#include "battle/rules/logic/action/vitals/vital_actions.h"
#include "battle/rules/logic/action/warp_capture/steal_take.h"
#include "battle/rules/logic/action/warp_capture/warp.h"
#include "battle/rules/logic/ai/rules/ai_skill_rules.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/state.h"
#include "field/floor/grid.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

namespace {

using unit_list_t = std::vector<std::shared_ptr<unit::unit_t>>;

// Drops the unused user value so that attack_usefulness fits the four-parameter form the table
// stores.
std::int32_t strategy_attack_test(unit::unit_t& acting, unit::unit_t& target,
                                  const info::skillinf_t& row, std::int32_t) {
    return attack_usefulness(acting, target, row);
}

// Kind 16: 2 when the row's word 32 adds no bit to the battle's detection
// flags (the second base flag word of the floor settings), else 0.
std::int32_t strategy_detector_test(unit::unit_t& acting, unit::unit_t&,
                                    const info::skillinf_t& row, std::int32_t) {
    const std::uint32_t wanted = row.u32_at(32);
    // Without a system or its floor words nothing counts as held, so any wanted bit makes the row
    // usable. With wanted 0b0110 and held 0b0010, bit 0b0100 is left over and the answer is 0; a
    // row that wants no bits gives 2.
    const std::uint32_t held =
        acting.system != nullptr && acting.system->floor_settings.words != nullptr
            ? acting.system->floor_settings.base(2)
            : 0u;
    return (wanted & ~held) == 0 ? 2 : 0;
}

// Serves kind 63, which has no test of its own: a target without a memoised code is rated 0, which
// effect_test counts in the target's favour.
std::int32_t strategy_zero_rating(unit::unit_t&, unit::unit_t&, const info::skillinf_t&,
                                  std::int32_t) {
    return 0;
}

// Each action's test joins this table beside its class, in kind order.
constexpr ai_usability_row_t strategy_usability_table[] = {{2, &strategy_attack_test},
                                                           {3, &repair_worth},
                                                           {4, &condition_usefulness},
                                                           {5, &refresh_usefulness},
                                                           {7, &warp_worth},
                                                           {9, &curse_worth},
                                                           {16, &strategy_detector_test},
                                                           {21, &knockback_usability},
                                                           {22, &combine_worth},
                                                           {23, &oust_worth},
                                                           {29, &forget_item_rating},
                                                           {31, &alert_rating},
                                                           {32, &drop_items_usability},
                                                           {37, &steal_worth},
                                                           {41, &e_summon_usability},
                                                           {45, &take_bomb_usability},
                                                           {49, &swap_worth},
                                                           {52, &dealert_rating},
                                                           {56, &loss_rating},
                                                           {59, &ring_trap_usability},
                                                           {61, &copy_conditions_usefulness},
                                                           {62, &take_worth},
                                                           {65, &usage_rate_usability},
                                                           {73, &y_summon_usability},
                                                           {77, &z_summon_usability},
                                                           {81, &anacoustic_rating},
                                                           {82, &deanacoustic_rating}};

// These two kinds are handled by name in rate_effect_row and have no row in the table, so
// ai_usability_test answers null for them.
constexpr std::int32_t strategy_memo_only_kind = 63;
constexpr std::int32_t strategy_scatter_kind = 93;

// The family of a unit record id: (r >= 300 ? r - 200 : r) / 10, r unsigned.
std::uint32_t strategy_family(const unit::unit_t& unit) {
    // Ids from 300 up share families with the ids 200 below them: 305 becomes 105 and then family
    // 10, the same as 105 itself. The unsigned cast sends a negative id through the subtraction as
    // a very large number.
    const auto r = static_cast<std::uint32_t>(unit.record_id());
    return (r >= 300u ? r - 200u : r) / 10u;
}

// Stays squared because pick_target only compares distances with each other, so the root would not
// change the order.
float strategy_centre_distance2(const unit::unit_t& a, const unit::unit_t& b) {
    const auto ca = stratum::rect_center(a.footprint);
    const auto cb = stratum::rect_center(b.footprint);
    const float dx = ca.x - cb.x;
    const float dy = ca.y - cb.y;
    return dx * dx + dy * dy;
}

// Lets pick_target repeat the effect test on a bare unit, since its candidate list no longer
// carries the rated_target_t entries.
bool strategy_passes(strategy_context_t& context, const std::shared_ptr<unit::unit_t>& unit) {
    return effect_test(context, rated_target_t{unit, false});
}

// The single-target search: options whose targets hold `given` passing the
// effect test; the aim is `given`.
std::vector<skill_option_t> strategy_single(strategy_context_t& context,
                                            const std::vector<skill_option_t>& options,
                                            const std::shared_ptr<unit::unit_t>& given) {
    std::vector<skill_option_t> out;
    // A null `given` has to stop here, because the pointer comparison below would otherwise match
    // a target entry without a unit.
    if (given == nullptr) {
        return out;
    }
    for (const skill_option_t& option : options) {
        // Matches by pointer and looks at the first matching entry only; if that one fails the
        // effect test, the option is dropped.
        const auto found =
            std::find_if(option.targets.begin(), option.targets.end(),
                         [&given](const rated_target_t& t) { return t.unit == given; });
        if (found != option.targets.end() && effect_test(context, *found)) {
            out.push_back(option);
            // The aim is written only together with a kept option, so an empty result leaves
            // aim_map untouched. held_hits relies on this when it searches a second time. Clearing
            // the map is the caller's task.
            context.aim_map[option.direction] = given;
        }
    }
    return out;
}

// Options with a qualifying target; `aim` turns the option's qualifying
// targets (in order, non-empty) into the aim.
template <class Qualifies, class Aim>
std::vector<skill_option_t> strategy_filter(strategy_context_t& context,
                                            const std::vector<skill_option_t>& options,
                                            Qualifies qualifies, Aim aim) {
    context.aim_map.clear();
    std::vector<skill_option_t> out;
    for (const skill_option_t& option : options) {
        unit_list_t qualifying;
        for (const rated_target_t& target : option.targets) {
            // The null check must come first because `qualifies` takes a reference, and the effect
            // test comes last so that only targets of the right kind are rated.
            if (target.unit != nullptr && qualifies(*target.unit) && effect_test(context, target)) {
                qualifying.push_back(target.unit);
            }
        }
        if (qualifying.empty()) {
            continue;
        }
        out.push_back(option);
        // `aim` runs once per kept option, so a random pick can draw again for each direction. Two
        // options with the same direction share one entry, and the later one wins. The map holds
        // weak pointers and does not keep the aimed unit alive.
        context.aim_map[option.direction] = aim(qualifying);
    }
    return out;
}

}  // namespace

std::span<const ai_usability_row_t> ai_usability_rows() {
    return strategy_usability_table;
}

// Scans from the front and returns the first match, so a second row for the same kind would never
// be reached. The lookup itself does not depend on the table's order.
rating_function_t ai_usability_test(std::int32_t kind) {
    for (const ai_usability_row_t& row : ai_usability_rows()) {
        if (row.kind == kind) {
            return row.test;
        }
    }
    return nullptr;
}

std::int32_t rate_effect_row(unit::unit_t& acting, const info::skillinf_t& row,
                             const rated_target_t& target, rating_cache_t& cache) {
    // Rows turned away here never reach a rating function, and effect_test then treats them as if
    // the skill did not have them.
    if ((row.u8_at(85) & 0x10u) == 0 || (row.u8_at(86) & 0x20u) != 0) {
        return row_skipped;
    }
    const std::int32_t kind = row.kind();
    rating_function_t function = ai_usability_test(kind);
    if (kind == strategy_memo_only_kind) {
        function = &strategy_zero_rating;
    } else if (kind == strategy_scatter_kind) {
        // A code the option rating memoised, else the scatter's own test.
        if (target.unit != nullptr && cache.contains(target.unit->serial)) {
            // A stored code is returned directly, without going through rate_target_cached.
            return cache[target.unit->serial];
        }
        function = &scatter_foot_usability;
    }
    // A kind without a test is left out instead of being rated as useless; a skill made up only of
    // such rows therefore passes effect_test.
    if (function == nullptr) {
        return row_skipped;
    }
    return rate_target_cached(acting, target, row, cache, function, 0);
}

bool effect_test(strategy_context_t& context, const rated_target_t& target) {
    strategy_context_t::effect_test_t& test = context.effect_test;
    if (!test.on) {
        return true;
    }
    rating_map_t fallback;
    // With no shared memo, a local one keeps the loop uniform, but its codes are lost on return
    // and worked out again for the next target.
    rating_map_t& memo = test.memo != nullptr ? *test.memo : fallback;
    bool applied = false;
    bool gave_0 = false;
    bool gave_1 = false;
    for (const info::skillinf_t* row : test.rows) {
        if (row == nullptr) {
            continue;
        }
        // Indexing the memo creates the row's cache on first use, even for a row that ends up
        // skipped. The loop does not stop at the first 1, so the remaining rows are still rated
        // and their caches can fill.
        const std::int32_t code = rate_effect_row(context.unit, *row, target, memo[row]);
        if (code == row_skipped || code == rating_not_applicable) {
            continue;
        }
        applied = true;
        gave_0 = gave_0 || code == 0;
        gave_1 = gave_1 || code == 1;
    }
    // Codes 0 and 2 together pass; 0 and 1 fail, because a single 1 vetoes. A lone 2 also fails:
    // it counts as applied but supplies no 0. Only -1 and 3 leave `applied` false, and then the
    // target passes.
    return !applied || (gave_0 && !gave_1);
}

std::shared_ptr<unit::unit_t> pick_target(strategy_context_t& context,
                                          const unit_list_t& candidates) {
    // Mended: an empty list has no pick (no draw modulo zero).
    assert(!candidates.empty());
    if (candidates.empty()) {
        return nullptr;
    }
    // A sole candidate is returned before the family and distance rules, so it costs no random
    // draw and leaves the cached decisions unset.
    if (candidates.size() == 1) {
        return candidates.front();
    }
    // Either flag switches off both the family rule and the nearest pick, leaving the random draw
    // over the full list.
    const bool free_pick = !context.pick.has26 && !context.pick.unlimited;
    unit_list_t list = candidates;
    if (free_pick) {
        const std::uint32_t own = strategy_family(context.unit);
        unit_list_t others;
        for (const auto& candidate : list) {
            if (candidate != nullptr && strategy_family(*candidate) != own) {
                others.push_back(candidate);
            }
        }
        // Narrowing needs a real split: if all candidates or none are of another family, the list
        // stays whole and group_cache stays undecided.
        if (!others.empty() && others.size() < list.size()) {
            // The first split turns 0 into 1, and later calls with the same context keep
            // narrowing. A negative value set beforehand survives and disables the rule.
            if (context.pick.group_cache == 0) {
                context.pick.group_cache = 1;
            }
            if (context.pick.group_cache > 0) {
                if (others.size() == 1) {
                    return others.front();
                }
                list = std::move(others);
            }
        }
        bool nearest = (context.unit.side.ally & unit::side_t::ally_valet) != 0;
        if (!nearest && context.pick.skill != nullptr) {
            // The flag is worked out once per context. Since 0 means not known, a false answer has
            // to be stored as -1, or it would be asked for again at each pick.
            if (context.pick.range_flag == 0) {
                context.pick.range_flag =
                    skill_range_flag(context.unit, *context.pick.skill) ? 1 : -1;
            }
            nearest = context.pick.range_flag > 0;
        }
        if (nearest) {
            std::shared_ptr<unit::unit_t> best;
            bool best_passes = false;
            float best_distance = 0.0f;
            for (const auto& candidate : list) {
                if (candidate == nullptr) {
                    continue;
                }
                const bool passes = strategy_passes(context, candidate);
                const float distance = strategy_centre_distance2(*candidate, context.unit);
                // Passing the effect test outweighs distance: a passer at squared distance 9 beats
                // a non-passer at 1. The strict comparison leaves the earlier candidate in place
                // on a tie.
                if (best == nullptr || (passes && !best_passes) ||
                    (passes == best_passes && distance < best_distance)) {
                    best = candidate;
                    best_passes = passes;
                    best_distance = distance;
                }
            }
            // If the acting unit wins, nothing is returned here; the draw below then runs over the
            // same list, which can still contain the acting unit.
            if (best != nullptr && best.get() != &context.unit) {
                return best;
            }
        }
    }
    ai_t* ai = ai_of(context.unit);
    if (ai == nullptr) {
        return list.front();
    }
    // The stream advances only when the earlier rules leave the choice open, so adding or removing
    // a draw shifts later results from this stream. A draw of 7 over 3 candidates takes index 1.
    const std::uint32_t drawn = ai->stream[1].next();
    return list[drawn % list.size()];
}

std::vector<skill_option_t> held_hits(strategy_context_t& context,
                                      const std::vector<skill_option_t>& options) {
    context.aim_map.clear();
    const std::shared_ptr<unit::unit_t> held =
        context.unit.hug != nullptr ? context.unit.hug->held_unit() : nullptr;
    // The unit being held has priority; the unit holding the actor is tried only if no option
    // survives for the first. Without a hug, `held` is null and the first search comes back empty.
    std::vector<skill_option_t> out = strategy_single(context, options, held);
    if (out.empty()) {
        out = strategy_single(context, options, context.unit.hugger());
    }
    return out;
}

std::vector<skill_option_t> player_hits(strategy_context_t& context,
                                        const std::vector<skill_option_t>& options) {
    context.aim_map.clear();
    if (context.unit.system == nullptr) {
        return {};
    }
    // A null player needs no check here, as strategy_single answers it with an empty list.
    return strategy_single(context, options, context.unit.system->get_player());
}

std::vector<skill_option_t> companion_hits(strategy_context_t& context,
                                           const std::vector<skill_option_t>& options) {
    context.aim_map.clear();
    // Returns early when the system reports no chain unit, so no target gets rated.
    if (context.unit.system == nullptr || !context.unit.system->any_chain_unit(true)) {
        return {};
    }
    return strategy_filter(
        context, options,
        [](const unit::unit_t& target) {
            return (target.side.ally & unit::side_t::ally_valet) != 0;
        },
        [&context](const unit_list_t& qualifying) {
            const std::int32_t first =
                footprint_distance(context.unit.footprint, qualifying.front()->footprint);
            // Keeps the units exactly as far away as the first qualifying one, which need not be
            // the smallest distance: for distances 3, 2, 3 the first and third remain. The first
            // unit matches itself, so pick_target never gets an empty list.
            unit_list_t same;
            for (const auto& unit : qualifying) {
                if (footprint_distance(context.unit.footprint, unit->footprint) == first) {
                    same.push_back(unit);
                }
            }
            return pick_target(context, same);
        });
}

std::vector<skill_option_t> foe_hits(strategy_context_t& context,
                                     const std::vector<skill_option_t>& options) {
    return strategy_filter(
        context, options,
        [](const unit::unit_t& target) {
            // Any foe bit is enough, but units flagged by their record are left out;
            // ranked_foe_hits makes no such exception.
            return target.side.foe != 0 && !target.is_record_flagged();
        },
        [&context](const unit_list_t& qualifying) { return pick_target(context, qualifying); });
}

std::vector<skill_option_t> ranked_foe_hits(strategy_context_t& context,
                                            const std::vector<skill_option_t>& options) {
    return strategy_filter(
        context, options,
        [](const unit::unit_t& target) {
            return (target.side.foe & unit::side_t::foe_grade2) != 0;
        },
        [](const unit_list_t& qualifying) { return qualifying.front(); });
}

std::vector<skill_option_t> any_hits(strategy_context_t& context,
                                     const std::vector<skill_option_t>& options) {
    return strategy_filter(
        context, options,
        [&context](const unit::unit_t& target) { return &target != &context.unit; },
        [&context](const unit_list_t& qualifying) { return pick_target(context, qualifying); });
}

}  // namespace tavrin::battle::logic
