// The burning of items (kind 18) and the clearing of floor objects
// (kind 19).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/hud/hud_suborders.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/item_loss/item_loss_actions.h"
#include "battle/rules/logic/action/item_loss/item_loss_shared.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t burn_line_key = 91;
constexpr std::int32_t burnable_type = 0x21000062;

// Burnable entries of one item id: their total weight and {weight, index}
// in list order.
struct burn_group_t {
    // Sum of the stacks, so it equals the number of pieces held under the id, even when they lie
    // in several entries.
    double total = 0.0;
    std::vector<weighted_entry_t<std::size_t>> entries;
};
using burn_groups_t = std::map<std::int32_t, burn_group_t>;

// Empty stacks are refused so that each listed entry has a weight above zero.
bool burnable(const data::item_t& entry) {
    return !entry.is_unique() && entry.info != nullptr &&
           entry.info->appearance_id() == burnable_type && entry.stack > 0;
}

template <class Entries>
burn_groups_t burn_groups_of(const Entries& entries) {
    burn_groups_t groups;
    std::size_t index = 0;
    for (const data::item_t& entry : entries) {
        if (burnable(entry)) {
            // The weight is the stack, so each piece counts alike: stacks of 3 and 1 hold 3 and 1
            // of a total of 4.
            const double weight = static_cast<double>(entry.stack);
            burn_group_t& group = groups[entry.id];
            group.total += weight;
            group.entries.push_back({weight, index});
        }
        // Counted for skipped entries as well, so the stored index addresses the original list and
        // not the burnable ones.
        ++index;
    }
    return groups;
}

// The groups' lists joined in id order; the chosen entry's list index, or
// none for no group.
const std::size_t* burn_choice(Xorshift::xorshift_t<32>& generator, const burn_groups_t& groups,
                               std::vector<weighted_entry_t<std::size_t>>& joined) {
    joined.clear();
    for (const auto& [id, group] : groups) {
        joined.insert(joined.end(), group.entries.begin(), group.entries.end());
    }
    return weighted_choice(generator, joined);
}

bool is_clearing_safe_trap(const unit::lower_t& object) {
    return is_safe_trap(object);
}

}  // namespace

// ---- cremation_t

cremation_t::~cremation_t() = default;

// Decides how many burns one victim suffers. The first chance settles whether there are any; then,
// with 0.3 for two and 0.1 for three, t is 0.4 and the last chance 0.25, which gives three burns
// at 0.1, two at 0.3 and one at 0.6.
std::int32_t cremation_t::burn_count(Xorshift::xorshift_t<32>& generator) {
    if (!tavrin::chance(generator, static_cast<double>(row->f32_at(52)))) {
        return 0;
    }
    // When the row burns only the user's own items, the result is never above 1.
    if (row->i32_at(32) == 0) {
        const double two = static_cast<double>(row->f32_at(56));
        const double three = static_cast<double>(row->f32_at(60));
        const double t = two + three;
        // The test for t above zero also protects the division in the next chance.
        if (t > 0.0 && tavrin::chance(generator, t)) {
            return tavrin::chance(generator, three / t) ? 3 : 2;
        }
    }
    return 1;
}

// Turns the burned tally of one victim into output, all lines before all pops, and empties it. It
// must run after each victim, or the next one would be credited with these items. An empty tally
// writes nothing.
void cremation_t::report_burned(const unit::unit_t& unit) {
    const bool self_only = row->i32_at(32) != 0;
    for (const auto& [id, count] : burned) {
        bttext::message_t message(bttext::plain_text(burn_line_key, 0));
        replace_unit_tag(message, unit);
        message.set_by_id(id);
        message.set_num(count);
        act::log_text_t text(message.str());
        if (self_only) {
            act->add_show_log3_moved(std::move(text));
        } else {
            act->add_show_log6_moved(std::move(text));
        }
    }
    for (const auto& [id, count] : burned) {
        // The variant goes with the log moment used above: 3 beside the log3 lines, 6 beside the
        // log6 lines. Each id gets one pop however many pieces burnt; the count appears only in
        // the line.
        std::unique_ptr<act::burn_item_t<0>> pop;
        if (self_only) {
            pop = std::make_unique<act::burn_item_t<3>>();
        } else {
            pop = std::make_unique<act::burn_item_t<6>>();
        }
        pop->unit = unit.serial;
        pop->item = {unit.footprint.x0, unit.footprint.y0};
        pop->second_kind = id;
        act->push_suborder(std::move(pop));
    }
    burned.clear();
}

