// The level and curse actions (kinds 8, 9, 79), the level step and the
// planner's test for kind 9.

#include "battle/rules/logic/action/vitals/level_actions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/hud/hud_suborders.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/action/vitals/hit_roll.h"
#include "battle/rules/logic/action/vitals/vital_lines.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/level_exp.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t la_curse_block_kind = 107;
// As parameter 0 of a decurse row this number selects all kinds. It is tested before the filter by
// kind, so it is not compared with an item's own kind.
constexpr std::int32_t la_every_kind = std::numeric_limits<std::int32_t>::min();

bool la_is_player(const tavrin::battle::unit::unit_t& unit) {
    return (unit.side.ally & tavrin::battle::unit::side_t::ally_player) != 0;
}

// A NaN survives the widening to double, and curse_t depends on that: NaN selects the mode that
// changes all of the target's worn entries instead of one.
double la_rate(const info::skillinf_t& row) {
    return static_cast<double>(row.f32_at(52));
}

bool la_has_source(const action_t& action) {
    return action.use != nullptr && action.use->source_record != nullptr;
}

// The bag entries (positions) worn by `owner` (any owner when 0) whose
// cursed bit equals `cursed`, in bag order.
std::vector<std::size_t> la_worn_entries(const data::item_list_t& bag, std::int32_t owner,
                                         bool cursed) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < bag.entries.size(); ++i) {
        const data::item_t& entry = bag.entries[i];
        // The two tests cannot be merged: worn_by answers false for owner 0, while here 0 asks for
        // entries worn by anyone.
        const bool worn = owner != 0 ? worn_by(entry, owner) : entry.is_worn();
        if (worn && entry.is_cursed() == cursed) {
            // Positions are kept rather than pointers because curse_t::compute searches the bag it
            // may only read and then changes the entry through bag_for_change.
            out.push_back(i);
        }
    }
    return out;
}

void la_set_cursed(data::item_t& entry, bool cursed) {
    if (cursed) {
        entry.flags |= data::item_cursed;
    } else {
        entry.flags &= ~data::item_cursed;
    }
}

}  // namespace

// Owner 0 means worn by nobody, so a question about owner 0 is answered false even for an entry
// whose owner is 0.
bool worn_by(const data::item_t& entry, std::int32_t owner) {
    return entry.is_unique() && entry.owner != 0 && entry.owner == owner;
}

// ---- level_t

level_t::~level_t() = default;

// The row holds a level delta for each grade, and the unit's side picks the one to use, so one
// skill can move different enemies by different amounts.
std::int32_t level_t::delta_for(const tavrin::battle::unit::unit_t& unit) const {
    const std::int32_t index = tavrin::battle::unit::enemy_side_grade(unit.side);
    return row->parameter(static_cast<std::size_t>(index));
}

// Makes no draw: a unit that passes the gates is hit unless the memo already holds another code
// for it. The gates come before the memo, so a unit that has meanwhile reached the end of its
// level range is refused even if it was hit before. With a delta of -2, level 1 is refused and
// level 2 passes.
bool level_t::is_hit(target_t& target) {
    tavrin::battle::unit::unit_t* unit = target.unit;
    if (unit == nullptr || is_object_unit(*unit) || la_is_player(*unit)) {
        return false;
    }
    const std::int32_t delta = delta_for(*unit);
    if (delta == 0) {
        return false;
    }
    const std::int32_t level = unit->level();
    if ((delta < 0 && level <= 1) || (delta > 0 && level >= unit->max_level())) {
        return false;
    }
    const auto found = hit_memo.find(unit);
    if (found != hit_memo.end()) {
        return found->second == 0;
    }
    // The memo uses the codes of roll_hit, where 0 means that the effect lands.
    hit_memo[unit] = 0;
    return true;
}

bool level_t::compute(act::subject_t& subject, target_t& target) {
    tavrin::battle::unit::unit_t* unit = target.unit;
    if (subject.hit() < 2 || unit == nullptr || unit->raw_hp() < 1.0 || is_object_unit(*unit) ||
        la_is_player(*unit)) {
        return false;
    }
    const level_change_t change = change_level(*unit, delta_for(*unit));
    // A level that did not move still answers true, but shows nothing and writes no line.
    if (!change.changed) {
        return true;
    }
    auto shown = std::make_unique<act::show_levelup_t>();
    shown->role = unit->side.word() & 0xFFFFu;
    shown->unit = static_cast<gameid::UNIT_ID>(unit->serial);
    shown->cell = unit->area();
    // Level and HP are read after change_level, so the order shows the new values.
    shown->level = unit->level();
    shown->hp = unit->hp();
    shown->hp_max = unit->max_hp();
    shown->footer_style = unit->is_pinch() ? 1 : 0;
    shown->result_kind = -1;
    shown->pop_flag = true;
    act->push_suborder(std::move(shown));
    // The target carries its own copy of the maximum HP, which the level step may have made stale.
    target.max_hp = unit->max_hp();
    if (!change.text.empty()) {
        act->add_show_log8(act::log_text_t(change.text));
    }
    return true;
}

