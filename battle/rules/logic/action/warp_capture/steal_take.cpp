/*
 * Moves items and money between the party and its enemies when one unit robs another. steal_t
 * handles items and take_t money, along the same path: is_hit settles the outcome per target unit
 * and remembers it, compute branches on the victim's side, and the robber is credited and the
 * target marked. The party shares one bag and one money value, reached through the game link,
 * while an enemy holds its own. Bag and floor picks draw from the loot stream, so the order of
 * draws is part of the result. steal_worth and take_worth judge a target beforehand with the same
 * basic tests.
 */
#include "battle/rules/logic/action/warp_capture/steal_take.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/battle_link.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/skill_records.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t st_money_type = 0x21000060;
constexpr std::int32_t st_protect_kind = 12;
constexpr std::int32_t st_untouchable_group = 0x24000019;
constexpr std::int32_t st_money_variable = 3;
constexpr std::int32_t st_money_cap_cell = 9;
constexpr std::int32_t st_money_cap_default = 99999999;
constexpr std::int32_t st_escape_turns = 10;
constexpr double st_worn_weight = 20.0;
// The limit of a 32-bit value kept in 64 bits, so that room and sums are worked out wide and
// narrowed at the end.
constexpr std::int64_t st_enemy_money_max = std::numeric_limits<std::int32_t>::max();

constexpr std::int32_t key_stolen_by_enemy = 92;
constexpr std::int32_t key_item_taken = 154;
constexpr std::int32_t key_steal_failed = 179;
constexpr std::int32_t key_party_money = 221;
constexpr std::int32_t key_enemy_money = 222;
constexpr std::int32_t key_take_failed = 223;

bool st_untouchable(const unit::unit_t& unit) {
    const bool object_like = unit.record != nullptr && (unit.record->u8_at(70) & 0x02u) != 0;
    // The group protects units of the enemy side alone; the record bit protects a unit of either
    // side.
    return object_like || (unit.side.foe != 0 && unit.has_group(st_untouchable_group));
}

// The thief's record has bit 1 of byte 72: it takes only money items.
bool st_money_only(const unit::unit_t& thief) {
    return thief.record != nullptr && (thief.record->u8_at(72) & 0x02u) != 0;
}

std::int32_t st_type_code(const data::item_t& item) {
    // An item without a record gets 0, which is neither the money type nor a key of the steal
    // weights.
    return item.info != nullptr ? item.info->i32_at(8) : 0;
}

// has_loot and steal_from_bag both leave these items out. The two must agree, or a hit could be
// promised on a bag whose sole content cannot be picked.
bool st_worn_cursed(const data::item_t& item) {
    return item.is_worn() && item.is_cursed();
}

game_link_t* st_game(const unit::unit_t& unit) {
    return unit.system != nullptr ? unit.system->game() : nullptr;
}

std::int64_t st_party_money(const unit::unit_t& unit) {
    const game_link_t* game = st_game(unit);
    // The count is checked before the value is read, so a link with too few values reads as no
    // money.
    if (game == nullptr || game->int_value_count() <= st_money_variable) {
        return 0;
    }
    return game->int_value(st_money_variable);
}

std::int64_t st_money_cap() {
    return config::get_int(st_money_cap_cell, st_money_cap_default);
}

unit::enemy_unit_t* st_enemy(unit::unit_t* unit) {
    return dynamic_cast<unit::enemy_unit_t*>(unit);
}
const unit::enemy_unit_t* st_enemy(const unit::unit_t* unit) {
    return dynamic_cast<const unit::enemy_unit_t*>(unit);
}

// The enemy's money when it is known (set), else none.
bool st_known_money(const unit::enemy_unit_t& enemy, std::int32_t& money) {
    // money_of without a money row answers the set money, 0 when unset; a
    // set money of 0 reads as unknown, which both callers treat alike.
    money = enemy.money_of(nullptr);
    return money > 0;
}

