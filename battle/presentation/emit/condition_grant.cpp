/*
 * Grants a condition to a unit and builds the message line that reports it. A grant first settles
 * the number of turns, from the caller or from the record's table, adjusts it for bonus, side and
 * relief, and then adds the passive group. Only if that changed something does it note the granter
 * and erase the groups the record cures. It compares the groups held before and after to find side
 * effects such as a new facing, and the old list goes back in the result. The line builder is a
 * separate step that takes the held-before and holds-now answers as arguments.
 */
#include "battle/presentation/emit/condition_grant.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "battle/rules/floor/floor_loading.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/unit_tables/conditions.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t duration_table_offset = 24;
constexpr std::int32_t permanent_threshold = 32766;
constexpr std::int32_t boss_floor_kind = 3;
constexpr std::int32_t shield_passive_kind = 38;
// Erasing this id removes only the rows that belong to no group.
constexpr std::int32_t ungrouped_rows = static_cast<std::int32_t>(0x80000000u);

// Flag bits of the record by byte.
constexpr std::uint8_t b50_erase_ungrouped = 0x10;
constexpr std::uint8_t b50_fixed = 0x20;
constexpr std::uint8_t b51_boss_class = 0x02;
constexpr std::uint8_t b51_lifts_disguise = 0x04;

// Table values are 16-bit, so 32767 is the only one above the threshold and means permanent; 32766
// is still a finite count.
std::int32_t table_duration(std::int32_t value) {
    return value > permanent_threshold ? permanent_duration : value;
}

// Whether `unit` is on `granting`'s side for the side turns.
bool on_granting_side(const unit::unit_t& granting, const unit::unit_t& unit) {
    // The granter's side is tested in the order player, valet, rest, and the first match decides.
    // A granter with neither ally bit shares its side with units whose `foe` is not zero.
    const std::uint8_t g = granting.side.ally;
    const std::uint8_t u = unit.side.ally;
    if ((g & unit::side_t::ally_player) != 0) {
        return (u & unit::side_t::ally_player) != 0;
    }
    if ((g & unit::side_t::ally_valet) != 0) {
        return (u & unit::side_t::ally_valet) != 0;
    }
    return unit.side.foe != 0;
}

// The adjusted turns, computed in 64 bits: a permanent duration stays
// permanent and a finite one is held below it.
// Mended: the adjustments added to 0x7FFFFFFF overflowed into negative
// durations; a permanent condition now stays permanent.
std::int32_t held_turns(std::int64_t turns) {
    // The upper bound is one below the permanent value, so no sum of finite turns can be mistaken
    // for a permanent condition.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        turns, std::numeric_limits<std::int32_t>::min(), permanent_duration - 1));
}

std::int32_t adjusted_turns(const unit::unit_t* granting, const unit::unit_t& unit,
                            const info::conditioninf_t& record, std::int32_t turns,
                            std::int32_t bonus) {
    // Fixed records and permanent durations leave before any arithmetic, so bonus, side turns and
    // doubling do not touch them.
    if ((record.u8_at(50) & b50_fixed) != 0 || turns == permanent_duration) {
        return turns;
    }
    std::int64_t t = turns;
    if (t > 0) {
        if (bonus != 0) {
            // The minimum of 1 guards only the bonus step; the side turns come after it. With 3
            // turns and a bonus of -5 this gives 1, and a side value of -1 then brings it to 0.
            t = std::max<std::int64_t>(1, t + bonus);
        }
        const bool same_side = granting != nullptr && on_granting_side(*granting, unit);
        // Byte 48 holds the turns for a unit on the granter's side, byte 49 those for the others.
        // A grant without a granter uses byte 49.
        t += same_side ? record.i8_at(48) : record.i8_at(49);
    }
    if (record.id() == group_fast && (unit.side.ally & unit::side_t::ally_player) == 0) {
        // Doubling comes last, so it also covers bonus and side turns: 3 turns, bonus 1 and side
        // value 1 make 5, then 10.
        t *= 2;
    }
    return held_turns(t);
}

// Null when the unit has no system or the system has no game; the callers then skip the draw or
// the granter note and carry on.
data::dungeon_state_t* dungeon_for_change(const unit::unit_t& unit) {
    game_link_t* game = unit.system != nullptr ? unit.system->game() : nullptr;
    return game != nullptr ? &game->dungeon_for_change() : nullptr;
}

void erase_group(unit::unit_t& unit, std::int32_t group) {
    if (data::condition_table_t* table = unit.granted_passives()) {
        data::erase_conditions_by_id(*table, group);
    }
}

