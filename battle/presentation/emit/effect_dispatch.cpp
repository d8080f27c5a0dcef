/*
 * Compares the groups a unit held before an effect with those it holds after, and turns each
 * difference into state changes and handler calls. The dispatch runs fixed steps: release, double,
 * transformation, sight, status line, hug, icons, ended texts. It changes the battle itself
 * (record, HP, hug, the system's double) and leaves showing it to the handlers, which mostly
 * receive values read after the change. Both group lists must be sorted, because membership is
 * tested by binary search; group_list_of builds them that way. A missing handler trips an assert,
 * and where asserts are compiled out its call is skipped.
 */
#include "battle/presentation/emit/effect_dispatch.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "battle/presentation/emit/kind1014_presence.h"
#include "battle/rules/party_service/transform_target.h"
#include "battle/rules/shared/actor_shape.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/landing.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// The two player characters, and the records of group 0x24000011's forms.
constexpr std::int32_t first_player_record = 10;
constexpr std::int32_t second_player_record = 20;
constexpr std::int32_t transform_record = 290;
constexpr std::int32_t transform_record_low = 291;
constexpr std::int32_t transform_record_mid = 292;
constexpr std::int32_t transform_record_high = 293;
constexpr std::int32_t disguise_marker = 3;
// The double's actor: shown at once (option flag set), mode 2.
constexpr std::int32_t double_spawn_mode = 2;

constexpr std::int32_t text_status_gained = 84;
constexpr std::int32_t text_status_ended_variant = 21;
constexpr std::int32_t text_status_ended = 23;
constexpr std::int32_t text_hug_ended = 159;
constexpr std::int32_t text_double_ended = 273;

constexpr std::uint32_t icon_bit_a = 1u << 22;
constexpr std::uint32_t icon_bit_b = 1u << 23;
constexpr std::int32_t icon_kind_a = 2;
constexpr std::int32_t icon_kind_b = 4;

// The ended-group texts: {group, key, timing, flag}; the hug's key is 159
// plus the caller's offset and the double's names the other character.
struct ended_row_t {
    std::int32_t group;
    std::int32_t key;
    CL_TIMING timing;
    bool flag;
};
// The hug and double rows supply only timing and flag, since ended_group_text takes their keys
// from the constants above. The search is linear, so row order is free; a group without a row ends
// without a text.
constexpr ended_row_t ended_rows[] = {
    {0x24000001, 27, 0, false},  {0x24000002, 30, 0, false},  {0x24000003, 33, 0, false},
    {0x24000004, 36, 0, true},   {0x24000005, 39, 0, false},  {0x24000006, 42, 0, false},
    {0x24000007, 159, 0, false}, {0x24000008, 45, 0, false},  {0x24000009, 45, 0, false},
    {0x2400000a, 53, 0, false},  {0x2400000b, 53, 0, false},  {0x2400000c, 56, 0, false},
    {0x2400000d, 56, 0, false},  {0x2400000e, 59, 0, false},  {0x2400000f, 59, 0, false},
    {0x24000010, 68, 0, false},  {0x24000011, 79, 0, false},  {0x24000015, 50, 2, false},
    {0x24000017, 53, 0, false},  {0x2400001a, 176, 0, false}, {0x2400001b, 71, 0, false},
    {0x2400001f, 194, 0, false}, {0x24000021, 197, 0, false}, {0x24000022, 82, 0, false},
    {0x24000023, 232, 0, false}, {0x24000032, 273, 0, false}, {0x24000035, 279, 0, false},
    {0x24000036, 282, 0, false},
};

// Record 20 for record 10, 10 for 20, else the id itself.
std::int32_t partner_record_id(std::int32_t id) {
    if (id == first_player_record) {
        return second_player_record;
    }
    if (id == second_player_record) {
        return first_player_record;
    }
    return id;
}

// Without a record the id is 0, which matches neither player character.
std::int32_t record_id_of(const unit::unit_t& unit) {
    return unit.record != nullptr ? unit.record->id() : 0;
}

// A group-2 text with "<unit>" filled by the unit's coloured name.
text_t unit_line(const unit::unit_t& unit, std::int32_t key) {
    bttext::message_t message(bttext::plain_text(key, 0));
    replace_unit_tag(message, unit);
    return text_t(message.text());
}

