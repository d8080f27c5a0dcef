// Equipment dropped on the floor (kind 68) or taken off (kind 70), with
// their shared hit test.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/item_loss/item_loss_actions.h"
#include "battle/rules/logic/action/item_loss/item_loss_shared.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/action/vitals/hit_roll.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/free_cells.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "field/floor/implement.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t equip_dropped_key = 226;
constexpr std::int32_t equip_taken_off_key = 233;
constexpr std::int32_t equip_floor_mode = 6;

// A cell the dropped equipment may fall on, with its weight.
struct equip_candidate_t {
    double weight = 0.0;
    horizontal_t<std::int32_t> cell;
};

double equip_rate(const info::skillinf_t& row) {
    return static_cast<double>(row.f32_at(52));
}

// The result is a rank, since candidates are sorted with the lowest weight first: the ring at
// distance 1 is tried first, then 2 and 3, then the unit's own cell with 4, then the rest of the
// floor, which shares 5. A larger number here makes a cell less likely to be used.
std::int32_t equip_distance_weight(std::int32_t d) {
    if (d == 0) {
        return 4;
    }
    return d <= 3 ? d : 5;
}

std::u16string equip_line(std::int32_t key, const data::item_t& entry) {
    bttext::message_t message(bttext::plain_text(key, 0));
    message.set_item(entry);
    return message.str();
}

// The shuffle's generator: a copy of a computer-controlled user's first
// stream; for any other user a copy of the battle's rule generator, which
// moves one step.
Xorshift::xorshift_t<64> equip_shuffle_generator(state_t& system, unit::unit_t* acting) {
    if (acting != nullptr && dynamic_cast<unit::npc_unit_t*>(acting) != nullptr) {
        return ai_of(*acting)->stream[0];
    }
    // Mended: the player or an object has no stream of its own.
    if (system.state().rules_generator == nullptr) {
        return Xorshift::xorshift_t<64>(0u, 0u);
    }
    // The copy is taken before the step, so the shuffle starts from the state the generator had on
    // entry. However many draws the shuffle makes, the battle's generator moves by one.
    const Xorshift::xorshift_t<64> copy = *system.state().rules_generator;
    system.state().rules_generator->next();
    return copy;
}

}  // namespace

// ---- drop_or_unequip_t

drop_or_unequip_t::~drop_or_unequip_t() = default;

bool drop_or_unequip_t::is_hit(target_t& target) {
    return hit_code(target) == 0;
}

std::int32_t drop_or_unequip_t::hit_code(target_t& target) {
    const unit::unit_t* unit = target.unit;
    if (unit == nullptr || !is_player_character(*unit)) {
        return 1;
    }
    game_link_t* game = system != nullptr ? system->game() : nullptr;
    if (game == nullptr) {
        return 1;
    }
    const data::item_list_t& bag = game->bag();
    const std::int32_t slots = row->i32_at(32);
    const std::int32_t owner = unit->record_id();
    // The loop returns at the first slot that qualifies, so a single roll stands for the whole
    // mask. With mask 5 and nothing worn in slot 0, slot 1 is passed over as unnamed and slot 2
    // makes the roll.
    for (std::int32_t slot = 0; slot < 3; ++slot) {
        if ((slots & (1 << slot)) == 0) {
            continue;
        }
        const std::size_t position = bag.find_equipped(owner, slot);
        // A slot with nothing worn shows up as a position past the end of the bag, and this must
        // be tested before the position is handed to can_unequip. A piece that may not come off is
        // treated like an empty slot, and the next slot gets its turn.
        if (position >= bag.entries.size() || bag.can_unequip(position) != 0) {
            continue;
        }
        // A use from a battle object draws from the other hit selection.
        const std::int32_t selector =
            use != nullptr && use->source_record != nullptr ? 1 : target.hit_selector;
        return cached_hit_roll(*this, unit, system, equip_rate(*row), selector);
    }
    return 1;
}

// ---- drop_equip_t

drop_equip_t::~drop_equip_t() = default;

