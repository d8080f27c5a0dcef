// The bag scattered on the floor (kind 32) and its decision-code test.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "base/log.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/defeat/defeat_support.h"
#include "battle/rules/logic/action/item_loss/item_loss_actions.h"
#include "battle/rules/logic/action/item_loss/item_loss_shared.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/bttext.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t drop_protect_kind = 12;
constexpr std::int32_t drop_floor_mode = 6;
constexpr std::int32_t drop_event_code = 13;
constexpr std::int32_t drop_cleared_key = 109;
constexpr std::int32_t fragile_type = 0x21000061;

// Used by both the scatter and the usability test, so the two agree on which entries can fall.
bool drop_candidate(const data::item_t& entry) {
    return entry.info != nullptr && !entry.is_worn();
}

// Whether the unit's record has bit `mask` of byte 70.
bool drop_record_bit(const unit::unit_t& unit, std::uint8_t mask) {
    return unit.record != nullptr && (unit.record->u8_at(70) & mask) != 0;
}

// Reads the item's record without a null test, so callers must check `info` first.
bool fragile(const data::item_t& item) {
    const std::int32_t kind = item.kind();
    return kind >= 6 && kind <= 10 && item.info->appearance_id() == fragile_type;
}

// Step 8: the fragile dropped items that break.
void break_fragile(state_t& system, game_link_t& game, std::vector<dropped_item_t>& drops) {
    // One entry per piece.
    std::vector<std::size_t> pieces;
    // Each piece of a stack gets its own index, so larger stacks are more likely to be picked. A
    // fragile stack of 3 at drop 0 and a single one at drop 2 give 0, 0, 0, 2.
    for (std::size_t i = 0; i < drops.size(); ++i) {
        const auto* item = dynamic_cast<const unit::litem_t*>(drops[i].object.get());
        if (item == nullptr || item->item.info == nullptr || !fragile(item->item)) {
            continue;
        }
        const std::int32_t size = item->item.count();
        for (std::int32_t k = 0; k < size; ++k) {
            pieces.push_back(i);
        }
    }
    const std::int32_t broken = roll_count(system, static_cast<std::int32_t>(pieces.size()));
    if (broken <= 0) {
        return;
    }
    data::dungeon_stream_t stored = data::second_stream(game.dungeon_for_change());
    // The shuffle runs on a copy taken before the step, so the stored stream moves once however
    // many pieces there are.
    Xorshift::xorshift_t<32> local = stored.copy();
    stored.advance();
    shuffle_with_stream(local, pieces);
    for (std::int32_t k = 0; k < broken && static_cast<std::size_t>(k) < pieces.size(); ++k) {
        dropped_item_t& drop = drops[pieces[static_cast<std::size_t>(k)]];
        auto* item = dynamic_cast<unit::litem_t*>(drop.object.get());
        if (item == nullptr || drop.count >= 1) {
            continue;
        }
        if (!item->item.is_unique() && item->item.stack > 1) {
            --item->item.stack;
            --drop.count;
        } else {
            // Turns the pieces already lost into the final count, with the sign marking the item
            // as gone. A stack of 3 picked three times goes 0, -1, -2 and then 2 + 1 = 3. The
            // caller breaks items before it records the drops because record_drops reads these
            // counts.
            drop.count = -drop.count + 1;
            if (system.lowers != nullptr) {
                // The drop's shared pointer keeps the object alive after the erase, so
                // record_drops can still read its serial.
                system.lowers->erase_by_serial(item->serial);
                system.lowers->touch();
            }
        }
    }
}

}  // namespace

drop_items_t::~drop_items_t() = default;

std::int32_t drop_items_t::count_draw(std::uint32_t span) {
    // The full range comes back as a raw output, read unsigned.
    const RandomRangePair range{0, static_cast<std::int32_t>(span)};
    if (count_state != nullptr) {
        return RandomRange(range, *count_state);
    }
    if (shared_count != nullptr) {
        return shared_count(range);
    }
    LogPrintfW(u"error: battle: the item drop has no count generator; the lowest count holds");
    return 0;
}