// Gathers the victims first, then burns for the player's side and after that for the enemies in
// target order. All draws come from one local generator, so changing this order changes who loses
// what.
bool cremation_t::global_before_compute(target_list_t& targets) {
    const bool self_only = row->i32_at(32) != 0;
    unit::unit_t* acting = user != nullptr ? user->unit : nullptr;
    // 1.
    unit::unit_t* player_victim = nullptr;
    std::vector<unit::enemy_unit_t*> enemy_victims;
    if (self_only) {
        if (acting == nullptr || !is_player_character(*acting)) {
            return true;
        }
        player_victim = acting;
    } else {
        for (const auto& target : targets) {
            unit::unit_t* unit = target != nullptr ? target->unit : nullptr;
            if (unit == nullptr) {
                continue;
            }
            if (is_player_character(*unit)) {
                // A later player character replaces an earlier one, so the bag is burnt at most
                // once per act.
                player_victim = unit;
            } else if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(unit);
                       enemy != nullptr &&
                       enemy->any_carried_item([](const data::item_t&) { return true; })) {
                enemy_victims.push_back(enemy);
            }
        }
    }
    game_link_t* game = system != nullptr ? system->game() : nullptr;
    // Left before the stored stream is touched, so an act without a game moves no generator.
    if (game == nullptr) {
        return true;
    }
    // 2. One step of the stored stream per act; the draws use the copy.
    data::dungeon_stream_t stored = data::critical_stream(game->dungeon_for_change());
    // Copied before the step, so the draws start from the state found on entry, and the stored
    // stream moves on by one however many are made.
    Xorshift::xorshift_t<32> local = stored.copy();
    stored.advance();
    std::vector<weighted_entry_t<std::size_t>> joined;
    // 3.
    if (player_victim != nullptr) {
        const std::int32_t n = burn_count(local);
        if (n > 0) {
            data::item_list_t& bag = game->bag_for_change();
            const bool bag_use = acting != nullptr && is_player_character(*acting) &&
                                 use != nullptr && use->item_id != 0 && use->is_bag_use();
            for (std::int32_t burn = 0; burn < n; ++burn) {
                // Grouped anew for each burn, because the last one changed a stack or erased an
                // entry and shifted the indices behind it.
                burn_groups_t groups = burn_groups_of(bag.entries);
                if (bag_use) {
                    // The last piece of the item in use is never burnt.
                    const auto in_use = groups.find(use->item_id);
                    // The total covers all entries of the id: with 2 pieces, one may burn, and
                    // then the remaining 1 takes the whole group out of the next draw.
                    if (in_use != groups.end() && in_use->second.total <= 1.0) {
                        groups.erase(in_use);
                    }
                }
                const std::size_t* chosen = burn_choice(local, groups, joined);
                // Nothing burnable is left, so the remaining burns are dropped and those already
                // made are still reported.
                if (chosen == nullptr || *chosen >= bag.entries.size()) {
                    break;
                }
                data::item_t& entry = bag.entries[*chosen];
                // Counted before the erase below, which would leave the reference to the entry
                // dangling.
                ++burned[entry.id];
                if (entry.stack > 1) {
                    --entry.stack;
                } else {
                    bag.entries.erase(bag.entries.begin() + static_cast<std::ptrdiff_t>(*chosen));
                }
            }
            report_burned(*player_victim);
        }
    }
    // 4. Enemies lose whole entries.
    for (unit::enemy_unit_t* enemy : enemy_victims) {
        const std::int32_t n = burn_count(local);
        for (std::int32_t burn = 0; burn < n; ++burn) {
            // Collected again for each burn, since the previous one took an entry away and moved
            // the positions.
            std::vector<data::item_t> carried;
            enemy->any_carried_item([&carried](const data::item_t& entry) {
                carried.push_back(entry);
                // Answering false keeps the visit going, so that each carried item is copied.
                return false;
            });
            const burn_groups_t groups = burn_groups_of(carried);
            const std::size_t* chosen = burn_choice(local, groups, joined);
            if (chosen == nullptr || *chosen >= carried.size()) {
                break;
            }
            const std::int32_t id = carried[*chosen].id;
            std::size_t position = 0;
            // The predicate counts its calls and accepts the chosen one: index 2 is taken on the
            // third call. This needs both visits to go through the items in the same order.
            const data::item_t taken = enemy->take_carried_item_if(
                [&position, wanted = *chosen](data::item_t&) { return position++ == wanted; });
            if (taken.id == id) {
                // An entry counts as one whatever its stack, so losing a stack of 3 reports 1.
                ++burned[id];
            }
        }
        report_burned(*enemy);
    }
    // 5.
    return true;
}