bool drop_equip_t::global_before_compute(target_list_t& targets) {
    target_t* decider = nullptr;
    for (const auto& target : targets) {
        if (target != nullptr && target->unit != nullptr && is_player_character(*target->unit)) {
            decider = target.get();
            break;
        }
    }
    game_link_t* game = system != nullptr ? system->game() : nullptr;
    // The hit test stands last, so without a deciding target or a game link no roll is made. Later
    // targets are not tried when the decider is missed.
    if (decider == nullptr || game == nullptr || !is_hit(*decider)) {
        return false;
    }
    unit::unit_t& unit = *decider->unit;
    const horizontal_t<std::int32_t> own{unit.footprint.x0, unit.footprint.y0};
    // 1.
    const bool near_own = row->i32_at(36) == 0 && row->i32_at(40) == 0;
    std::vector<equip_candidate_t> candidates;
    // The list then holds a single candidate, and a placed piece removes the candidate it used, so
    // at most one piece falls per call when both placement words are 0.
    if (near_own) {
        candidates.push_back({1.0, own});
    } else if (const stratum::implement_t* floor = floor_grid(*system); floor != nullptr) {
        // Both loops start at 1, so row 0 and column 0 are left out. From an own cell of (5, 5),
        // the cell (7, 4) has d = max(2, 1) = 2 and gets weight 2. Without a floor grid the list
        // stays empty and nothing falls.
        for (std::int32_t y = 1; y < floor->height(); ++y) {
            for (std::int32_t x = 1; x < floor->width(); ++x) {
                const std::int32_t d = std::max(std::abs(x - own.x), std::abs(y - own.y));
                candidates.push_back({static_cast<double>(equip_distance_weight(d)), {x, y}});
            }
        }
        Xorshift::xorshift_t<64> generator =
            equip_shuffle_generator(*system, user != nullptr ? user->unit : nullptr);
        shuffle_with_stream(generator, candidates);
        // The sort has to be stable: it keeps the shuffled order among cells of equal weight, so
        // the choice within one ring is random while the rings keep their rank.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const equip_candidate_t& a, const equip_candidate_t& b) {
                             return a.weight < b.weight;
                         });
    }
    // 2, 3. The bag from its last entry to its first.
    data::item_list_t& bag = game->bag_for_change();
    // A unit without an origin record gets owner 0, which the filter below refuses, so it loses
    // nothing.
    const std::int32_t owner = unit.origin_record != nullptr ? unit.origin_record->id() : 0;
    const std::int32_t mask = row->i32_at(32);
    std::vector<dropped_item_t> drops;
    std::vector<std::u16string> lines;
    // Going backwards lets the erase below shift only entries already visited, so no entry is
    // skipped. The decrement inside the test also handles an empty bag with the unsigned index.
    for (std::size_t i = bag.entries.size(); i-- > 0;) {
        const data::item_t& entry = bag.entries[i];
        const std::int32_t kind = entry.kind();
        // Kind 7 is tested against bit 0, kind 8 against bit 1 and kind 9 against bit 2, so mask 6
        // takes kinds 8 and 9 and leaves 7. Cursed pieces stay on whatever the mask says.
        if (!entry.is_unique() || entry.owner == 0 || entry.owner != owner ||
            !data::is_equipment_kind(kind) || entry.is_cursed() ||
            (mask & (1 << (kind - 7))) == 0) {
            continue;
        }
        const placement_query_t query{0, kind, 1, entry.info->id(), system};
        for (auto candidate = candidates.begin(); candidate != candidates.end(); ++candidate) {
            horizontal_t<std::int32_t> cell = candidate->cell;
            if (near_own) {
                const free_cell_t found =
                    find_nearby_free_cell(cell, unit.dir, query, &can_occupy_query);
                if (!found.found) {
                    continue;
                }
                cell = found.cell;
            } else if (!can_occupy(*system, cell, entry.info->id(), 1, kind, false)) {
                continue;
            }
            // The floor item needs its own copy: it must belong to nobody while the bag's entry
            // keeps its owner until the placement succeeds. The log line and the drop's id are
            // read from the copy too.
            data::item_t fallen = entry;
            fallen.owner = 0;
            // The same token goes to the floor item and, through the drop, to the entry
            // record_drops makes for it.
            auto hold = std::make_shared<std::int32_t>(0);
            const placed_lower_t placed =
                system->add_floor_item(entry.info, cell, equip_floor_mode, fallen, hold);
            // Mended: the piece comes off and leaves the bag only once its
            // floor item exists.
            if (placed.object == nullptr) {
                // Gives up on this piece without trying another cell. It stays worn, and the
                // candidate remains available to the next piece.
                break;
            }
            lines.push_back(equip_line(equip_dropped_key, fallen));
            drops.push_back({placed.object, cell, 0, fallen.id, std::shared_ptr<void>(hold)});
            bag.entries.erase(bag.entries.begin() + static_cast<std::ptrdiff_t>(i));
            game->equipment_changed();
            // A used cell leaves the list so that no second piece is aimed at it. The erase
            // invalidates the loop's iterators, so the break must follow at once.
            candidates.erase(candidate);
            break;
        }
    }
    // Leaving here keeps record_drops from making an empty scatter record.
    if (drops.empty()) {
        return false;
    }
    // 4.
    record_drops(*act, unit.footprint, drops);
    unit.clear_caches();
    for (std::u16string& line : lines) {
        act->add_show_log4_moved(act::log_text_t(line));
    }
    return true;
}

// ---- unequip_t

unequip_t::~unequip_t() = default;

bool unequip_t::compute(act::subject_t& subject, target_t& target) {
    unit::unit_t* unit = target.unit;
    game_link_t* game = system != nullptr ? system->game() : nullptr;
    // The cheap tests come before is_hit, so a target below grade 2 costs no roll. One hit covers
    // all masked slots, and the loop below then takes off each piece that may come off.
    if (subject.hit() < 2 || unit == nullptr || game == nullptr || !is_hit(target) ||
        !is_player_character(*unit)) {
        return false;
    }
    const std::int32_t mask = row->i32_at(32);
    const std::int32_t owner = unit->record_id();
    std::vector<std::u16string> lines;
    for (std::int32_t slot = 0; slot < 3; ++slot) {
        if ((mask & (1 << slot)) == 0) {
            continue;
        }
        const data::item_list_t& seen = game->bag();
        const std::size_t position = seen.find_equipped(owner, slot);
        if (position >= seen.entries.size() || seen.can_unequip(position) != 0) {
            continue;
        }
        data::item_list_t& bag = game->bag_for_change();
        lines.push_back(equip_line(equip_taken_off_key, bag.entries[position]));
        // Clearing the owner is all that taking off means here. The entry stays in the bag, so no
        // index shifts, unlike in drop_equip_t, where the piece leaves the bag.
        bag.entries[position].owner = 0;
        game->equipment_changed();
    }
    if (lines.empty()) {
        return false;
    }
    unit->clear_caches();
    for (std::u16string& line : lines) {
        act->add_show_log4_moved(act::log_text_t(line));
    }
    return true;
}

}  // namespace tavrin::battle::logic