// Moves the level within its range and raises the HP by the whole points the maximum gained. At
// level 9 of 10, a delta of 5 gives level 10; if the maximum goes from 100.4 to 112.1, the gain is
// 112 - 100 = 12, and an HP of 50 becomes 62.
level_change_t change_level(tavrin::battle::unit::unit_t& unit, std::int64_t delta) {
    // 1.
    const double m0 = unit.effective_max_hp();
    const double h0 = unit.hp();
    // 2. In 64 bits and within [1, maximum]: a level near the 32-bit ends
    // must not wrap, and a bad saved level must not go past the table.
    const std::int64_t top = std::max<std::int64_t>(1, unit.max_level());
    const std::int64_t wanted = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(unit.level()) + delta, 1, std::max<std::int64_t>(top, 1));
    const info::level_result_t result = unit.set_level(static_cast<std::int32_t>(wanted));
    // 3.
    if (result.kind == 0) {
        return {};
    }
    // 4. Whole points only: a growth of 0.6 that leaves the floors equal
    // changes nothing; a falling maximum leaves the HP alone.
    const double m1 = unit.effective_max_hp();
    const double d = std::floor(m1) - std::floor(m0);
    if (d >= 1.0) {
        unit.put_hp(h0 + d, false, m1);
    }
    // 5.
    level_change_t out;
    // The sign of the kind picks the text: above 0 entry 3, below 0 entry 4. A kind of 0 has
    // already returned.
    out.text = vital_text(result.kind > 0 ? 3 : 4, &unit);
    out.kind = result.kind;
    out.changed = true;
    return out;
}

// ---- curse_t

curse_t::~curse_t() = default;

bool curse_t::is_hit(target_t& target) {
    return hit_code(target) == 0;
}

std::int32_t curse_t::hit_code(target_t& target) {
    const tavrin::battle::unit::unit_t* unit = target.unit;
    const std::int32_t p = row->parameter(0);
    // 1.
    if (unit == nullptr || unit->raw_hp() < 1.0 || is_object_unit(*unit) ||
        (p != 0 && unit->has_passive(la_curse_block_kind))) {
        return 1;
    }
    // 2.
    const double rate = la_rate(*row);
    // With a number as rate, somebody must wear an entry in the opposite state, or there is
    // nothing to change. Returning before the roll spends no draw and leaves the memo as it was. A
    // NaN rate skips this search, and a unit not yet in the memo then gets 0 from roll_hit.
    if (!std::isnan(rate)) {
        game_link_t* game = system != nullptr ? system->game() : nullptr;
        if (game == nullptr) {
            return 1;
        }
        const data::item_list_t& bag = game->bag();
        const bool any = std::any_of(bag.entries.begin(), bag.entries.end(), [p](const auto& e) {
            return e.is_worn() && (p == 0 ? e.is_cursed() : !e.is_cursed());
        });
        if (!any) {
            return 1;
        }
    }
    // 3.
    return cached_hit_roll(*this, unit, system, rate, target.hit_selector);
}