void st_raise_escape(unit::unit_t& thief) {
    if (ai_t* ai = ai_of(thief)) {
        // Raises the count to at least 10 and never shortens it: 4 becomes 10, 15 stays 15.
        ai->escape_turns = std::max(ai->escape_turns, st_escape_turns);
    }
}

void st_line(act::action_t* act, bttext::message_t& message) {
    std::u16string text = message.str();
    // Robbing works without an act as well; the line is then dropped, as is one whose text came
    // out empty.
    if (act != nullptr && !text.empty()) {
        act->add_show_log4_moved(act::log_text_t(text));
    }
}

void st_unit_line(act::action_t* act, std::int32_t key, const unit::unit_t& unit) {
    bttext::message_t message(bttext::plain_text(key, 0));
    replace_unit_tag(message, unit);
    st_line(act, message);
}

void st_item_line(act::action_t* act, std::int32_t key, const data::item_t& item) {
    bttext::message_t message(bttext::plain_text(key, 0));
    message.set_item(item);
    st_line(act, message);
}

// "<str>" = the amount formatted "%d".
void st_money_line(act::action_t* act, std::int32_t key, std::int64_t amount) {
    bttext::message_t message(bttext::plain_text(key, 0));
    const std::string digits = std::to_string(amount);
    // Decimal digits and the minus sign are ASCII, so widening them one by one gives correct
    // UTF-16.
    const std::u16string text(digits.begin(), digits.end());
    message.replace(6, std::u16string_view(text));
    st_line(act, message);
}

// A bag candidate: its position and weight.
struct st_candidate_t {
    double weight = 0.0;
    std::size_t position = 0;
};

// The item types an enemy without loot may yield, drawn uniformly.
constexpr std::array<std::int32_t, 13> st_drop_types = {
    0x21000020, 0x21000021, 0x21000022, 0x21000023, 0x21000024, 0x21000030, 0x21000030,
    0x21000040, 0x21000060, 0x21000061, 0x21000061, 0x21000062, 0x21000062};
constexpr std::int32_t st_drop_chance_cell = 97;
constexpr double st_drop_chance_default = 0.1;

// The battle's acquisition generators for the identification and the
// appends of an item the steal makes.
class st_acquisition_link_t final : public data::battle_link_t {
public:
    // Holds a reference to the battle state, so a link must not outlive it; st_floor_item keeps
    // one on its stack for the length of the call.
    explicit st_acquisition_link_t(state_t& system) : system_(system) {}
    bool battle_running() const override { return true; }
    generator_set_t* live_generators() override { return &system_.state().acquisition_generators; }

private:
    state_t& system_;
};

// A new entry of `record` as the floor gives it: a stackable item with the
// record's count and identified as met, equipment with its appends rolled
// for the floor.
data::item_t st_floor_item(state_t& system, const info::unitinf_t& record) {
    data::item_t item(&record, 0);
    st_acquisition_link_t link(system);
    const std::int32_t kind = record.kind();
    const std::int32_t difficulty = system.difficulty != nullptr ? system.difficulty->id() : 0;
    // Kinds 7 to 9 return early with rolled appends and skip the identify call below. Without a
    // floor record they fall through to it and keep the stack they were built with.
    if (kind >= 7 && kind <= 9) {
        if (const info::floorinf_t* floor = system.item_floor_record(); floor != nullptr) {
            item.roll_appends(link, *floor, system.state().acquisition_generators, difficulty, 0,
                              0);
            return item;
        }
    } else if (kind >= 6 && kind <= 11) {
        // Reached by kinds 6, 10 and 11, since 7 to 9 took the branch above; other kinds go
        // straight to identify.
        item.stack = record.i32_at(28);
    }
    item.identify(link, system.state().acquisition_generators, 0, 0);
    return item;
}

