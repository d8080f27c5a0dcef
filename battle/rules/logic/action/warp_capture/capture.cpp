/*
 * Decides whether a unit becomes a companion and carries the capture out. For capture_t the
 * decision lies in hit_code, which is_hit and compute both ask; its per-unit memo keeps the
 * attempt count and the random draw from happening twice. compute then records the companion, ends
 * the unit's hug, drops conditions and writes the lines. auto_capture_t decides inside its own
 * compute and handles units whose HP has fallen below 1.0, which capture_t turns away. Both
 * compare the party's skills before and after the capture to report what was gained.
 */
#include "battle/rules/logic/action/warp_capture/capture.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/relocate/departures.h"
#include "battle/rules/logic/action/relocate/parking.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/unit_records.h"
#include "gamedata/unit_tables/condition_table.h"
#include "gamedata/unit_tables/conditions.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_numeric.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t cap_key_refused = 95;
constexpr std::int32_t cap_key_minus_3 = 96;
constexpr std::int32_t cap_key_failed = 98;
constexpr std::int32_t cap_key_new = 183;
constexpr std::int32_t cap_key_new_alt = 220;
constexpr std::int32_t cap_key_sent_back = 238;
constexpr std::int32_t cap_key_gained = 240;
constexpr std::int32_t cap_key_auto = 242;
constexpr std::int32_t cap_key_not_pinched = 254;
constexpr std::int32_t cap_key_off = 255;
constexpr std::int32_t cap_release_group = 0x24000028;
constexpr std::int32_t cap_hug_timing = 5;
// Handed to capture_valet as the player's level when the battle has no player unit: the largest
// 32-bit value, so it is above any real level.
constexpr std::int32_t cap_level_without_player = 2147483647;
// Bit 3 of the difficulty record's rule flags: a captured companion rises
// to the best level recorded for it.
constexpr std::uint8_t cap_best_level_rule = 0x08;
constexpr std::size_t cap_capture_switch = 4;
constexpr const char16_t* cap_gain_colour = u"[ff80ff]";

game_link_t* cap_game(const state_t* system) {
    return system != nullptr ? system->game() : nullptr;
}

bool cap_is_object(const unit::unit_t& unit) {
    return unit.record != nullptr && (unit.record->u8_at(70) & 0x02u) != 0;
}

bool cap_switch_on(const state_t& system) {
    return system.drop_switches[cap_capture_switch] != 0;
}

// Moment 4 goes to the moment-4 log and any other value to the moment-7 log. The callers here use
// 4 for failed tests and 7 for what follows a passed test.
void cap_unit_line(act::action_t* act, std::int32_t key, const unit::unit_t& unit, int moment) {
    if (act == nullptr) {
        return;
    }
    bttext::message_t message(bttext::plain_text(key, 0));
    replace_unit_tag(message, unit);
    std::u16string text = message.str();
    if (text.empty()) {
        return;
    }
    if (moment == 4) {
        act->add_show_log4_moved(act::log_text_t(std::move(text)));
    } else {
        act->add_show_log7_moved(act::log_text_t(std::move(text)));
    }
}

// One moment-8 line per skill of `after` that `before` lacks.
void cap_report_gains(act::action_t* act, const std::vector<std::int32_t>& before,
                      const std::vector<std::int32_t>& after) {
    if (act == nullptr) {
        return;
    }
    for (const std::int32_t id : after) {
        // The binary search needs `before` in ascending order, which party_deviltry_skills
        // provides; a list from elsewhere must be sorted first.
        if (std::binary_search(before.begin(), before.end(), id)) {
            continue;
        }
        bttext::message_t message(bttext::plain_text(cap_key_gained, 0));
        message.replace(1, std::u16string_view(bttext::wide_text(bttext::find(1, id)).c_str()),
                        cap_gain_colour);
        std::u16string text = message.str();
        if (!text.empty()) {
            act->add_show_log8_moved(act::log_text_t(std::move(text)));
        }
    }
}

std::int32_t cap_player_level(state_t& system) {
    const std::shared_ptr<unit::player_unit_t> player = system.get_player();
    return player != nullptr ? player->level() : cap_level_without_player;
}