// The four aspects of a transformation in one list.
struct aspects_t {
    bool h11 = false;
    bool h19 = false;
    bool f = false;
    bool h35 = false;
};

aspects_t aspects_of(const unit::unit_t& unit, const group_list_t& groups) {
    aspects_t a;
    a.h11 = holds_group(groups, group_transform);
    a.h19 = holds_group(groups, group_disguise);
    // The side byte is the unit's present one for both lists, so only the groups can make F
    // differ. With bit 0x08 set, gaining the disguise turns F from true to false, because the
    // disguise hides it.
    a.f = !a.h19 && ((unit.side.foe & 0x08) != 0 || holds_group(groups, group_f_form));
    a.h35 = holds_group(groups, group_shrink);
    return a;
}

// The F form as the side bytes show it (after a switch of record).
bool in_f_form_by_sides(const unit::unit_t& unit) {
    // Step 4 of the transformation reads these bytes before the switch of record, through
    // transform_record_id; step 9 reads them after it.
    return (unit.side.foe & 0x04) != 0 || (unit.side.ally & 0x0C) != 0;
}

// Whether the walk over the changed aspects (11, F, 35; a change of the
// disguise counts for F) meets one whose guard the new list lacks.
bool transformation_is_loud(const aspects_t& was, const aspects_t& now,
                            const group_list_t& new_groups) {
    const bool changed[3] = {was.h11 != now.h11, was.f != now.f || was.h19 != now.h19,
                             was.h35 != now.h35};
    // Runs parallel to changed: guards[i] silences only aspect i. A gained transformation with
    // guard_transform in the new list is quiet, but if shrink changes too without guard_shrink,
    // the whole change is loud.
    const std::int32_t guards[3] = {guard_transform, guard_f_form, guard_shrink};
    for (int i = 0; i < 3; ++i) {
        if (changed[i] && !holds_group(new_groups, guards[i])) {
            return true;
        }
    }
    return false;
}

// The record of group 0x24000011's form: 290, or by the initial record's
// value at +16 one of 291 to 293.
std::int32_t transform_record_id(const unit::unit_t& unit, bool new_h19) {
    const bool own_form =
        (unit.side.foe & unit::side_t::foe_grade2) != 0 || (!new_h19 && in_f_form_by_sides(unit));
    if (!own_form) {
        return transform_record;
    }
    // A missing initial record counts as 0. Values up to 1 give 291, 2 gives 292, and 3 or more
    // gives 293.
    const std::int32_t grade = unit.origin_record != nullptr ? unit.origin_record->i32_at(16) : 0;
    if (grade < 2) {
        return transform_record_low;
    }
    return grade == 2 ? transform_record_mid : transform_record_high;
}

act::footer_value_t footer_of(const unit::unit_t& unit, const text_t& text) {
    act::footer_value_t footer;
    footer.text = text;
    footer.value = unit.raw_hp();
    footer.max_value = unit.max_hp();
    footer.arg = unit.is_pinch() ? 1 : 0;
    return footer;
}