// The loot of an enemy that carries nothing: a chance on the loot stream
// (configuration cell 97), then a type from the drop type table and an item
// of that type from the floor's drop rows by weight, all on that stream.
data::item_t st_floor_drop(state_t& system, game_link_t& game) {
    data::dungeon_stream_t stream = data::loot_stream(game.dungeon_for_change());
    // The chance is drawn before anything else, so a failed one uses no further draws. The empty
    // item returned tells steal_from_enemy to try its next source.
    if (!stream.chance(config::get_double(st_drop_chance_cell, st_drop_chance_default))) {
        return {};
    }
    // Types listed twice in the table come up twice as often: 0x21000061 has 2 chances in 13,
    // 0x21000040 has 1 in 13.
    const std::int32_t type = st_drop_types[stream.uniform_below(st_drop_types.size())];
    const std::int32_t difficulty = system.difficulty != nullptr ? system.difficulty->id() : 0;
    const info::floorinf_t* floor = system.floor_record();
    // Without a floor record the list for level 0 is used.
    const info::weighted_ids_t drops =
        info::floor_drop_list(difficulty, floor != nullptr ? floor->level() : 0);
    std::vector<info::weighted_id_t> rows;
    double total = 0.0;
    for (const info::weighted_id_t& entry : drops.entries) {
        const info::unitinf_t* record = info::find_unitinf(entry.id);
        // The total adds up the kept rows alone, so the weights are relative within the drawn
        // type, not within the floor's whole list.
        if (record != nullptr && record->i32_at(8) == type) {
            rows.push_back(entry);
            total += entry.weight;
        }
    }
    // Sorting by id makes the pick independent of the order in which the list arrives: the same
    // stream state then leads to the same item.
    std::sort(
        rows.begin(), rows.end(),
        [](const info::weighted_id_t& a, const info::weighted_id_t& b) { return a.id < b.id; });
    if (rows.empty()) {
        return {};
    }
    // With weights 3 and 1 the total is 4; a draw of 0.8 gives 3.2, which the first row does not
    // exceed, so 0.2 is left and the second row is taken.
    double r = stream.uniform_real() * total;
    // As the bag steal's walk: one that passes every row by rounding takes
    // the last.
    const info::weighted_id_t* chosen = &rows.back();
    for (const info::weighted_id_t& row : rows) {
        if (row.weight > r) {
            chosen = &row;
            break;
        }
        r -= row.weight;
    }
    const info::unitinf_t* record = info::find_unitinf(chosen->id);
    return record != nullptr ? st_floor_item(system, *record) : data::item_t{};
}

// An item id of the configuration's weighted value pairs (the four-entry
// pairs in a dungeon mode), drawn on the battle's rules generator; an entry
// only for an item record of kind 6 to 11.
data::item_t st_value_pair_item(state_t& system) {
    // This draw uses the rules generator, not the loot stream, and without that generator there is
    // no item.
    if (system.state().rules_generator == nullptr) {
        return {};
    }
    const bool four_entry = system.floor_state != nullptr && system.floor_state->dungeon_mode != 0;
    const std::int32_t id =
        data::pick_weighted_config_value(*system.state().rules_generator, four_entry);
    const info::unitinf_t* record = info::find_unitinf(id);
    if (record == nullptr || record->kind() < 6 || record->kind() > 11) {
        return {};
    }
    // The entry is returned as constructed: unlike st_floor_item, this path neither rolls appends
    // nor identifies it.
    return data::item_t(record, 0);
}

}  // namespace

double steal_weight(std::int32_t type_code) {
    // Built on first use and kept for the run.
    static const std::map<std::int32_t, double> weights = {
        {0x21000020, 3.0},  {0x21000021, 3.0},  {0x21000022, 3.0},  {0x21000023, 3.0},
        {0x21000024, 3.0},  {0x21000030, 6.0},  {0x21000040, 10.0}, {0x21000050, 3.0},
        {0x21000060, 20.0}, {0x21000061, 10.0}, {0x21000062, 1.0},  {0x21000063, 10.0}};
    const auto found = weights.find(type_code);
    // An unlisted type weighs 0, and steal_from_bag leaves such an item out unless it is worn, as
    // worn items get a fixed weight.
    return found != weights.end() ? found->second : 0.0;
}