// The valet map changed: the party's deviltry record is found anew.
void cap_party_changed(state_t& system) {
    if (system.globals != nullptr) {
        std::int32_t& counter = system.globals->kept.party_change_counter;
        // Added as unsigned so that the counter wraps after 2147483647 instead of overflowing a
        // signed value.
        counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
    }
}

// Notes the companion and the centre of the unit's footprint in the
// second dungeon record's capture list.
void cap_note_capture(state_t& system, game_link_t& game, std::int32_t valet_id,
                      const unit::unit_t& unit) {
    const unit::cell_rect_t& rect = unit.footprint;
    // Half of the extent is cut to a whole number, so an even-sized footprint yields the lower
    // middle cell: x0 = 4 and x1 = 7 give 4 + 3 / 2 = 5.
    const std::int32_t x = rect.x0 + (rect.x1 - rect.x0) / 2;
    const std::int32_t y = rect.y0 + (rect.y1 - rect.y0) / 2;
    game.dungeon2_for_change().capture_list.push_back(
        {valet_id, cell_index_of(floor_grid(system), x, y)});
}

// The other end of the unit's hug: the unit it holds, else its holder.
std::shared_ptr<unit::unit_t> cap_hug_partner(const unit::unit_t& unit) {
    if (unit.hug != nullptr) {
        if (std::shared_ptr<unit::unit_t> held = unit.hug->held_unit()) {
            return held;
        }
    }
    return unit.hugger();
}

}  // namespace

