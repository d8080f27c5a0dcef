/*
 * Carries out three once-per-act changes to the party's bag: turning an aimed entry into a drawn
 * item, raising a worn item's refinement, and adding an append to worn items. Each action first
 * checks for the game link and whatever else it needs, then picks its entries, edits them in place
 * through bag_for_change and writes a log line if there is an act. The two equipment actions share
 * the test of who wears an entry and keep a copy from before the change for their texts. The draw
 * also advances a stored generator and marks ids as known, so its steps must keep their order.
 */
#include "battle/rules/logic/action/item_changes/bag_changes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/rules/logic/action/item_changes/appraise.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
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
#include "gamedata/tables/config.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t bag_key_sweets_named = 253;
constexpr std::int32_t bag_key_sweets = 252;
constexpr std::int32_t bag_key_refined = 104;
constexpr std::int32_t bag_key_cursed = 86;
constexpr std::int32_t bag_key_extra = 105;
constexpr std::int32_t bag_key_appended = 106;
constexpr std::int32_t bag_refine_cap_cell = 10;
constexpr std::int32_t bag_refine_cap_default = 99;
constexpr std::int32_t bag_append_kind = 7;
constexpr std::uint8_t bag_sweets_mark = 0x02;

// Null when the action has no system; callers treat that and a missing game alike.
game_link_t* bag_game(const action_t& action) {
    return action.system != nullptr ? action.system->game() : nullptr;
}

// The owner of an entry as the wear tests read it: 0 for an entry that is
// not unique.
std::int32_t bag_owner(const data::item_t& entry) {
    return entry.is_unique() ? entry.owner : 0;
}

// An entry that is not unique reads as owner 0, so it can match only a wearer whose id is 0.
bool bag_worn_of_kind(const data::item_t& entry, std::int32_t kind, std::int32_t wearer) {
    return entry.info != nullptr && entry.info->kind() == kind && bag_owner(entry) == wearer;
}

// Identification state 2 or 3, or state 0 under a record known by default.
bool bag_counts_identified(const data::item_t& entry) {
    // With only the unidentified flag set the answer is false whatever the record says; the
    // record's default counts only when neither flag is set.
    const std::uint32_t bits = entry.flags & (data::item_unidentified | data::item_identified);
    if ((bits & data::item_identified) != 0) {
        return true;
    }
    return bits == 0 && entry.info != nullptr && (entry.info->u8_at(68) & 0x01u) != 0;
}

// The entry the sweets change works on, or the bag's size for none.
std::size_t bag_aimed_entry(const data::item_list_t& bag, std::int32_t id, std::int32_t index) {
    const std::vector<data::item_t>& entries = bag.entries;
    // 1. The index is read unsigned: a negative one is past the end.
    const auto at = static_cast<std::size_t>(static_cast<std::uint32_t>(index));
    // The index counts only while its entry still has the wanted id; otherwise the searches by id
    // decide.
    if (at < entries.size() && entries[at].id == id) {
        return at;
    }
    // 2.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // An identified entry is preferred over an earlier unidentified one: with the id at places
        // 0 (unidentified) and 1 (identified) and index -1, the answer is 1.
        if (entries[i].id == id && bag_counts_identified(entries[i])) {
            return i;
        }
    }
    // 3.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id == id) {
            return i;
        }
    }
    return entries.size();
}

// Identifies every bag entry of the id and claims it; a newly claimed id
// goes into the identified set.
void bag_make_known(data::item_list_t& bag, data::dungeon_state_t& dungeon,
                    identified_set_t* identified, std::int32_t id) {
    identify_item_kind(bag, id);
    // The claim stands first in the condition so that it is made even when there is no set to
    // fill.
    if (dungeon.claim(id) == 1 && identified != nullptr) {
        identified->insert(id);
    }
}

void bag_line(act::action_t* act, const bttext::message_t& message) {
    std::u16string text = message.str();
    // An empty text writes nothing here, while the sweets change adds its line without this test.
    if (act != nullptr && !text.empty()) {
        act->add_show_log4(act::log_text_t(text));
    }
}

}  // namespace

std::int32_t refined_value(std::int32_t value, std::int32_t add, std::int32_t cap) {
    // Mended: the sum is taken in 64 bits, so that a large refinement or
    // row value cannot wrap past the cap; the stored value stays 32-bit.
    const std::int64_t sum = static_cast<std::int64_t>(value) + add;
    // A value already above the cap is pulled down to it: 95 + 10 under 99 gives 99, and so does
    // 120 + 0. The cap is itself 32-bit, so only the lower end needs a second bound before the
    // cast.
    const std::int64_t capped = std::min<std::int64_t>(cap, sum);
    return static_cast<std::int32_t>(
        std::max<std::int64_t>(capped, std::numeric_limits<std::int32_t>::min()));
}

// ---- sweets_t

sweets_t::~sweets_t() = default;