// Checks who may rob whom, not whether there is anything to take; that is has_loot. A player unit
// cannot be the thief and a companion cannot be the victim, but a companion may steal for the
// party.
bool can_steal(const unit::unit_t& thief, const unit::unit_t& victim) {
    if (st_untouchable(victim) || (thief.side.ally & unit::side_t::ally_player) != 0 ||
        (victim.side.ally & unit::side_t::ally_valet) != 0) {
        return false;
    }
    if (thief.side.ally != 0) {
        const game_link_t* game = st_game(thief);
        // The party's loot goes into the shared bag, so a full bag rules the theft out before any
        // draw. The cast is there to call bag(), and nothing is changed through it.
        return game != nullptr && const_cast<game_link_t*>(game)->bag().below_limit();
    }
    const unit::enemy_unit_t* enemy = st_enemy(&thief);
    if (enemy == nullptr) {
        return false;
    }
    // An enemy thief must be empty-handed unless its side has bit 1, which lets it go on stealing
    // while it carries something.
    return (thief.side.foe & 0x02u) != 0 ||
           !enemy->any_carried_item([](const data::item_t&) { return true; });
}

// Tells whether the victim holds an item this thief could want. A victim on the party's side is
// judged by the shared bag, whichever member is targeted.
bool has_loot(const unit::unit_t& victim, const unit::unit_t& thief) {
    const bool money_only = st_money_only(thief);
    const auto fits = [money_only](const data::item_t& item) {
        // The record is tested for everyone, as an entry without one is no loot; the type matters
        // to a money-only thief alone.
        return item.info != nullptr && (!money_only || st_type_code(item) == st_money_type);
    };
    if (victim.side.ally == 0) {
        const unit::enemy_unit_t* enemy = st_enemy(&victim);
        const ai_t* ai = enemy != nullptr ? ai_of(const_cast<unit::unit_t&>(victim)) : nullptr;
        if (money_only && (ai == nullptr || !ai->robbed)) {
            return false;
        }
        return enemy != nullptr && enemy->any_carried_item(fits);
    }
    game_link_t* game = st_game(victim);
    if (game == nullptr) {
        return false;
    }
    const data::item_list_t& bag = game->bag();
    return std::any_of(bag.entries.begin(), bag.entries.end(), [&fits](const data::item_t& item) {
        return fits(item) && !st_worn_cursed(item);
    });
}

std::int64_t money_room(const unit::unit_t& unit) {
    if (unit.side.ally != 0) {
        // Room under the configured cap, never negative: with a cap of 99999999 and 99999000 held
        // it is 999, and a party already above the cap gets 0.
        return std::max<std::int64_t>(0, st_money_cap() - st_party_money(unit));
    }
    if (const unit::enemy_unit_t* enemy = st_enemy(&unit)) {
        std::int32_t money = 0;
        if (!st_known_money(*enemy, money)) {
            // An enemy whose money is unset or 0 has the full 32-bit range as room.
            return st_enemy_money_max;
        }
        return std::max<std::int64_t>(0, st_enemy_money_max - money);
    }
    // A unit that is neither on the party's side nor an enemy unit has no purse, so the room of 0
    // makes can_take refuse it.
    return 0;
}

bool can_take(const unit::unit_t& taker, const unit::unit_t& victim) {
    if (st_untouchable(victim) || (taker.side.ally & unit::side_t::ally_player) != 0 ||
        (victim.side.ally & unit::side_t::ally_valet) != 0 || money_room(taker) < 1) {
        return false;
    }
    if (const unit::enemy_unit_t* enemy = st_enemy(&taker); enemy != nullptr) {
        std::int32_t money = 0;
        // An enemy that already holds a set amount takes no more, however much room it has left.
        if (st_known_money(*enemy, money)) {
            return false;
        }
    }
    return true;
}

bool has_money(const unit::unit_t& victim, const info::skillinf_t& row) {
    // The amount is resolved at the victim's level, not the taker's; a result of 0 or less means
    // the skill takes nothing here, whatever the victim holds.
    const std::int32_t count = info::count_spec_resolve(row.count_spec(), victim.level());
    if (count <= 0) {
        return false;
    }
    if (victim.side.ally != 0) {
        return st_party_money(victim) > 0;
    }
    const unit::enemy_unit_t* enemy = st_enemy(&victim);
    return enemy != nullptr && enemy->money_of(&row) > 0;
}

