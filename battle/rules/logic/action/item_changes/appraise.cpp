/*
 * Identifies entries of the party's bag, either all that are unidentified or one drawn at random,
 * depending on whether the row's rate is NaN or a number. hit_code settles whether the target can
 * be affected; compute asks it through is_hit, changes the bag and writes the log lines. When a
 * single entry is wanted, the draw comes before the hit test, so a miss moves the random stream
 * too. Ids of identified items also go into the shared identified set when there is one.
 */
#include "battle/rules/logic/action/item_changes/appraise.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/vitals/hit_roll.h"
#include "battle/rules/logic/action/vitals/vital_lines.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/items/item_generation.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t appraise_key_identified = 103;
constexpr std::int32_t appraise_key_nothing = 152;
constexpr std::int32_t appraise_key_missed = 153;

double appraise_rate(const info::skillinf_t& row) {
    // Widening to double keeps a NaN a NaN, so callers can use the result to tell the two modes
    // apart.
    return static_cast<double>(row.f32_at(52));
}

// The appraisal scan's stop: an empty entry, one forced unidentified
// (bit 3 without bit 4), or one with neither bit whose record is missing or
// not known by default.
bool appraise_stops_scan(const data::item_t& entry) {
    if (entry.id == 0) {
        return true;
    }
    const std::uint32_t bits = entry.flags & (data::item_unidentified | data::item_identified);
    // Only bit 3 on its own matches; an entry with both bits set counts as identified and lets the
    // scan go on.
    if (bits == data::item_unidentified) {
        return true;
    }
    return bits == 0 && (entry.info == nullptr || (entry.info->u8_at(68) & 0x01u) == 0);
}

void appraise_line(act::action_t* act, std::u16string text) {
    // Without an act the line is dropped, but changes to the bag still stand.
    if (act != nullptr) {
        act->add_show_log4_moved(act::log_text_t(text));
    }
}

void appraise_item_line(act::action_t* act, const data::item_t& entry) {
    bttext::message_t message(bttext::plain_text(appraise_key_identified, 0));
    // compute calls this after identify_entry, so the message gets the entry in its identified
    // state.
    message.set_item(entry);
    appraise_line(act, message.str());
}

}  // namespace

bool appraisable(const data::item_t& entry) {
    return entry.id != 0 && !entry.is_identified();
}

void identify_entry(data::item_t& entry) {
    // Flags of 0x0B become 0x13: bit 4 is set, bit 3 is cleared and the low bits stay.
    entry.flags = (entry.flags | data::item_identified) & ~data::item_unidentified;
}

appraise_t::~appraise_t() = default;

bool appraise_t::is_hit(target_t& target) {
    return hit_code(target) == 0;
}

std::int32_t appraise_t::hit_code(target_t& target) {
    const unit::unit_t* unit = target.unit;
    // 1.
    if (unit == nullptr || unit->raw_hp() < 1.0 || is_object_unit(*unit)) {
        return 1;
    }
    // 2.
    const double rate = appraise_rate(*row);
    // A NaN rate skips the bag check, so that mode can hit even when nothing is left to identify.
    if (!std::isnan(rate)) {
        game_link_t* game = system != nullptr ? system->game() : nullptr;
        if (game == nullptr) {
            return 1;
        }
        const data::item_list_t& bag = game->bag();
        bool stopped = false;
        for (const data::item_t& entry : bag.entries) {
            if (appraise_stops_scan(entry)) {
                stopped = true;
                break;
            }
        }
        // Every entry was passed over, so the target is refused before any roll is made.
        if (!stopped) {
            return 1;
        }
    }
    // 3.
    return cached_hit_roll(*this, unit, system, rate, target.hit_selector);
}

bool appraise_t::compute(act::subject_t& subject, target_t& target) {
    game_link_t* game = system != nullptr ? system->game() : nullptr;
    if (game == nullptr) {
        return false;
    }
    // Mode all.
    if (std::isnan(appraise_rate(*row))) {
        // The level is tested first, so below 2 is_hit is not asked and cannot cause a roll. The
        // bag is fetched for a change only after both tests pass.
        if (subject.hit() < 2 || !is_hit(target)) {
            return false;
        }
        data::item_list_t& bag = game->bag_for_change();
        for (data::item_t& entry : bag.entries) {
            if (!appraisable(entry)) {
                continue;
            }
            if (identified != nullptr) {
                identified->insert(entry.id);
            }
            // The loop reaches each entry itself, so identify_item_kind is not needed in this
            // mode.
            identify_entry(entry);
            appraise_item_line(act, entry);
        }
        return true;
    }
    // Mode one. 1.
    std::vector<std::size_t> candidates;
    const data::item_list_t& seen = game->bag();
    // Positions are collected instead of pointers, because the bag is fetched again for the change
    // and pointers into this view might not fit it.
    for (std::size_t i = 0; i < seen.entries.size(); ++i) {
        if (appraisable(seen.entries[i])) {
            candidates.push_back(i);
        }
    }
    // Leaves before the draw, which needs at least one candidate, so the stream does not move. The
    // hit is not tested either.
    if (candidates.empty()) {
        appraise_line(act, bttext::plain_text(appraise_key_nothing, 0));
        return false;
    }
    // 2.
    data::dungeon_state_t& dungeon = game->dungeon_for_change();
    // The result indexes the candidates, not the bag: with candidates at positions 1, 4 and 6, a
    // pick of 2 means entry 6. Moving the draw below the hit test would change the stream after a
    // miss and with it later draws.
    const std::uint32_t pick =
        data::hit_sel0_stream(dungeon).uniform_below(static_cast<std::uint32_t>(candidates.size()));
    // 3.
    if (subject.hit() < 2 || !is_hit(target)) {
        appraise_line(act, bttext::plain_text(appraise_key_missed, 0));
        return false;
    }
    // 4.
    data::item_list_t& bag = game->bag_for_change();
    // The position comes from the read-only view, so the bag must not be reordered or resized
    // between the scan and this line.
    data::item_t& entry = bag.entries[candidates[pick]];
    if (identified != nullptr) {
        identified->insert(entry.id);
    }
    identify_entry(entry);
    identify_item_kind(bag, entry.id);
    appraise_item_line(act, entry);
    return true;
}

}  // namespace tavrin::battle::logic
