#pragma once

// The presentation of a level change: the level display, its log lines
// (the level line, what the unit learned, what the other player learned at
// the same levels, new passives) and a sparkle (single effect 345) on every
// unit that learned something; as suborders of an act or as top-level
// orders.
//
// User-interface thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battle/presentation/act/snapshot.h"

namespace tavrin::info {
struct level_result_t;
}

namespace tavrin::battle::act {
class action_t;
class order_list_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// What the learn step queued: each skill with the units that received it.
using learned_passives_t = std::vector<std::pair<std::int32_t, std::vector<const unit::unit_t*>>>;

// The lines of a level change and the units that show the sparkle, by
// serial (an existing serial keeps its first footprint). Learned entries of
// kind byte 0x13 of party units give no line; their ids are remembered.
struct levelup_bundle_t {
    std::vector<std::u16string> texts;
    std::map<std::uint32_t, act::cell_rect> learners;
    std::set<std::int32_t> remembered;
};

// The effect id of the sparkle.
inline constexpr std::int32_t levelup_sparkle = 345;

// The lines of `result` for `unit` (old level `old_level`; `extra` the
// learn step's queue, may be empty):
// - a fall (negative kind): key 4 with "<unit>" alone;
// - a rise: key 3, then for a companion (class byte without 0x01, with
//   0x02) whose level passed the old one its newly learned skills, the
//   sparkle when it learned any and the new passives; for a player at a new
//   best level its newly learned skills, the sparkle, the other players'
//   (10 and 20) skills of the same levels and the new passives.
levelup_bundle_t levelup_texts(const info::level_result_t& result, const unit::unit_t& unit,
                               std::int32_t old_level, const learned_passives_t& extra);

// One key-5 line per skill of `id`'s learn list (with the party bonus
// passives for a party unit) at level `to` that it did not have at level
// `from`; "<unit>" names `named` (the unit's id when 0). True when a line
// or a remembered entry was added.
bool learned_skill_lines(levelup_bundle_t& bundle, const unit::unit_t& unit, std::int32_t id,
                         std::int32_t from, std::int32_t to);
// The same for player `player_id`'s learn list, named by that player.
bool party_learned_lines(levelup_bundle_t& bundle, std::int32_t player_id, std::int32_t from,
                         std::int32_t to);
// Per queued skill, one line per receiving unit: key 5 ("<unit>",
// "<skill>") when the unit knew no passive row of the skill's kind before,
// and key 275 (placeholder 6 the source's name) per new passive row.
void new_passive_lines(levelup_bundle_t& bundle, const learned_passives_t& extra);
// The unit's serial and footprint into the sparkle map, first one kept.
void mark_learner(levelup_bundle_t& bundle, const unit::unit_t& unit);

// The act form: show_levelup_t, the lines as moment-8 lines and the
// sparkles in serial order; nothing when the kind is 0.
void emit_levelup_suborders(act::action_t& act, const unit::unit_t& unit,
                            const info::level_result_t& result, const learned_passives_t& extra,
                            bool first, std::int32_t old_level);
// The top-level form: change_lv_t, log orders and singly_od sparkles,
// keyed to the unit (and to `source` when given); nothing when the kind is
// 0.
void emit_levelup_orders(act::order_list_t& orders, const unit::unit_t& unit,
                         const info::level_result_t& result, const unit::unit_t* source,
                         const learned_passives_t& extra, std::int32_t old_level);

}  // namespace tavrin::battle::logic