// ---- steal_t

steal_t::~steal_t() = default;

// The memo is keyed by unit and stores 0 for a hit and 1 for a miss. The first answer stands for
// the life of the memo, so a later call is not affected by what compute has since removed.
bool steal_t::is_hit(target_t& target) {
    const auto found = hit_memo.find(target.unit);
    if (found != hit_memo.end()) {
        return found->second == 0;
    }
    const unit::unit_t* thief = user != nullptr ? user->unit : nullptr;
    const bool hit = thief != nullptr && target.unit != nullptr &&
                     can_steal(*thief, *target.unit) && target.reflected == 0 &&
                     target.evaded == 0 && target.evasion == 0 && has_loot(*target.unit, *thief);
    hit_memo[target.unit] = hit ? 0 : 1;
    return hit;
}

bool steal_t::compute(act::subject_t& subject, target_t& target) {
    // compute asks is_hit itself, so it does not depend on an earlier call; if there was one, the
    // remembered answer is used.
    if (subject.hit() < 2 || target.unit == nullptr || !is_hit(target)) {
        return false;
    }
    if (target.unit->side.ally != 0) {
        return steal_from_bag(target);
    }
    if (st_enemy(target.unit) != nullptr) {
        return steal_from_enemy(target);
    }
    return false;
}

// Works in stages: gather weighted candidates, shuffle them, draw one, remove it from the bag,
// hand it over. A refused handover puts the bag back as it was, so the theft is either complete or
// without effect on the items.
bool steal_t::steal_from_bag(target_t& victim) {
    unit::unit_t& unit = *victim.unit;
    game_link_t* game = st_game(unit);
    const unit::unit_t* thief = user != nullptr ? user->unit : nullptr;
    // 1.
    if (game == nullptr || thief == nullptr || unit.has_passive(st_protect_kind)) {
        st_unit_line(act, key_steal_failed, unit);
        return false;
    }
    // 2.
    data::item_list_t& bag = game->bag_for_change();
    const bool money_only = st_money_only(*thief);
    std::vector<st_candidate_t> candidates;
    for (std::size_t i = 0; i < bag.entries.size(); ++i) {
        const data::item_t& item = bag.entries[i];
        if (st_worn_cursed(item)) {
            continue;
        }
        double weight = 0.0;
        if (money_only) {
            // A money-only thief finds its items equally likely, with neither type weight nor worn
            // state counting.
            weight = item.info != nullptr && st_type_code(item) == st_money_type ? 1.0 : 0.0;
        } else {
            // Being worn replaces the type's weight: a worn item of type 0x21000020 counts 20, the
            // same item unworn counts 3.
            weight = item.is_worn() ? st_worn_weight : steal_weight(st_type_code(item));
        }
        if (weight > 0.0) {
            candidates.push_back({weight, i});
        }
    }
    // 3.
    if (candidates.empty()) {
        // Reachable even after a hit, because has_loot does not look at weights: a bag holding
        // nothing but unworn items of unlisted types passes there and ends here.
        st_unit_line(act, key_steal_failed, unit);
        return false;
    }
    // 4.
    data::dungeon_stream_t stream = data::loot_stream(game->dungeon_for_change());
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        // A shuffle that swaps entry i with one of 0 to i. Four candidates use three index draws
        // before the one for the weight, and changing that number or order would change which item
        // the same stream state picks.
        const std::uint32_t j = stream.uniform_below(static_cast<std::uint32_t>(i + 1));
        std::swap(candidates[i], candidates[j]);
    }
    double total = 0.0;
    for (const st_candidate_t& c : candidates) {
        total += c.weight;
    }
    double r = stream.uniform_real() * total;
    // Mended: a walk that passes every entry by rounding takes the last.
    st_candidate_t chosen = candidates.back();
    // Weights 20, 3 and 3 total 26. A draw of 0.8 gives 20.8; the first entry does not exceed it,
    // 0.8 is left, and the second is taken.
    for (const st_candidate_t& c : candidates) {
        if (c.weight > r) {
            chosen = c;
            break;
        }
        r -= c.weight;
    }
    // 5.
    const std::size_t position = chosen.position;
    // A full copy, not a reference: the entry is changed or erased below, while the way back needs
    // its former stack, owner and place.
    const data::item_t kept = bag.entries[position];
    data::item_t stolen = kept;
    // A unique item goes whole and loses its owner, which give_item requires of a unique item
    // bound for the bag; of another item a single piece goes.
    if (stolen.is_unique()) {
        stolen.owner = 0;
    } else {
        stolen.stack = 1;
    }
    bool removed = false;
    // A stack of 5 becomes 4 and the entry stays; a unique item or a last piece takes the entry
    // with it.
    if (!kept.is_unique() && kept.stack > 1) {
        --bag.entries[position].stack;
    } else {
        if (kept.is_worn()) {
            // The owner is cleared before equipment_changed is called, so that the entry, still in
            // the bag at that moment, no longer reads as worn by anyone.
            bag.entries[position].owner = 0;
            game->equipment_changed();
        }
        bag.entries.erase(bag.entries.begin() + static_cast<std::ptrdiff_t>(position));
        removed = true;
    }
    // 6. What lies under the player is looked at again: with the bag
    // lighter it may now be picked up.
    if (give_item(victim, stolen, key_stolen_by_enemy)) {
        if (dynamic_cast<unit::player_unit_t*>(&unit) != nullptr && unit.system != nullptr) {
            unit.system->player_cell = -1;
        }
        return true;
    }
    // Mended: a thief that cannot receive the item leaves it where it was.
    data::item_list_t& back = game->bag_for_change();
    if (removed) {
        // The old position is limited to the present size, so the insert stays within the list
        // even if the bag has become shorter.
        back.entries.insert(back.entries.begin() + static_cast<std::ptrdiff_t>(
                                                       std::min(position, back.entries.size())),
                            kept);
        // The restored copy still carries its owner, so the equipment has changed a second time
        // and has to be announced again.
        if (kept.is_worn()) {
            game->equipment_changed();
        }
    } else if (position < back.entries.size()) {
        // Writing the copy back restores the count that was lowered above.
        back.entries[position] = kept;
    }
    st_unit_line(act, key_steal_failed, unit);
    return false;
}