// ---- remove_t

remove_t::~remove_t() = default;

// Clears floor objects by kind. Kinds 3 and 12 stay in any case, kinds 4, 5 and 6 to 11 each need
// their flag, and other kinds, including 0 for an object without a record, need none. Flags 0x18,
// for example, let kinds 4 and 5 go but keep 6.
bool remove_t::global_before_compute(target_list_t&) {
    const std::uint32_t flags = row->u32_at(32);
    // 1.
    const bool on_safe = user != nullptr && user->on_safe_trap();
    const unit::unit_t* acting = user != nullptr ? user->unit : nullptr;
    // 2, 3.
    std::vector<gameid::UNIT_ID> cleared;
    if (system != nullptr && system->lowers != nullptr) {
        lower_list_t& lowers = *system->lowers;
        const std::vector<std::uint32_t> erased = lowers.erase_where([&](unit::lower_t& object) {
            const std::int32_t kind = object.record != nullptr ? object.record->kind() : 0;
            if (kind == 3 || kind == 12) {
                return false;
            }
            if ((kind == 4 && (flags & 0x08u) == 0) || (kind == 5 && (flags & 0x10u) == 0) ||
                (kind >= 6 && kind <= 11 && (flags & 0x20u) == 0)) {
                return false;
            }
            // A user standing on a safe trap clears only the objects on its own cell, and the
            // check below is not applied to them.
            if (on_safe) {
                return acting != nullptr && object.x == acting->footprint.x0 &&
                       object.y == acting->footprint.y0;
            }
            // Elsewhere a cell with a safe trap shields everything on it, the trap included.
            return !lowers.any_at_cell(lowers.cell_index(object.x, object.y),
                                       &is_clearing_safe_trap);
        });
        cleared.assign(erased.begin(), erased.end());
        // 4. erase_where moved the list's counter once (skipping 0).
        if (!cleared.empty()) {
            act->add_erase_actors(std::move(cleared));
        }
    }
    // 5.
    if (const std::int32_t key = row->i32_at(36); key != 0) {
        act->add_show_log5_moved(act::log_text_t(bttext::plain_text(key, 0)));
    }
    return true;
}

bool remove_t::compute(act::subject_t& subject, target_t& target) {
    const unit::unit_t* unit = target.unit;
    // The null test has to come before the unit is read. What remains is a hit, living unit that
    // is not on the ally side and lacks foe bit 0x02, and only under a row with flag 0x02.
    if (subject.hit() < 2 || (row->u32_at(32) & 0x02u) == 0 || unit == nullptr ||
        unit->raw_hp() < 1.0 || unit->side.ally != 0 || (unit->side.foe & 0x02u) != 0) {
        return false;
    }
    // Replaces the whole state with the top bit alone, which as a signed value is the smallest
    // 32-bit integer.
    subject.state = static_cast<std::int32_t>(0x80000000u);
    auto hide = std::make_unique<act::hide_actor_t>();
    hide->unit = unit->serial;
    hide->first_flag = true;
    hide->second_flag = false;
    hide->keep_token = true;
    // The act takes ownership here, so the fields must be filled in before this call.
    act->push_suborder(std::move(hide));
    return true;
}

}  // namespace tavrin::battle::logic