// Step 3: the transformation, when one of its aspects changed.
void transform(unit::unit_t& unit, const group_list_t& old_groups, const group_list_t& new_groups,
               const effect_handlers_t& handlers) {
    const aspects_t was = aspects_of(unit, old_groups);
    const aspects_t now = aspects_of(unit, new_groups);
    if (was.h11 == now.h11 && was.h19 == now.h19 && was.f == now.f && was.h35 == now.h35) {
        return;
    }
    bool loud = transformation_is_loud(was, now, new_groups);
    // 1.
    std::int32_t marker = 0;
    text_t footer_text;
    const info::unitinf_t* target = nullptr;
    // 2.
    if (now.h19 && dynamic_cast<unit::enemy_unit_t*>(&unit) != nullptr) {
        const transform_target_t found = transform_target_of(unit);
        if (found.record != nullptr) {
            marker = disguise_marker;
            footer_text = found.text;
            loud = false;
            target = found.record;
        }
    }
    // 3.
    if (was.h19 != now.h19) {
        assert(handlers.on_condition_display);
        if (handlers.on_condition_display) {
            handlers.on_condition_display(now.h19);
        }
    }
    // 4. A record id without a unit record leaves target and marker.
    if (now.h11) {
        if (const info::unitinf_t* form = info::find_unitinf(transform_record_id(unit, now.h19))) {
            target = form;
            marker = 0;
        }
    }
    // 5.
    if (target == nullptr) {
        target = unit.origin_record;
        if (target == nullptr) {
            return;
        }
    }
    // 6.
    const double max_before = unit.max_hp();
    const double hp_before = unit.hp();
    // A refused switch ends the transformation here: no HP adjustment, no shape and no aura
    // report.
    if (!unit.set_record(target, now.f ? 1 : 0, now.h35, now.h11 ? 1 : 0)) {
        return;
    }
    // 7. A shrinking maximum never changes the raw HP here.
    const double max_after = unit.max_hp();
    // Leaving F pulls the raw HP into 1.0 to the new maximum: with a maximum of 90, 140 becomes 90
    // and 0 becomes 1.
    if (unit.side.foe != 0 && was.f && !now.f) {
        // Mended: with a maximum below 1.0 the range 1.0 to max_after is
        // empty; the HP becomes 1.0 rather than a value below it.
        const double upper = std::max(1.0, max_after);
        unit.set_hp(std::clamp(unit.raw_hp(), 1.0, upper), false);
    } else {
        // Growth counts in whole points: from a maximum of 100.6 to 120.2, d is 20 and HP 50
        // becomes 70. From 100.2 to 100.9 d is 0, and a smaller maximum makes it negative; both
        // leave the HP alone.
        const double d = std::floor(max_after) - std::floor(max_before);
        if (d >= 1.0) {
            unit.set_hp(hp_before + d, false);
        }
    }
    // 8, 9. Read after the switch.
    const act::footer_value_t footer = footer_of(unit, footer_text);
    const actor_shape_t shape = actor_shape_of(unit, now.h35, now.h19);
    const bool form = !now.h19 && in_f_form_by_sides(unit);
    // 10.
    assert(handlers.on_shape);
    if (handlers.on_shape) {
        handlers.on_shape(shape.shape_id, shape.scale_b, shape.scale_a, form, !loud, marker,
                          footer);
    }
    // 11.
    if (log_t* log = log_of(unit)) {
        const presence_t presence =
            compute_kind1014_presence(unit, *log, unit.has_passive(terrain_passive_kind));
        if (presence.changed) {
            assert(handlers.on_aura);
            if (handlers.on_aura) {
                handlers.on_aura(presence.present);
            }
        }
    }
}

// Step 2: the player's double.
void change_double(unit::unit_t& unit, bool now_held, const effect_handlers_t& handlers) {
    std::shared_ptr<unit::bogey_unit_t> old_double;
    std::shared_ptr<unit::bogey_unit_t> new_double;
    std::shared_ptr<void> token;
    if (unit.system != nullptr) {
        // The old double is taken out before the new one is spawned, so the slot is empty for the
        // spawn, and this handle keeps the old one alive until the handler receives it.
        old_double = std::move(unit.system->bogey);
        unit.system->bogey.reset();
        const std::int32_t id = record_id_of(unit);
        if (now_held && (id == first_player_record || id == second_player_record)) {
            bogey_spawn_t spawn = unit.system->spawn_bogey(
                partner_record_id(id), hide_option_t{1, 0}, {}, double_spawn_mode);
            new_double = std::move(spawn.bogey);
            token = std::move(spawn.token);
        }
    }
    // Called for a loss as well as a gain: a null new double means none stands now, either because
    // the group ended or because the record is not 10 or 20.
    assert(handlers.on_double);
    if (handlers.on_double) {
        handlers.on_double(std::move(new_double), std::move(token), std::move(old_double));
    }
}

// Step 6: the status lines.
void report_messages(unit::unit_t& unit, const group_list_t& old_groups,
                     const group_list_t& new_groups, std::int32_t ended_variant,
                     const effect_handlers_t& handlers) {
    // At most one line results. A change of the status group wins over the stop group, which is
    // looked at only when the first is unchanged and which speaks only when it ends; gaining it is
    // silent.
    std::int32_t key = 0;
    const bool was = holds_group(old_groups, group_status_line);
    const bool now = holds_group(new_groups, group_status_line);
    if (was != now) {
        key = now ? text_status_gained
                  : (ended_variant == 1 ? text_status_ended_variant : text_status_ended);
    } else if (holds_group(old_groups, group_stop_line) &&
               !holds_group(new_groups, group_stop_line)) {
        key = text_status_ended;
    }
    if (key == 0) {
        return;
    }
    assert(handlers.on_message);
    if (handlers.on_message) {
        handlers.on_message(unit_line(unit, key));
    }
}