// The cast is dereferenced unchecked: the victim must be an enemy unit, which compute tests before
// it calls this.
bool steal_t::steal_from_enemy(target_t& victim) {
    unit::enemy_unit_t& enemy = *st_enemy(victim.unit);
    unit::unit_t* thief = user != nullptr ? user->unit : nullptr;
    game_link_t* game = thief != nullptr ? st_game(*thief) : nullptr;
    if (thief == nullptr) {
        return false;
    }
    // 1 and 2: the first carried item with a record (a money item for a
    // money-only thief).
    const bool money_only = st_money_only(*thief);
    // Taking the item removes it from the enemy at once, so the failing paths further down have to
    // hand it back or it would be lost.
    data::item_t item = enemy.take_carried_item_if([money_only](data::item_t& carried) {
        return carried.info != nullptr && (!money_only || st_type_code(carried) == st_money_type);
    });
    // 1. An enemy that carries nothing may still yield a floor item.
    if (item.id == 0 && !money_only && game != nullptr && system != nullptr) {
        // The sources are tried in a fixed order, the carried item, the floor drop and then the
        // configured pairs, and a later one is asked just when the item is still empty.
        item = st_floor_drop(*system, *game);
    }
    // 3.
    if (item.id == 0 && system != nullptr) {
        item = st_value_pair_item(*system);
    }
    // 5.
    if (item.id == 0) {
        return false;
    }
    // 4.
    if (ai_t* ai = ai_of(enemy)) {
        ai->robbed = true;
    }
    if (thief->side.ally == 0) {
        unit::enemy_unit_t* holder = st_enemy(thief);
        if (holder == nullptr) {
            // A thief on neither side that is no enemy unit has nowhere to put the item, so it
            // returns to the victim.
            enemy.carry_item(item);
            return false;
        }
        // A unique item drops its owner on the way to the new holder; another item keeps what it
        // had.
        item.owner = item.is_unique() ? 0 : item.owner;
        holder->carry_item(item);
        st_raise_escape(*thief);
    } else {
        data::item_list_t* bag = game != nullptr ? &game->bag_for_change() : nullptr;
        // A nonzero answer from can_add is a refusal. A unique item that still has an owner is
        // refused as well, because it would enter the bag as if someone held it.
        if (bag == nullptr || (item.is_unique() && item.owner != 0) || bag->can_add(item) != 0) {
            // Mended: the item stays with the enemy.
            enemy.carry_item(item);
            if (ai_t* ai = ai_of(enemy)) {
                ai->robbed = false;
            }
            return false;
        }
        bag->add(item);
    }
    // Set after the item has reached its new holder, so a refused theft leaves the target
    // unmarked.
    victim.item_taken = 1;
    st_item_line(act, key_item_taken, item);
    return true;
}