bool curse_t::compute(act::subject_t& subject, target_t& target) {
    tavrin::battle::unit::unit_t* unit = target.unit;
    game_link_t* game = system != nullptr ? system->game() : nullptr;
    if (unit == nullptr || game == nullptr) {
        return false;
    }
    const bool curse = row->parameter(0) != 0;
    const bool source = la_has_source(*this);
    // Mode all.
    if (std::isnan(la_rate(*row))) {
        if (subject.hit() < 2 || !is_hit(target)) {
            return false;
        }
        data::item_list_t& bag = game->bag_for_change();
        for (data::item_t& entry : bag.entries) {
            if (worn_by(entry, unit->record_id())) {
                la_set_cursed(entry, curse);
            }
        }
        // The line and the answer true follow even when the target wears nothing or its entries
        // were already in the wanted state.
        add_unit_line(*act, curse ? 87 : 89, unit);
        if (source && curse) {
            subject.result_codes.push_back(13);
        }
        return true;
    }
    // Mode one: the acting unit's worn entries first, else anyone's.
    const data::item_list_t& seen = game->bag();
    // Without an acting unit the owner must not be 0, which would already mean anyone; the lowest
    // number leaves the first search to come up empty and the second to widen it.
    const std::int32_t acting = user != nullptr && user->unit != nullptr
                                    ? user->unit->record_id()
                                    : std::numeric_limits<std::int32_t>::min();
    // Passing !curse looks for entries in the opposite state: uncursed ones to curse, cursed ones
    // to free.
    std::vector<std::size_t> candidates = la_worn_entries(seen, acting, !curse);
    if (candidates.empty()) {
        candidates = la_worn_entries(seen, 0, !curse);
    }
    if (candidates.empty()) {
        if (!curse) {
            add_unit_line(*act, 150, nullptr);
        }
        return false;
    }
    // The entry is picked before the hit is tested because the failure line below names it. The
    // pick therefore spends a draw even on a miss; with three candidates it is 0, 1 or 2.
    data::dungeon_state_t& dungeon = game->dungeon_for_change();
    const std::uint32_t pick =
        data::hit_sel0_stream(dungeon).uniform_below(static_cast<std::uint32_t>(candidates.size()));
    data::item_list_t& bag = game->bag_for_change();
    // The positions came from the read-only bag, so this holds only while the entries keep their
    // order between the search and this line.
    data::item_t& entry = bag.entries[candidates[pick]];
    // With hit() below 2 the second test is not reached, so no hit roll is made for this target
    // here.
    if (subject.hit() >= 2 && is_hit(target)) {
        la_set_cursed(entry, curse);
        add_item_line(*act, curse ? 86 : 88, entry);
        if (curse && source) {
            subject.result_codes.push_back(13);
        }
        return true;
    }
    // Only a failed lifting is reported; a failed curse adds no line.
    if (!curse) {
        add_item_line(*act, 151, entry);
    }
    return false;
}

// ---- decurse_t

decurse_t::~decurse_t() = default;

// Works on the acting unit's own worn entries and ignores the target list. Every path answers
// true, also when nothing was freed.
bool decurse_t::global_before_compute(target_list_t&) {
    game_link_t* game = system != nullptr ? system->game() : nullptr;
    tavrin::battle::unit::unit_t* acting = user != nullptr ? user->unit : nullptr;
    if (game == nullptr || acting == nullptr) {
        return true;
    }
    const std::int32_t kind = row->parameter(0);
    data::item_list_t& bag = game->bag_for_change();
    // This mode writes one line for the unit, whatever it wears, while the mode by kind below
    // writes one line per entry freed.
    if (kind == la_every_kind) {
        for (data::item_t& entry : bag.entries) {
            if (worn_by(entry, acting->record_id())) {
                la_set_cursed(entry, false);
            }
        }
        add_unit_line(*act, 89, acting);
        return true;
    }
    for (data::item_t& entry : bag.entries) {
        // An entry without info is passed over here, though the mode for all kinds clears it too.
        if (entry.is_cursed() && entry.info != nullptr && entry.kind() == kind &&
            worn_by(entry, acting->record_id())) {
            la_set_cursed(entry, false);
            add_item_line(*act, 88, entry);
        }
    }
    return true;
}

// Judges from the current state alone, without a roll or a change to the bag. For a curse on the
// player, one worn entry that is still uncursed is enough for 0: with two of three cursed the
// answer is 0, and once the third is cursed it is 2.
std::int32_t curse_worth(tavrin::battle::unit::unit_t&, tavrin::battle::unit::unit_t& target,
                         const info::skillinf_t& row, std::int32_t) {
    if (la_is_player(target)) {
        if (row.parameter(0) == 0) {
            return 0;
        }
        game_link_t* game = target.system != nullptr ? target.system->game() : nullptr;
        if (game == nullptr) {
            return 2;
        }
        const data::item_list_t& bag = game->bag();
        const bool uncursed = std::any_of(
            bag.entries.begin(), bag.entries.end(),
            [&](const auto& e) { return worn_by(e, target.record_id()) && !e.is_cursed(); });
        return uncursed ? 0 : 2;
    }
    return (target.side.ally & tavrin::battle::unit::side_t::ally_valet) != 0 ? 2 : 0;
}

}  // namespace tavrin::battle::logic
