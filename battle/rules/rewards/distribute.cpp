// The reward distributer: one pass over the rank and dungeon drop tables,
// offering each winning record's item to the slot its kind and race pick.

#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "base/math/fnv1a.h"
#include "battle/rules/rewards/rewards.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/drop_records.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/process_data.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {
namespace {

// The offered ids are hashed like every id-keyed table.
using offered_id_hash_t = int32_fnv1a_t;

// The flag bit of byte 32 that lets a rank record take part under the mode
// values; 0 when none can.
std::uint8_t eligibility_bit(const data::mode_values_t& modes) {
    switch (modes.mode) {
        case 1:
            if (modes.maze_rank == 1) {
                return info::droppedinf_t::mode_1_rank_1;
            }
            // A rank outside 1 to 3 gives 0. No flag byte passes a test against 0, so
            // distribute_rewards then skips the whole rank table and offers every dungeon record.
            return modes.maze_rank == 2 || modes.maze_rank == 3
                       ? info::droppedinf_t::mode_1_rank_2_3
                       : 0;
        case 3:
            return modes.maze_rank >= 1 && modes.maze_rank <= 3
                       ? info::droppedinf_t::mode_3_rank_1_3
                       : 0;
        default:
            return info::droppedinf_t::modes_0_and_2;
    }
}

// Kind 10's three slot ids (unit record bytes 8-11).
constexpr std::int32_t slot_5_id = 0x21000060;

// The slot of `unit` for the pass, or -1.
int reward_slot_of(const info::unitinf_t& unit, const reward_distribution_t& args) {
    switch (unit.kind()) {
        case 7: {
            const std::int32_t race = unit.i32_at(24);
            // The index is bounded by both the share count and the party's size. The first member
            // whose number at byte 20 equals the unit's race decides, and its index is the slot; a
            // match at index 8 or later gives no slot.
            for (std::uint32_t i = 0; i < args.share_count && i < args.party.size(); ++i) {
                const info::unitinf_t* member = args.party[i];
                if (member == nullptr || member->i32_at(20) != race) {
                    continue;
                }
                return i < 8 ? static_cast<int>(i) : -1;
            }
            return -1;
        }
        case 8:
            return 3;
        case 9:
            return 4;
        case 10: {
            const std::int32_t id = unit.i32_at(8);
            // The three ids are consecutive, so the distance from the first one picks slot 5, 6 or
            // 7: 0x21000061 gives 5 + 1 = 6.
            return id >= slot_5_id && id <= slot_5_id + 2 ? 5 + (id - slot_5_id) : -1;
        }
        default:
            return -1;
    }
}

}  // namespace

void state_t::distribute_rewards(reward_distribution_t& args) {
    // 1.
    std::int32_t level = 0;
    // The item floor record's level comes first and the floor state's value is the fallback; with
    // neither, the rates are interpolated at level 0.
    if (const info::floorinf_t* item_floor = item_floor_record(); item_floor != nullptr) {
        level = item_floor->level();
    } else if (floor_state != nullptr) {
        level = floor_state->value_18;
    }
    // 2.
    std::unordered_set<std::int32_t, offered_id_hash_t> offered;
    // 3.
    const std::int32_t rank = difficulty != nullptr ? difficulty->id() : 0;
    const std::uint8_t bit =
        game() != nullptr ? eligibility_bit(game()->mode_state()) : eligibility_bit({});
    for (const info::droppedinf_t* r = info::rank_drop_table(rank);
         r != nullptr && r != info::rank_drop_table_end(rank); ++r) {
        if ((r->mode_flags() & bit) == 0) {
            continue;
        }
        offer_reward(*r, level, args);
        // Recorded whether or not the offer won, so the dungeon pass gives an id that lost its
        // roll here no second chance. Records skipped by the mode bit are not recorded, and their
        // ids can still come from the dungeon table.
        offered.insert(r->id());
    }
    // 4.
    for (const info::droppedinf_t* r = info::dungeon_drop_table();
         r != nullptr && r != info::dungeon_drop_table_end(); ++r) {
        if (!offered.contains(r->id())) {
            offer_reward(*r, level, args);
        }
    }
}

void state_t::offer_reward(const info::droppedinf_t& record, std::int32_t level,
                           reward_distribution_t& args) {
    // 1.
    const auto id_class = static_cast<std::uint32_t>(record.id()) >> 24;
    // The class is the id's top byte: 0x02000010 has class 2 and passes. Other classes leave
    // before the roll and so take no draw from the item generator.
    if (id_class != 2 && id_class != 3 && id_class != 4 && id_class != 6) {
        return;
    }
    // 2. tavrin::chance draws nothing at p <= 0 or p >= 1.
    if (!tavrin::chance(state().item_generator, info::interpolated_rate(record, level))) {
        return;
    }
    // 3.
    const info::unitinf_t* unit = info::find_unitinf(record.id());
    // The roll comes before this lookup, so a missing unit, a barred unit or a closed slot loses
    // the item without changing the draws that later records get.
    if (unit == nullptr) {
        return;
    }
    // 4.
    if ((args.no_unique && (unit->u8_at(68) & 0x02) != 0) || (unit->u8_at(71) & 0x80) != 0) {
        return;
    }
    // 5.
    const int slot = reward_slot_of(*unit, args);
    if (slot < 0 || args.slots == nullptr) {
        return;
    }
    // 6.
    reward_slot_t& target = (*args.slots)[static_cast<std::size_t>(slot)];
    // An item for a closed slot is lost; it is not passed on to another slot.
    if (target.open) {
        target.items.insert(data::item_t(unit, 0));
    }
}

}  // namespace tavrin::battle