// Answers false before it has changed the bag, the thief or the target, and steal_from_bag relies
// on that when it restores the item itself. `key` chooses the text for an enemy thief; the party's
// side uses key_item_taken.
bool steal_t::give_item(target_t& victim, const data::item_t& item, std::int32_t key) {
    unit::unit_t* thief = user != nullptr ? user->unit : nullptr;
    // 1.
    if (item.id == 0 || thief == nullptr) {
        return false;
    }
    // 2.
    if (thief->side.ally == 0) {
        unit::enemy_unit_t* enemy = st_enemy(thief);
        if (enemy == nullptr) {
            return false;
        }
        enemy->carry_item(item);
        victim.item_taken = 1;
        st_item_line(act, key, item);
        st_raise_escape(*thief);
        return true;
    }
    // 3.
    game_link_t* game = st_game(*thief);
    if (game == nullptr) {
        return false;
    }
    data::item_list_t& bag = game->bag_for_change();
    if ((item.is_unique() && item.owner != 0) || bag.can_add(item) != 0) {
        return false;
    }
    // The flags may need changing and the parameter is const, so a copy goes into the bag and into
    // the text line.
    data::item_t given = item;
    const bool known = (given.flags & (data::item_identified | data::item_unidentified)) != 0;
    const bool always_known = given.info != nullptr && (given.info->u8_at(68) & 0x01u) != 0;
    // The claim state is consulted just for an item with neither identification flag whose record
    // lacks bit 0 of byte 68. State 2 then marks it identified, with the opposite flag cleared so
    // that the two are not both set.
    if (!known && !always_known && game->dungeon_for_change().claim_state(given.id).state == 2) {
        given.flags = (given.flags & ~data::item_unidentified) | data::item_identified;
    }
    bag.add(given);
    victim.item_taken = 1;
    st_item_line(act, key_item_taken, given);
    return true;
}

// ---- take_t

take_t::~take_t() = default;

// Same memo convention as steal_t::is_hit, 0 for a hit, but without the tests for reflection and
// evasion.
bool take_t::is_hit(target_t& target) {
    const auto found = hit_memo.find(target.unit);
    if (found != hit_memo.end()) {
        return found->second == 0;
    }
    const unit::unit_t* taker = user != nullptr ? user->unit : nullptr;
    const bool hit = taker != nullptr && target.unit != nullptr && can_take(*taker, *target.unit) &&
                     has_money(*target.unit, *row);
    hit_memo[target.unit] = hit ? 0 : 1;
    return hit;
}