// The hug partner: the unit the hug it holds holds, else its holder.
std::shared_ptr<unit::unit_t> hug_partner(const unit::unit_t& unit) {
    if (unit.hug != nullptr) {
        return unit.hug->held_unit();
    }
    return unit.hugger();
}

// Step 7: the hug lost or gained.
void report_hug(unit::unit_t& unit, const group_list_t& old_groups, const group_list_t& new_groups,
                const effect_handlers_t& handlers) {
    const bool was = holds_group(old_groups, group_hug);
    const bool now = holds_group(new_groups, group_hug);
    if (was && !now) {
        std::shared_ptr<unit::unit_t> partner;
        // The unit may be either side of the hug, so its own hold is tried first and then its
        // holder. If neither exists, the group went without an open hug and nothing is reported.
        if (unit.hug != nullptr) {
            // The unit holds its partner: the partner is put down.
            const unit::hug_end_t end = unit::end_hug(unit);
            partner = end.held;
            if (partner != nullptr && unit.system != nullptr) {
                // The search starts from the cell end_hug returned, so the hug has to be ended
                // first. A partner of size 2 landing at 4, 7 gets the footprint {4, 7, 6, 9}; if
                // no cell is found, its footprint is left as it is.
                const unit::landing_t landing = unit::find_landing_cell(
                    unit, {end.x, end.y}, stand_test_of(*unit.system, *partner));
                if (landing.found) {
                    partner->footprint = {landing.x, landing.y, landing.x + partner->size,
                                          landing.y + partner->size};
                }
            }
        } else if (std::shared_ptr<unit::unit_t> holder = unit.hugger()) {
            // Here the unit was the held one, so the hug is ended on the holder and no landing
            // cell is sought.
            unit::end_hug(*holder);
            partner = std::move(holder);
        }
        if (partner != nullptr) {
            assert(handlers.on_hug);
            if (handlers.on_hug) {
                handlers.on_hug(*partner, true);
            }
        }
    } else if (now && !was) {
        // A new hug is reported only with a living partner; the ending above makes no such test.
        if (const std::shared_ptr<unit::unit_t> partner = hug_partner(unit);
            partner != nullptr && partner->is_alive()) {
            assert(handlers.on_hug);
            if (handlers.on_hug) {
                handlers.on_hug(*partner, false);
            }
        }
    }
}

std::uint32_t icon_word(const unit::unit_t& unit, const group_list_t& groups) {
    // Bit 0 of byte 75 lets every group contribute icon bits; otherwise group_icon alone does.
    const bool all_groups = unit.record != nullptr && (unit.record->u8_at(75) & 0x01) != 0;
    std::uint32_t word = 0;
    for (const std::int32_t group : groups) {
        if (!all_groups && group != group_icon) {
            continue;
        }
        // The id is compared as well, so a lookup that yields another condition's record adds
        // nothing.
        if (const info::conditioninf_t* record = info::find_conditioninf(group);
            record != nullptr && record->id() == group) {
            // Bits are merged, so when two groups set the same bit, losing one of them leaves the
            // icon on.
            word |= record->u32_at(50);
        }
    }
    return word;
}

}  // namespace

group_list_t group_list_of(const unit::unit_t& unit) {
    group_list_t groups;
    if (const data::condition_table_t* table = unit.passive_groups()) {
        for (const data::condition_entry_t& entry : *table) {
            groups.push_back(entry.id);
        }
    }
    // Sorting comes first because unique drops only adjacent repeats and holds_group needs the
    // order. A group present in two entries appears once, so losing one entry does not count as
    // the group ending.
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    return groups;
}

bool holds_group(const group_list_t& groups, std::int32_t group) {
    return std::binary_search(groups.begin(), groups.end(), group);
}