// Returns the ids in ascending order without duplicates, as cap_report_gains needs for its search
// and to report a skill once. With no index for the party the list is empty.
std::vector<std::int32_t> party_deviltry_skills(state_t& system) {
    std::vector<std::int32_t> out;
    if (const info::deviltry_index_t* index = system.deviltry_for_party()) {
        for (const info::skill_entry_t& entry : index->entries()) {
            out.push_back(entry.entry.skill_id());
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Gives the companion id, the capture record and the companion's unit record for a target. An
// object yields an empty triple. A unit with any ally bit stands for itself and has no capture
// record, so `capture` must be tested before use. Any other unit goes through the capture record
// found for its origin record, whose result is the companion; if none is found the triple stays
// empty.
capture_triple_t capture_target(const unit::unit_t& target) {
    if (cap_is_object(target)) {
        return {};
    }
    if (target.side.ally != 0) {
        return {target.record_id(), nullptr, target.record};
    }
    // The id comes from the origin record, not from the current `record`, so a unit whose current
    // record differs from its origin is still captured as what it started as. Without an origin
    // record the lookup uses 0.
    const std::int32_t initial = target.origin_record != nullptr ? target.origin_record->id() : 0;
    capture_triple_t out;
    out.capture = info::max_grade_variant(initial);
    if (out.capture != nullptr) {
        out.valet_id = out.capture->result_id();
        out.valet_record = info::find_unitinf(out.valet_id);
    }
    return out;
}

// ---- capture_t

capture_t::~capture_t() = default;

bool capture_t::is_hit(target_t& target) {
    return target.unit != nullptr && hit_code(target, capture_target(*target.unit)) == 0;
}

// Returns 0 for a capture and another code for the reason it failed. The order matters: the
// refusals come first and are neither memoised nor counted as attempts, then the memo is read, and
// only then is an attempt counted and a number drawn. Moving the memo test below the count would
// charge a unit twice, once from is_hit and once from compute.
std::int32_t capture_t::hit_code(target_t& target, const capture_triple_t& triple) {
    unit::unit_t* u = target.unit;
    if (u == nullptr) {
        return capture_refused;
    }
    // 1.
    if ((u->side.ally & unit::side_t::ally_player) != 0) {
        return capture_refused;
    }
    // 2.
    const bool valet = (u->side.ally & unit::side_t::ally_valet) != 0;
    game_link_t* game = cap_game(system);
    // This block also guarantees what step 5 relies on: for a non-companion, `game` and
    // `triple.capture` are not null once it is passed.
    if (!valet) {
        const unit::unit_t* w = user != nullptr ? user->unit : nullptr;
        if (u == w) {
            return capture_refused;
        }
        // Refused before any attempt is counted: the mode values never set,
        // or the battle's captures switched off.
        if (game == nullptr || !game->mode_values_set() || system == nullptr ||
            !cap_switch_on(*system)) {
            return capture_off;
        }
        if ((u->side.foe & 0x06u) != 0) {
            return capture_refused;
        }
        if (triple.capture == nullptr || triple.valet_record == nullptr) {
            return capture_refused;
        }
    }
    // 3.
    if (const auto found = hit_memo.find(u); found != hit_memo.end()) {
        return found->second;
    }
    std::int32_t code = 0;
    // 4. A companion is sent back without a test.
    if (!valet) {
        // 5.
        const std::int32_t count = game->count_capture_attempt(triple.valet_id);
        // Once the count reaches the record's word at byte 8, the code stays 0 and the capture
        // succeeds without a draw. With 5 there, a count of 4 is still tested and a count of 5 is
        // certain.
        if (count < triple.capture->i32_at(8)) {
            // 6.
            const double c = unit::capture_chance(count, u->raw_hp(), u->max_hp(), *triple.capture);
            data::dungeon_stream_t stream = data::capture_stream(game->dungeon_for_change());
            // A chance of 1.0 or more wins and one of 0 or less loses, both without drawing a
            // number, so the stream does not advance. In between the draw must be below the
            // chance: 0.25 wins on 0.2 and loses on 0.25.
            bool won = c >= 1.0;
            if (!won && c > 0.0) {
                won = c > stream.uniform_real();
            }
            // Both failing codes refuse the capture but differ in the lines compute writes: 1, for
            // a unit in a pinch, gives the failure line alone, while capture_failed adds the line
            // that the unit was not pinched.
            code = won ? 0 : (u->is_pinch() ? 1 : capture_failed);
        }
    }
    // 7.
    hit_memo[u] = code;
    return code;
}

// Returns true only after a capture or a sending back was carried out. A unit below 1.0 HP is left
// before hit_code runs, so it costs no attempt and writes no line.
bool capture_t::compute(act::subject_t& subject, target_t& target) {
    unit::unit_t* u = target.unit;
    // 1.
    if (u == nullptr || u->raw_hp() < 1.0) {
        return false;
    }
    // 2.
    const capture_triple_t triple = capture_target(*u);
    const std::int32_t code = hit_code(target, triple);
    // 3.
    if (subject.hit() < 2 || code != 0) {
        // Reached on a failed code or on a hit grade below 2, even when the code is 0; that case
        // takes the default branch and its plain failure line. Grade 0 is lifted to 1, and higher
        // grades stay as they are.
        if (subject.hit() == 0) {
            subject.hit() = 1;
        }
        switch (code) {
            case capture_refused:
                cap_unit_line(act, cap_key_refused, *u, 4);
                break;
            case -3:
                cap_unit_line(act, cap_key_minus_3, *u, 4);
                break;
            case capture_off:
                cap_unit_line(act, cap_key_off, *u, 4);
                break;
            case capture_failed:
                cap_unit_line(act, cap_key_failed, *u, 4);
                cap_unit_line(act, cap_key_not_pinched, *u, 4);
                break;
            default:
                cap_unit_line(act, cap_key_failed, *u, 4);
                break;
        }
        return false;
    }
    game_link_t* game = cap_game(system);
    if (game == nullptr || system == nullptr) {
        return false;
    }
    const bool party_side = (u->side.ally & unit::side_t::ally_valet) != 0;
    // 4.1
    const std::vector<std::int32_t> before = party_deviltry_skills(*system);
    // 4.2
    const auto [record, created] = game->capture_valet(triple.valet_id, cap_player_level(*system));
    if (record == nullptr) {
        if (subject.hit() == 0) {
            subject.hit() = 1;
        }
        cap_unit_line(act, cap_key_refused, *u, 7);
        return false;
    }
    // 4.3
    const info::difficultyinf_t* difficulty = game->difficulty();
    // Applies to existing companions as well as new ones, and only raises: a level already at or
    // above the best one is left alone.
    if (difficulty != nullptr && (difficulty->rule_flags() & cap_best_level_rule) != 0 &&
        record->level.level < record->level.best_level) {
        record->level.set_level(record->level.best_level, game->valet_max_level(), false);
    }
    // 4.4 Reported at timing 5: the hug-ended text is not recorded.
    if (act != nullptr) {
        if (const std::shared_ptr<unit::unit_t> partner = cap_hug_partner(*u)) {
            end_hug_in_act(*act, *partner, cap_hug_timing);
        }
    }
    // 4.5
    if (data::condition_table_t* own = u->granted_passives()) {
        // The display update is pushed only if the erase removed something and there is an act to
        // carry it.
        if (data::erase_conditions_by_id(*own, cap_release_group).changed && act != nullptr) {
            if (battle_hooks_t* hooks = system->hooks(); hooks != nullptr) {
                hooks->push_show_dark_so(*system, *act);
            }
        }
    }
    // `created` tells a new companion from one already recorded. Only a new one counts as a
    // capture, is noted with its cell and can bring skills. The change counter has to move before
    // the skills are read again, since the party's deviltry record is found anew through it.
    if (created) {
        // 4.6
        ++system->capture_count;
        cap_note_capture(*system, *game, triple.valet_id, *u);
        cap_party_changed(*system);
        cap_report_gains(act, before, party_deviltry_skills(*system));
    } else if (party_side) {
        // 4.7
        subject.sent_back = true;
    }
    // 4.8
    subject.capture_result = party_side ? 3 : (created ? 1 : 2);
    clear_own_passives(*u);
    // 4.9
    if (created) {
        cap_unit_line(act, system->capture_alt_text ? cap_key_new_alt : cap_key_new, *u, 7);
    } else if (party_side) {
        cap_unit_line(act, cap_key_sent_back, *u, 7);
    }
    return true;
}

// ---- auto_capture_t

auto_capture_t::auto_capture_t(act::action_t& act, target_t& user, identified_set_t& identified,
                               use_context_t& use, const info::skillinf_t& row,
                               const info::skillinf_t* base_row, bool forced)
    : action_t(act, user, identified, use, row, base_row), forced(forced ? 1 : 0) {}

auto_capture_t::~auto_capture_t() = default;

// Captures a defeated foe without an attempt count or memo, so each call that reaches the draw
// draws again. Every failed condition returns false silently, with no line and no change to the
// hit grade.
bool auto_capture_t::compute(act::subject_t& subject, target_t& target) {
    unit::unit_t* u = target.unit;
    const unit::unit_t* w = user != nullptr ? user->unit : nullptr;
    game_link_t* game = cap_game(system);
    // 1.
    if (u == nullptr || w == nullptr || game == nullptr || system == nullptr ||
        u->raw_hp() >= 1.0 || cap_is_object(*u) || u->side.ally != 0 ||
        (u->side.foe & 0x02u) != 0 || w->side.ally == 0 || system->capture_alt_text ||
        !cap_switch_on(*system)) {
        return false;
    }
    const capture_triple_t triple = capture_target(*u);
    // A companion that already has a valet record is not captured this way again, which also
    // spares the draw.
    if (triple.capture == nullptr || game->valet_record(triple.valet_id) != nullptr) {
        return false;
    }
    // 2.
    bool decision = false;
    // With a hit grade below 3 and damage covering the whole maximum, `forced` alone decides and
    // nothing is drawn. Both values lose their fraction first: damage 30.1 against a maximum of
    // 30.8 compares 30 with 30 and counts as covering it, while 29.9 becomes 29 and goes to the
    // draw.
    if (subject.hit() < 3 && tdl::truncate_to<std::int32_t>(target.damage_taken) >=
                                 tdl::truncate_to<std::int32_t>(target.max_hp)) {
        decision = forced != 0;
    } else {
        data::dungeon_stream_t stream = data::capture_stream(game->dungeon_for_change());
        decision = stream.chance(static_cast<double>(triple.capture->chance()));
    }
    // 3.
    if (!decision) {
        return false;
    }
    // 4.
    const std::vector<std::int32_t> before = party_deviltry_skills(*system);
    const auto [record, created] = game->capture_valet(triple.valet_id, cap_player_level(*system));
    if (record == nullptr) {
        return false;
    }
    if (created) {
        cap_note_capture(*system, *game, triple.valet_id, *u);
        cap_party_changed(*system);
    }
    ++system->capture_count;
    // Compares against the list taken before capture_valet, and so has to stay after
    // cap_party_changed.
    cap_report_gains(act, before, party_deviltry_skills(*system));
    // 5.
    subject.capture_result = 4;
    clear_own_passives(*u);
    cap_unit_line(act, cap_key_auto, *u, 7);
    return true;
}

}  // namespace tavrin::battle::logic