// The tests for an aimed entry and for candidates come before the stream moves, so a false answer
// uses up no step of the sweets generator.
bool sweets_t::global_before_compute(target_list_t&) {
    game_link_t* game = bag_game(*this);
    if (game == nullptr || use == nullptr) {
        return false;
    }
    // 1.
    const std::int32_t id = use->target_item_id;
    if (id == 0) {
        return false;
    }
    // 2.
    data::item_list_t& bag = game->bag_for_change();
    // 3.
    const std::size_t at = bag_aimed_entry(bag, id, use->target_bag_index);
    if (at >= bag.entries.size()) {
        return false;
    }
    // 4.
    std::vector<const info::unitinf_t*> candidates;
    // The draw picks by position in this list, so the order of the table and the set of marked
    // records both decide which item a given state yields.
    for (const info::unitinf_t& record : info::unit_table) {
        if ((record.u8_at(74) & bag_sweets_mark) != 0) {
            candidates.push_back(&record);
        }
    }
    // Besides ending the change, this keeps the modulo below from dividing by zero.
    if (candidates.empty()) {
        return false;
    }
    // 5.
    data::dungeon_state_t& dungeon = game->dungeon_for_change();
    data::dungeon_stream_t stream = data::sweets_stream(dungeon);
    stream.advance();
    // The state is read after the step, so two uses in a row draw from different states.
    const std::uint32_t s = stream.copy().state();
    // The lowest bit is dropped before the modulo: state 11 with 3 candidates gives 5 mod 3 = 2,
    // the third candidate.
    const info::unitinf_t* chosen = candidates[(s >> 1) % candidates.size()];
    // 6.
    data::item_t& entry = bag.entries[at];
    // Id and record are saved now because step 8 overwrites both, while the claim and the text
    // still need them.
    const std::int32_t old_id = entry.id;
    const info::unitinf_t* old_record = entry.info;
    identify_entry(entry);
    bag_make_known(bag, dungeon, identified, old_id);
    // 7.
    const std::int32_t new_id = chosen->id();
    // A chosen record with id 0 is neither identified nor claimed, yet it is still written into
    // the entry below.
    if (new_id != 0) {
        bag_make_known(bag, dungeon, identified, new_id);
    }
    // 8.
    entry.info = chosen;
    entry.id = new_id;
    // 9.
    if (act != nullptr) {
        bttext::message_t message;
        if (old_record != nullptr) {
            message = bttext::message_t(bttext::plain_text(bag_key_sweets_named, 0));
            // The saved pointer still leads to the old record, although the entry already holds
            // the new one.
            message.set_by_id(old_record->id());
        } else {
            message = bttext::message_t(bttext::plain_text(bag_key_sweets, 0));
        }
        message.set_item(entry);
        act->add_show_log4_moved(act::log_text_t(message.str()));
    }
    // 10.
    return true;
}

// ---- refine_t

refine_t::~refine_t() = default;

// The search runs on the read-only bag, so bag_for_change is not reached when the user wears
// nothing of the kind.
bool refine_t::global_before_compute(target_list_t&) {
    game_link_t* game = bag_game(*this);
    const unit::unit_t* wearer = user != nullptr ? user->unit : nullptr;
    if (game == nullptr || wearer == nullptr) {
        return false;
    }
    // 1.
    const std::int32_t kind = row->parameter(1);
    const std::int32_t owner = wearer->record_id();
    const std::vector<data::item_t>& seen = game->bag().entries;
    const auto found = std::find_if(seen.begin(), seen.end(), [kind, owner](const data::item_t& e) {
        return bag_worn_of_kind(e, kind, owner);
    });
    if (found == seen.end()) {
        return false;
    }
    // The place is kept as an index because the entry is fetched again from the list opened for
    // change.
    const auto at = static_cast<std::size_t>(found - seen.begin());
    // 2.
    data::item_list_t& bag = game->bag_for_change();
    data::item_t& entry = bag.entries[at];
    // Copied before the level is written, so that the line shows the item with its former
    // refinement.
    const data::item_t old = entry;
    // 3.
    const std::int32_t cap = config::get_int(bag_refine_cap_cell, bag_refine_cap_default);
    const std::int32_t r = entry.is_unique() ? entry.level : 0;
    const std::int32_t raised = refined_value(r, row->parameter(0), cap);
    entry.level = raised;
    // 4.
    if (raised != r) {
        // A drop counts as a change too: level 50 with p0 = -3 becomes 47 and is notified, but
        // gets no line.
        game->equipment_changed();
        if (raised > r && act != nullptr) {
            bttext::message_t message(bttext::plain_text(bag_key_refined, 0));
            message.set_item(old);
            const std::string digits =
                std::to_string(static_cast<std::int64_t>(raised) - static_cast<std::int64_t>(r));
            // The digits are plain ASCII, so widening them one by one is enough.
            message.replace(5, std::u16string(digits.begin(), digits.end()));
            bag_line(act, message);
        }
    }
    // 5.
    return true;
}

// ---- append_t

append_t::~append_t() = default;

// Each path answers true, so the answer does not tell whether an append was added.
bool append_t::global_before_compute(target_list_t&) {
    // 1.
    if (row->parameter(1) == 0) {
        return true;
    }
    game_link_t* game = bag_game(*this);
    const unit::unit_t* wearer = user != nullptr ? user->unit : nullptr;
    if (game == nullptr || wearer == nullptr) {
        return true;
    }
    // 2.
    data::item_list_t& bag = game->bag_for_change();
    const std::int32_t append = row->parameter(0);
    const std::int32_t owner = wearer->record_id();
    // 3.
    for (data::item_t& entry : bag.entries) {
        if (!bag_worn_of_kind(entry, bag_append_kind, owner)) {
            continue;
        }
        // add_append changes the entry in place, so the earlier look has to be copied first.
        const data::item_t old = entry;
        if (!entry.add_append(append)) {
            continue;
        }
        // Notified before the act is tested, so the change is announced even when there is no act
        // to write into.
        game->equipment_changed();
        if (act == nullptr) {
            continue;
        }
        const std::int32_t key = append == data::append_curse   ? bag_key_cursed
                                 : append == data::append_extra ? bag_key_extra
                                                                : bag_key_appended;
        bttext::message_t message(bttext::plain_text(key, 0));
        message.set_item(old);
        if (key == bag_key_appended) {
            message.set_item(entry);
        }
        bag_line(act, message);
    }
    // 4.
    return true;
}

}  // namespace tavrin::battle::logic