// The bag shuffle comes first, then the count draw, then the breaking; changing this order changes
// the results for the same generator states. The shuffle, and the count draw when the range is
// open, are spent even if no entry can fall.
bool drop_items_t::compute(act::subject_t& subject, target_t& target) {
    unit::unit_t* unit = target.unit;
    // 1.
    if (subject.hit() < 2 || unit == nullptr || unit->raw_hp() < 1.0 ||
        drop_record_bit(*unit, 0x02) || !is_player_character(*unit)) {
        return false;
    }
    const bool quiet = row->i32_at(40) != 0;
    // 2.
    if (unit->has_passive(drop_protect_kind)) {
        if (!quiet) {
            subject.hit() = 1;
        }
        return false;
    }
    game_link_t* game = system != nullptr ? system->game() : nullptr;
    if (game == nullptr) {
        return false;
    }
    // 3.
    data::item_list_t& bag = game->bag_for_change();
    std::vector<std::size_t> order(bag.entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    {
        data::dungeon_stream_t stream = data::count_roll_stream(game->dungeon_for_change());
        Xorshift::xorshift_t<32> generator = stream.copy();
        shuffle_with_stream(generator, order);
        // Stores the generator as the shuffle left it, so this stream moves by all the draws made,
        // unlike the single step in break_fragile.
        stream.store(generator);
    }
    // 4. The span is taken in 64 bits; below 1: no limit.
    const std::int32_t lo = row->i32_at(32);
    const std::int32_t hi = row->i32_at(36);
    std::int64_t count = lo;
    if (lo < hi) {
        // Widening first keeps the subtraction from overflowing when the bounds are far apart. For
        // 2 and 5 the span is 3, the draw gives 0 to 3 and the count 2 to 5. The draw is read back
        // as unsigned so that a large one is not taken as negative.
        const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(hi) - lo);
        count = lo + static_cast<std::int64_t>(static_cast<std::uint32_t>(count_draw(span)));
    }
    // Decided once, before the count is run down. With bounds 0 and 3, a draw of 0 therefore means
    // no limit, not zero items.
    const bool limited = count >= 1;
    // 5.
    std::vector<dropped_item_t> drops;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t index = order[k];
        if (index >= bag.entries.size() || !drop_candidate(bag.entries[index])) {
            continue;
        }
        const data::item_t entry = bag.entries[index];
        const std::optional<horizontal_t<std::int32_t>> cell =
            neighbour_cell_for_item(*system, *unit, entry);
        // Goes on to the next entry instead of stopping, because the cell test depends on the
        // item's id and kind. Entries skipped here or above do not use up the count.
        if (!cell.has_value()) {
            continue;
        }
        auto hold = std::make_shared<std::int32_t>(0);
        const placed_lower_t placed =
            system->add_floor_item(entry.info, *cell, drop_floor_mode, entry, hold);
        // Mended: the entry leaves the bag only once its floor item exists.
        if (placed.object == nullptr) {
            continue;
        }
        drops.push_back({placed.object, *cell, 0, entry.id, std::shared_ptr<void>(hold)});
        bag.entries.erase(bag.entries.begin() + static_cast<std::ptrdiff_t>(index));
        // Closes the gap the erase left: indexes above the removed one drop by one. With the order
        // 2, 0, 3, removing 2 turns the later 3 into 2 and leaves 0 alone.
        for (std::size_t later = k + 1; later < order.size(); ++later) {
            if (order[later] > index) {
                --order[later];
            }
        }
        if (limited && --count == 0) {
            break;
        }
    }
    // 6.
    const bool from_object = use != nullptr && use->source_record != nullptr;
    // Stands before the test for an empty list, so the code is added even when nothing fell. A use
    // from a battle object adds it despite the quiet flag.
    if ((!quiet || from_object) && drop_record_bit(*unit, 0x20) && (act->flag & 0x01u) != 0) {
        subject.result_codes.push_back(drop_event_code);
    }
    // 7.
    if (drops.empty()) {
        return false;
    }
    // 8.
    break_fragile(*system, *game, drops);
    // 9, 10.
    record_drops(*act, unit->footprint, drops);
    // 11.
    unit->clear_caches();
    if (std::u16string text = bttext::plain_text(drop_cleared_key, 0); !text.empty()) {
        act->add_show_log4_moved(act::log_text_t(text));
    }
    return true;
}

std::int32_t drop_items_usability(unit::unit_t&, unit::unit_t& target, const info::skillinf_t&,
                                  std::int32_t) {
    if (target.raw_hp() < 1.0 || target.is_record_flagged() || !is_player_character(target)) {
        return 2;
    }
    game_link_t* game = target.system != nullptr ? target.system->game() : nullptr;
    if (game == nullptr) {
        return 2;
    }
    const data::item_list_t& bag = game->bag();
    // An empty bag gives 2. Neither free neighbour cells nor the protecting passive are looked at,
    // so 0 does not promise that something will fall.
    return std::any_of(bag.entries.begin(), bag.entries.end(), &drop_candidate) ? 0 : 2;
}

}  // namespace tavrin::battle::logic