ended_text_t ended_group_text(const unit::unit_t& unit, std::int32_t group,
                              std::uint8_t key_offset) {
    const auto row = std::find_if(std::begin(ended_rows), std::end(ended_rows),
                                  [group](const ended_row_t& r) { return r.group == group; });
    if (row == std::end(ended_rows)) {
        return {};
    }
    ended_text_t out;
    out.timing = row->timing;
    out.flag = row->flag;
    if (group == group_hug) {
        // The offset picks a neighbouring text: an offset of 2 gives key 161.
        out.text = unit_line(unit, text_hug_ended + key_offset);
    } else if (group == group_double) {
        bttext::message_t message(bttext::plain_text(text_double_ended, 0));
        // The line names the other character, so for record 10 it is filled with 20.
        message.set_unit(partner_record_id(record_id_of(unit)));
        out.text = text_t(message.text());
    } else {
        out.text = unit_line(unit, row->key);
    }
    return out;
}

std::vector<icon_change_t> passive_icon_changes(const unit::unit_t& unit, const group_list_t& old,
                                                const group_list_t& now) {
    // Both words use the unit's present record, which step 3 may already have switched, so its
    // byte 75 decides for the old list too.
    const std::uint32_t was = icon_word(unit, old);
    const std::uint32_t is = icon_word(unit, now);
    std::vector<icon_change_t> changes;
    // The exclusive or keeps only bits that differ: bit 22 before and bits 22 and 23 now give one
    // change, icon_kind_b on.
    if (((was ^ is) & icon_bit_a) != 0) {
        changes.push_back({icon_kind_a, (is & icon_bit_a) != 0});
    }
    if (((was ^ is) & icon_bit_b) != 0) {
        changes.push_back({icon_kind_b, (is & icon_bit_b) != 0});
    }
    return changes;
}

void dispatch_effect_result(unit::unit_t& unit, const group_list_t& old_groups,
                            const group_list_t& new_groups, const excluded_groups_t& excluded,
                            std::uint8_t key_offset, std::int32_t ended_variant,
                            const effect_handlers_t& handlers) {
    // 1. The release may remove the unit from the battle: it stays alive
    // until the dispatch returns.
    std::shared_ptr<unit::unit_t> keep_alive;
    bool skip = false;
    // When the handler answers true, steps 2 to 6 are left out, but the hug, the icons and the
    // ended texts are still handled. Without a handler nothing is skipped.
    if (holds_group(old_groups, group_release) && !holds_group(new_groups, group_release)) {
        keep_alive = unit.shared_unit();
        assert(handlers.on_release);
        skip = handlers.on_release ? handlers.on_release() : false;
    }
    if (!skip) {
        // 2.
        const bool double_now = holds_group(new_groups, group_double);
        // Has to precede the transformation: change_double recognises a player character by record
        // id 10 or 20, and step 3 can put another record, such as 290, in its place.
        if ((unit.side.ally & unit::side_t::ally_player) != 0 &&
            holds_group(old_groups, group_double) != double_now) {
            change_double(unit, double_now, handlers);
        }
        // 3.
        transform(unit, old_groups, new_groups, handlers);
        // 4.
        const bool sight_now = holds_group(new_groups, group_sight);
        if (holds_group(old_groups, group_sight) != sight_now) {
            assert(handlers.on_sight_group);
            if (handlers.on_sight_group) {
                handlers.on_sight_group(sight_now);
            }
        }
        // 5, 6.
        if ((unit.side.ally & unit::side_t::ally_player) == 0) {
            report_messages(unit, old_groups, new_groups, ended_variant, handlers);
        }
    }
    // 7.
    report_hug(unit, old_groups, new_groups, handlers);
    // 8.
    for (const icon_change_t& change : passive_icon_changes(unit, old_groups, new_groups)) {
        assert(handlers.on_passive);
        if (handlers.on_passive) {
            handlers.on_passive(change.kind, change.on);
        }
    }
    // 9.
    for (const std::int32_t group : old_groups) {
        if (holds_group(new_groups, group) || excluded.count(group) != 0) {
            continue;
        }
        const ended_text_t ended = ended_group_text(unit, group, key_offset);
        if (ended.text.empty()) {
            continue;
        }
        assert(handlers.on_ended_text);
        if (handlers.on_ended_text) {
            handlers.on_ended_text(ended.text, ended.timing, ended.flag);
        }
    }
    // 10. keep_alive goes here.
}

}  // namespace tavrin::battle::logic
