// The level-up presentation: its lines, sparkles and the two emitters.

#include "battle/rules/logic/action/vitals/levelup.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/hud/hud_suborders.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/unit.h"
#include "gamedata/items/passives.h"
#include "gamedata/sections/level_exp.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/unit_records.h"

namespace tavrin::battle::logic {

namespace {

// Turns the result of a level change into what is shown on screen: text lines built by comparing
// learn lists at two levels, then the level display, those lines and the sparkles, queued either
// inside an act or as separate orders. Both emitters call levelup_texts, which fills one bundle
// through the smaller line builders, so the wording and the choice of learners agree in either
// form. Nothing here changes the unit; its level, HP and footprint are read as they stand, so the
// level change must already be applied when an emitter runs.
constexpr std::int32_t lu_up_key = 3;
constexpr std::int32_t lu_down_key = 4;
constexpr std::int32_t lu_learned_key = 5;
// Compared with the top byte of a skill id: 0x13000005 >> 24 gives 0x13.
constexpr std::int32_t lu_remembered_kind = 0x13;
constexpr std::int32_t lu_first_player = 10;
constexpr std::int32_t lu_second_player = 20;
constexpr double lu_sparkle_time = 0.1;

std::u16string lu_unit_line(std::int32_t key, std::int32_t unit_id) {
    bttext::message_t message(bttext::plain_text(key, 0));
    message.set_unit(unit_id);
    return message.str();
}

// The result may be empty; lu_compare and new_passive_lines then drop it instead of adding a blank
// line.
std::u16string lu_learned_line(std::int32_t unit_id, std::int32_t skill_id) {
    bttext::message_t message(bttext::plain_text(lu_learned_key, 0));
    message.set_unit(unit_id);
    message.set_skill(skill_id);
    return message.str();
}

// The learn list of `id` at `level`: its master record's entries and, for
// a party unit, the party bonus passives of that level.
std::vector<std::int32_t> lu_learned_at(std::int32_t id, std::int32_t level, bool party) {
    std::vector<info::skill_entry_t> entries = info::learned_skills(id, level, 0);
    if (party) {
        data::party_bonus_passives(entries, data::party_bonus_kind_146, level, 1);
    }
    // Ids alone are kept because lu_compare tests by id; a skill whose entry differs in some other
    // way between two levels does not count as new.
    std::vector<std::int32_t> out;
    out.reserve(entries.size());
    for (const info::skill_entry_t& entry : entries) {
        out.push_back(entry.entry.skill_id());
    }
    return out;
}

// Lines for the skills of `id` at `to` not held at `from`, named by
// `named`; kind-0x13 entries of a party unit are remembered only.
bool lu_compare(levelup_bundle_t& bundle, std::int32_t id, std::int32_t named, bool party,
                std::int32_t from, std::int32_t to) {
    // A difference by id: with 5 and 7 at `from` and 5, 7 and 9 at `to`, 9 alone is reported. A
    // skill present at `from` but gone at `to` gives nothing.
    const std::vector<std::int32_t> before = lu_learned_at(id, from, party);
    const std::vector<std::int32_t> after = lu_learned_at(id, to, party);
    bool added = false;
    for (const std::int32_t skill : after) {
        if (skill == 0 || std::find(before.begin(), before.end(), skill) != before.end()) {
            continue;
        }
        // The unsigned cast keeps the shift from copying a sign bit down into the kind byte. A
        // remembered skill still counts as added, so its learner can get a sparkle without any
        // line.
        if (party && (static_cast<std::uint32_t>(skill) >> 24) == lu_remembered_kind) {
            bundle.remembered.insert(skill);
            added = true;
            continue;
        }
        std::u16string line = lu_learned_line(named, skill);
        if (!line.empty()) {
            bundle.texts.push_back(std::move(line));
            added = true;
        }
    }
    return added;
}

}  // namespace

// Any non-zero side byte brings in the party rules. For other units the bonus passives are left
// out and kind-0x13 entries give ordinary lines.
bool learned_skill_lines(levelup_bundle_t& bundle, const tavrin::battle::unit::unit_t& unit,
                         std::int32_t id, std::int32_t from, std::int32_t to) {
    return lu_compare(bundle, id, unit.record_id(), unit.side.ally != 0, from, to);
}

// Needs no unit on the field: the id serves both as owner of the list and as the name in the line,
// and the party rules hold outright.
bool party_learned_lines(levelup_bundle_t& bundle, std::int32_t player_id, std::int32_t from,
                         std::int32_t to) {
    return lu_compare(bundle, player_id, player_id, true, from, to);
}

// Lines keep the order of the queue, skill by skill and unit by unit within each. No learner is
// marked here, so a unit named by this step alone gets a line but no sparkle.
void new_passive_lines(levelup_bundle_t& bundle, const learned_passives_t& extra) {
    for (const auto& [skill, units] : extra) {
        for (const tavrin::battle::unit::unit_t* unit : units) {
            if (unit == nullptr) {
                continue;
            }
            std::u16string line = lu_learned_line(unit->record_id(), skill);
            if (!line.empty()) {
                bundle.texts.push_back(std::move(line));
            }
        }
    }
}

void mark_learner(levelup_bundle_t& bundle, const tavrin::battle::unit::unit_t& unit) {
    bundle.learners.try_emplace(unit.serial, unit.area());
}

levelup_bundle_t levelup_texts(const info::level_result_t& result,
                               const tavrin::battle::unit::unit_t& unit, std::int32_t old_level,
                               const learned_passives_t& extra) {
    levelup_bundle_t bundle;
    // A fall ends here: no learn lists are compared on the way down, so lost skills are not
    // mentioned.
    if (result.kind < 0) {
        bundle.texts.push_back(lu_unit_line(lu_down_key, unit.record_id()));
        return bundle;
    }
    if (result.kind == 0) {
        return bundle;
    }
    bundle.texts.push_back(lu_unit_line(lu_up_key, unit.record_id()));
    const std::uint8_t ally = unit.side.ally;
    const bool is_player = (ally & tavrin::battle::unit::side_t::ally_player) != 0;
    // The player bit decides first, so a unit with both bits takes the player branch. A companion
    // is compared by its own level before and after, not by a best level.
    if (!is_player && (ally & tavrin::battle::unit::side_t::ally_valet) != 0 &&
        unit.current_level() > old_level) {
        if (learned_skill_lines(bundle, unit, unit.record_id(), old_level, unit.current_level())) {
            mark_learner(bundle, unit);
        }
        new_passive_lines(bundle, extra);
    } else if (is_player && result.kind > 1 && result.old_best < result.new_best) {
        // Players are compared between best levels, so levels won back repeat nothing: with
        // old_best and new_best both 12 the rise line stands alone, while 12 to 14 compares the
        // lists at 12 and 14.
        if (learned_skill_lines(bundle, unit, unit.record_id(), result.old_best, result.new_best)) {
            mark_learner(bundle, unit);
        }
        // A rise of player 10 also reports the list of 20, and the reverse. The return value is
        // not used, because the other player gets lines but no sparkle.
        for (const std::int32_t other : {lu_first_player, lu_second_player}) {
            if (unit.record_id() != other) {
                party_learned_lines(bundle, other, result.old_best, result.new_best);
            }
        }
        new_passive_lines(bundle, extra);
    }
    return bundle;
}

void emit_levelup_suborders(act::action_t& act, const tavrin::battle::unit::unit_t& unit,
                            const info::level_result_t& result, const learned_passives_t& extra,
                            bool first, std::int32_t old_level) {
    // This has to come before the display is built: levelup_texts would give an empty bundle for
    // kind 0, but show_levelup_t would still be pushed.
    if (result.kind == 0) {
        return;
    }
    // 1.
    auto shown = std::make_unique<act::show_levelup_t>();
    shown->role = unit.side.word() & 0xFFFFu;
    shown->unit = static_cast<gameid::UNIT_ID>(unit.serial);
    shown->cell = unit.area();
    shown->level = unit.level();
    shown->hp = unit.raw_hp();
    shown->hp_max = unit.max_hp();
    shown->footer_style = unit.is_pinch() ? 1 : 0;
    shown->result_kind = result.kind;
    shown->pop_flag = first;
    act.push_suborder(std::move(shown));
    // 2.-3.
    const levelup_bundle_t bundle = levelup_texts(result, unit, old_level, extra);
    for (const std::u16string& text : bundle.texts) {
        act.add_show_log8(act::log_text_t(text));
    }
    // 4.
    for (const auto& [serial, rect] : bundle.learners) {
        // Subject and object are both the learner, placed at the footprint kept in the bundle.
        auto sparkle = std::make_unique<act::singly_so>();
        sparkle->singly_id = levelup_sparkle;
        sparkle->subject = {static_cast<gameid::UNIT_ID>(serial), rect};
        sparkle->object = sparkle->subject;
        sparkle->offset = lu_sparkle_time;
        sparkle->at_end = true;
        act.push_suborder(std::move(sparkle));
    }
}

// Every order comes from a factory whose result is tested; a null one is left out and the rest are
// still queued in the same sequence.
void emit_levelup_orders(act::order_list_t& orders, const tavrin::battle::unit::unit_t& unit,
                         const info::level_result_t& result,
                         const tavrin::battle::unit::unit_t* source,
                         const learned_passives_t& extra, std::int32_t old_level) {
    if (result.kind == 0) {
        return;
    }
    // 1.
    if (auto level = act::make_change_lv(&unit, source, unit.level(), unit.raw_hp(), unit.max_hp(),
                                         unit.is_pinch() ? 1 : 0, true, result.kind)) {
        orders.push_back(std::move(level));
    }
    // 2.-3.
    const levelup_bundle_t bundle = levelup_texts(result, unit, old_level, extra);
    for (const std::u16string& text : bundle.texts) {
        if (auto line = act::make_log_order_for(&unit, act::log_text_t(text), source)) {
            orders.push_back(std::move(line));
        }
    }
    // 4.
    for (const auto& [serial, rect] : bundle.learners) {
        if (auto sparkle = act::make_singly_od_for(&unit, source, levelup_sparkle,
                                                   static_cast<gameid::UNIT_ID>(serial), rect)) {
            orders.push_back(std::move(sparkle));
        }
    }
}

}  // namespace tavrin::battle::logic