// The direction stored in the unit's hug link; -1 without one.
std::int32_t hug_direction(const unit::unit_t& unit) {
    // The unit's own link is asked first, the one held by its partner second. Locking the weak
    // link keeps it alive while its direction is read.
    if (unit.hug != nullptr) {
        return unit.hug->dir;
    }
    if (const std::shared_ptr<unit::hug_t> held = unit.hugged_by.lock()) {
        return held->dir;
    }
    return -1;
}

// The condition lines: {condition, base key, code (0 none), flagged}.
struct line_row_t {
    std::int32_t condition;
    std::int32_t base;
    std::int32_t code;
    bool flagged;
};
// `base` is the text key for a condition the unit already held, and base + 1 the key for a new
// one. Some conditions share a pair, such as the two rows with 60. A condition without a row gets
// no line.
constexpr line_row_t line_rows[] = {
    {0x24000001, 25, 18, false}, {0x24000002, 28, 19, false}, {0x24000003, 31, 20, false},
    {0x24000004, 34, 21, false}, {0x24000005, 37, 0, false},  {0x24000006, 40, 23, false},
    {0x24000007, 157, 0, false}, {0x24000008, 43, 25, false}, {0x24000009, 46, 0, true},
    {0x2400000A, 51, 0, true},   {0x2400000B, 60, 0, false},  {0x2400000C, 54, 0, true},
    {0x2400000D, 62, 0, false},  {0x2400000E, 57, 0, true},   {0x2400000F, 64, 0, false},
    {0x24000010, 66, 0, false},  {0x24000011, 77, 0, false},  {0x24000015, 48, 0, true},
    {0x24000017, 60, 0, false},  {0x24000018, 64, 0, false},  {0x2400001A, 174, 0, true},
    {0x2400001B, 69, 0, true},   {0x2400001F, 192, 0, false}, {0x24000021, 195, 0, true},
    {0x24000022, 80, 0, false},  {0x24000023, 230, 0, true},  {0x24000032, 271, 0, false},
    {0x24000035, 277, 0, true},  {0x24000036, 280, 0, true},
};

// The other player character's record for 10 and 20; the id itself
// otherwise.
std::int32_t line_partner_id(std::int32_t id) {
    if (id == 10) {
        return 20;
    }
    return id == 20 ? 10 : id;
}

}  // namespace

std::int32_t duration_class(const unit::unit_t& unit, const info::conditioninf_t& record) {
    // The class selects a pair of durations in the record. Only class 1 can be raised, to 2, and
    // only when the record carries the flag and the floor is of the boss kind.
    std::int32_t c = unit::hostile_class(unit.side);
    if (c == 1 && (record.u8_at(51) & b51_boss_class) != 0 && unit.system != nullptr &&
        unit.system->floor_state != nullptr &&
        floor_kind(static_cast<std::uint32_t>(unit.system->floor_state->entry_word)) ==
            boss_floor_kind) {
        c = 2;
    }
    return c;
}