bool take_t::compute(act::subject_t& subject, target_t& target) {
    if (subject.hit() < 2 || target.unit == nullptr || !is_hit(target)) {
        return false;
    }
    unit::unit_t& victim = *target.unit;
    unit::unit_t* taker = user != nullptr ? user->unit : nullptr;
    if (taker == nullptr) {
        return false;
    }
    // 2.
    if (victim.side.ally != 0) {
        game_link_t* game = st_game(victim);
        if (game == nullptr || victim.has_passive(st_protect_kind)) {
            st_unit_line(act, key_take_failed, victim);
            return false;
        }
        const std::int64_t held = st_party_money(victim);
        // Limited to what the party holds: a skill worth 500 against 320 takes 320, so the
        // remainder written below is not negative.
        const std::int64_t amount = std::min<std::int64_t>(
            info::count_spec_resolve(row->count_spec(), victim.level()), held);
        // The taker is credited first; if that is refused, the party's money has not been touched
        // and nothing needs undoing.
        if (give_money(target, static_cast<std::int32_t>(amount))) {
            game->set_int_value(st_money_variable, static_cast<std::int32_t>(held - amount));
            return true;
        }
        st_unit_line(act, key_take_failed, victim);
        return false;
    }
    // 3.
    unit::enemy_unit_t* enemy = st_enemy(&victim);
    if (enemy == nullptr) {
        return false;
    }
    const std::int64_t room = std::max<std::int64_t>(0, money_room(*taker));
    // The narrowing cannot overflow, as the room is at least 0 and is limited to the largest
    // 32-bit value first.
    const std::int32_t amount = enemy->take_money(
        *row, static_cast<std::int32_t>(std::min<std::int64_t>(room, st_enemy_money_max)));
    // A result of 0 from take_money is not caught separately: give_money refuses amounts of 0 or
    // less, which leads to the failure line below.
    if (give_money(target, amount)) {
        return true;
    }
    st_unit_line(act, key_take_failed, victim);
    return false;
}

bool take_t::give_money(target_t& victim, std::int32_t amount) {
    unit::unit_t* taker = user != nullptr ? user->unit : nullptr;
    // 1.
    if (amount <= 0 || taker == nullptr) {
        return false;
    }
    // 2.
    if (taker->side.ally == 0) {
        unit::enemy_unit_t* enemy = st_enemy(taker);
        if (enemy == nullptr) {
            return false;
        }
        const std::int32_t added = enemy->add_money(amount);
        // An enemy that could add nothing counts as a refusal, and the caller then writes the
        // failure text.
        if (added <= 0) {
            return false;
        }
        victim.money_taken = 1;
        st_money_line(act, key_enemy_money, amount);
        st_raise_escape(*taker);
        return true;
    }
    // 3. The sums in 64 bits, so that the cap cannot wrap.
    game_link_t* game = st_game(*taker);
    if (game == nullptr) {
        return false;
    }
    const std::int64_t money = st_party_money(*taker);
    // With 99999900 held, 500 gained and a cap of 99999999, the new sum is 99999999 and the line
    // below reports 99, the amount that really arrived.
    const std::int64_t grown = std::min<std::int64_t>(money + amount, st_money_cap());
    // A party at or above the cap gains nothing and is refused here, so its sum is not lowered to
    // the cap.
    if (grown - money <= 0) {
        return false;
    }
    game->set_int_value(st_money_variable, static_cast<std::int32_t>(grown));
    victim.money_taken = 1;
    st_money_line(act, key_party_money, grown - money);
    return true;
}

// 0 means the target is worth the skill, anything else that it is not. Reflection and evasion are
// not considered, so a 0 here can still end as a miss in steal_t::is_hit.
std::int32_t steal_worth(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t& row,
                         std::int32_t) {
    if (can_steal(user, target) && has_loot(target, user)) {
        return 0;
    }
    const bool flag = (row.u8_at(85) & 0x02u) != 0;
    // The answer 2 needs both bit 1 of the user's enemy side and bit 1 of the row's byte 85;
    // otherwise an unfit target gives 1.
    return (user.side.foe & 0x02u) != 0 && flag ? 2 : 1;
}

std::int32_t take_worth(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t& row,
                        std::int32_t) {
    // The same two tests as take_t::is_hit but without its memo, so the answer follows the money
    // held at the time of the call.
    return can_take(user, target) && has_money(target, row) ? 0 : 1;
}

}  // namespace tavrin::battle::logic