// The order of the steps matters: the turns must be final before the group is added, and the old
// groups must be read before that too. `granting` may be null, `unit` may not.
grant_result grant_condition(unit::unit_t* granting, unit::unit_t& unit,
                             const info::conditioninf_t& record, std::int32_t strength,
                             std::int32_t turns, std::int32_t bonus) {
    const std::int32_t id = record.id();
    // 1.
    if (turns == unset_turns) {
        const std::int32_t s = strength != 0 ? 1 : 0;
        // Each pair is a 16-bit minimum and maximum, with three pairs for each strength. Strength
        // set and class 2 give 24 + 12 + 8 = 44, so the minimum is at 44 and the maximum at 46. A
        // class above 2 would run into the side turns at byte 48.
        const std::size_t at = static_cast<std::size_t>(duration_table_offset + 12 * s +
                                                        4 * duration_class(unit, record));
        const std::int32_t lo = table_duration(record.i16_at(at));
        const std::int32_t hi = table_duration(record.i16_at(at + 2));
        // Mended: a pair whose minimum exceeds its maximum gives the
        // minimum without a draw (uniform_int's empty range).
        turns = lo;
        // Equal bounds need no draw, so the duration stream does not advance for them. Without a
        // dungeon state the turns stay at the minimum.
        if (lo < hi) {
            if (data::dungeon_state_t* dungeon = dungeon_for_change(unit)) {
                turns = data::duration_stream(*dungeon).uniform_int(lo, hi);
            }
        }
    }
    // 2.
    turns = adjusted_turns(granting, unit, record, turns, bonus);
    // 3.
    if (turns > 0 && turns != permanent_duration &&
        dynamic_cast<unit::valet_unit_t*>(&unit) != nullptr) {
        if (const ai_t* ai = ai_of(unit); ai != nullptr && ai->condition_relief) {
            // Comes after the other adjustments and can take a last turn from 1 to 0; the group is
            // still added with that value. Permanent durations are excluded because subtracting
            // one would make them finite.
            turns -= 1;
        }
    }
    // 4.
    grant_result result;
    // Taken before the add, since afterwards the list could no longer tell a new condition from
    // one already held.
    result.old_groups = group_list_of(unit);
    const bool held_before = holds_group(result.old_groups, id);
    result.changed = unit.add_passive_group(&record, static_cast<double>(turns)).changed;
    // 5.
    if (result.changed) {
        if ((unit.side.ally & unit::side_t::ally_player) != 0 &&
            (id == group_hold || id == group_hug)) {
            data::granter_pair_t pair;
            // Without a granter the pair keeps its initial values and is still stored; a granter
            // without an origin record is noted with id 0.
            if (granting != nullptr) {
                pair.record_id =
                    granting->origin_record != nullptr ? granting->origin_record->id() : 0;
                pair.sides = granting->side.word();
            }
            if (data::dungeon_state_t* dungeon = dungeon_for_change(unit)) {
                if (id == group_hold) {
                    data::set_hold_granter(*dungeon, pair);
                } else {
                    data::set_hug_granter(*dungeon, pair);
                }
            }
        }
        // Bytes 4, 8 and 12 each name a group this condition cures; 0 means the slot is empty.
        for (const std::size_t at : {std::size_t{4}, std::size_t{8}, std::size_t{12}}) {
            if (const std::int32_t cured = record.i32_at(at); cured != 0) {
                erase_group(unit, cured);
            }
        }
        // Both are needed: the record must ask for it and the unit must have the shield passive.
        // Rows that belong to a group stay.
        if ((record.u8_at(50) & b50_erase_ungrouped) != 0 &&
            unit.has_passive(shield_passive_kind)) {
            erase_group(unit, ungrouped_rows);
        }
        if ((record.u8_at(51) & b51_lifts_disguise) != 0) {
            erase_group(unit, group_disguise);
        }
    }
    // Read again only after the erasures, so `holds_now` is false if one of them also removed the
    // condition just granted.
    const group_list_t now = group_list_of(unit);
    const bool holds_now = holds_group(now, id);
    // 6. The battle's follow-up list (the moved units).
    if (id == group_sight && held_before != holds_now && unit.system != nullptr &&
        unit.system->globals != nullptr) {
        // Gaining and losing the condition both count; renewing one already held does not add the
        // unit.
        unit.system->globals->per_battle.moved_units.push_back(unit.shared_unit());
    }
    // 7.
    if (id == group_hug && !held_before && holds_now) {
        const std::int32_t d = hug_direction(unit);
        if (d >= 0 && d <= 7) {
            // Four steps of eight is the opposite direction, so a link direction of 6 gives facing
            // 2. Without a link the direction is -1 and the facing stays unset.
            result.facing = (d + 4) % 8;
        }
    }
    return result;
}

// Has no effect on the unit; it reads the state after the grant. If the condition is not held now,
// or has no row, the result stays at its defaults.
condition_line_t condition_line(const unit::unit_t& unit, const info::conditioninf_t& record,
                                bool announce, bool holds_now, bool held_before) {
    condition_line_t out;
    const std::int32_t id = record.id();
    const auto row = std::find_if(std::begin(line_rows), std::end(line_rows),
                                  [id](const line_row_t& r) { return r.condition == id; });
    if (!holds_now || row == std::end(line_rows)) {
        return out;
    }
    // Condition 0x24000001 uses text 25 when it was already held and 26 when it is new.
    bttext::message_t message(bttext::plain_text(held_before ? row->base : row->base + 1, 0));
    if (id == group_double) {
        const std::int32_t own = unit.record != nullptr ? unit.record->id() : 0;
        // The text names the partner character and not the unit itself; a unit without a record
        // passes id 0.
        message.set_unit(line_partner_id(own));
    } else {
        replace_unit_tag(message, unit);
    }
    out.line = text_t(message.text());
    // The code is dropped only for a repeat that is not announced: 0x24000001 gives 18 when new or
    // announced, otherwise 0. The line itself is still filled in.
    out.code = (!announce && held_before) ? 0 : row->code;
    out.flagged = row->flagged;
    return out;
}

bool apply_condition(unit::unit_t& unit, std::int32_t condition, std::int32_t turns) {
    const info::conditioninf_t* record = info::find_conditioninf(condition);
    // An unknown condition id answers false and changes nothing. With no granter, strength 0 and
    // no bonus, unset turns are drawn from the first set of pairs, and the side turns come from
    // byte 49.
    return record != nullptr && grant_condition(nullptr, unit, *record, 0, turns, 0).changed;
}

}  // namespace tavrin::battle::logic
