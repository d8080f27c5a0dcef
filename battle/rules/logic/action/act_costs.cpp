/*
 * Charges a used skill to the player's resources and items, and works out where a thrown floor
 * object ends up. settle_act_costs lets a companion pay from the player's fullness, leaves the use
 * mark, and then for the player pays MP, DP and fullness and takes the used item. New values are
 * written to the player at once, while the order receives a suborder with the numbers to show and
 * the caller gets the voices. settle_thrown_object takes the skills of the base kind, whose floor
 * object consume_item leaves alone, and puts a throw record on the order.
 */
#include "battle/rules/logic/action/act_costs.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/show_consumed.h"
#include "battle/rules/logic/action/triggers.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/shared/placement.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "field/floor/grid.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/skill_records.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t no_fullness_kind = 68;
constexpr std::int32_t mp_spent_kind = 170;
constexpr std::int32_t fullness_spent_kind = 147;
constexpr std::int32_t voice_low = 33;
constexpr std::int32_t voice_empty = 34;
constexpr std::int32_t break_chance_cell = 228;
constexpr std::int32_t broken_text_group = 2;
constexpr std::int32_t broken_text_key = 250;

// Without a difficulty record no rule bit is set, so MP and fullness are charged as usual.
std::uint32_t cost_difficulty_rules(const state_t& system) {
    return system.difficulty != nullptr ? system.difficulty->rule_flags() : 0u;
}

// This asks about the player even when a companion acts, because the companion pays from the
// player's fullness. Without a player the answer is false.
bool player_lacks_fullness(state_t& system) {
    const std::shared_ptr<unit::player_unit_t> player = system.get_player();
    return player != nullptr && player->has_passive(no_fullness_kind);
}

void collect_voice(std::vector<cost_voice_t>& out, const unit::unit_t& unit, std::int32_t event) {
    // 0 is fullness_voice's answer when no threshold was crossed, so callers may pass its result
    // on untested.
    if (event != 0) {
        out.push_back(
            {static_cast<gameid::UNIT_ID>(unit.serial), event, unit.collect_voices(event, 1)});
    }
}

// The use marks: the player character's and the bogey's single mark, a
// companion's entry by its record id.
void leave_use_mark(state_t& system, unit::unit_t& user, const info::skillinf_t& first) {
    // Both skill bits are needed, 0x20 in one flag byte and 0x08 in the other. The test stands
    // before dungeon2_for_change so that a use without a mark does not ask for the record to
    // change it.
    if ((first.flags_e() & 0x20u) == 0 || (first.flags_c() & 0x08u) == 0 ||
        system.game() == nullptr) {
        return;
    }
    const bool player = (user.side.ally & 0x01u) != 0;
    const bool bogey = dynamic_cast<unit::bogey_unit_t*>(&user) != nullptr;
    const bool valet = dynamic_cast<unit::valet_unit_t*>(&user) != nullptr;
    if (!player && !bogey && !valet) {
        return;
    }
    data::dungeon2_state_t& dungeon2 = system.game()->dungeon2_for_change();
    const auto area = user.area();
    // The place is the cell of the area's x0, y0 corner with the facing; a user wider than one
    // cell is not marked by its centre.
    const data::use_place_t place{static_cast<std::int32_t>(stratum::cell_index(area.x0, area.y0)),
                                  user.dir};
    if (player || bogey) {
        data::set_use_mark(dungeon2, place);
    } else {
        data::set_companion_mark(dungeon2, user.record_id(), place);
    }
}

// Step 9: the item the use names leaves the bag or the floor.
void consume_item(state_t& system, act::action_t& order, const use_context_t& use,
                  const info::skillinf_t& first) {
    // An item id of 0 ends the step even if the use carries a bag index or a floor item.
    if (use.item_id == 0) {
        return;
    }
    // 1.
    if (order.consumed_items == nullptr) {
        // Made once and then added to, so items consumed earlier under the same order stay in the
        // list.
        order.consumed_items = std::make_unique<std::vector<std::shared_ptr<data::item_t>>>();
    }
    // 2. The entry holding the used item: the use's private copy when it
    // carries one, else an entry of the item the use names (a bag use
    // carries only its index and the item id). One piece of it is taken:
    // a stack loses one, a single piece or a unique item leaves the bag.
    if (use.bag_index != use_context_t::no_bag_index) {
        if (system.game() == nullptr) {
            return;
        }
        data::item_list_t& bag = system.game()->bag_for_change();
        // bag_index is where the search starts and not a fixed position: an entry that has moved
        // is still found by its content. If nothing matches, nothing is consumed.
        const std::optional<std::size_t> found =
            find_inventory_entry(bag.entries, use.bag_index, [&use](const data::item_t& entry) {
                return use.item != nullptr ? entry.same_as(*use.item)
                                           : entry.id != 0 && entry.id == use.item_id;
            });
        if (!found.has_value()) {
            return;
        }
        // Copied before erase_one, since the entry may be gone afterwards. A stack of 5 gives a
        // piece with stack 1; a unique item keeps its stack value as it is.
        data::item_t piece = bag.entries[*found];
        if (!piece.is_unique()) {
            piece.stack = std::min(piece.stack, 1);
        }
        bag.erase_one(*found, false);
        order.consumed_items->push_back(std::make_shared<data::item_t>(piece));
        return;
    }
    // 3.
    const std::shared_ptr<unit::litem_t> floor_item = use.floor_item.lock();
    // A thrown object is not used up here: settle_thrown_object moves or removes the floor object
    // of a base kind skill, and taking it here as well would settle it twice.
    if (floor_item == nullptr || first.kind() == info::skillinf_t::kind_base) {
        return;
    }
    // The copy is made before the stack is lowered, so it carries the count that lay on the floor.
    order.consumed_items->push_back(std::make_shared<data::item_t>(floor_item->item));
    if (floor_item->item.stack > 1) {
        --floor_item->item.stack;
        return;
    }
    // The shared pointer locked above keeps the object alive after the list lets go of it; the use
    // itself holds a weak one.
    if (system.lowers != nullptr) {
        system.lowers->erase_by_serial(floor_item->serial);
    }
    order.add_discard_object4(std::shared_ptr<void>(floor_item));
}

}  // namespace

std::optional<std::size_t> find_inventory_entry(
    const std::vector<data::item_t>& entries, std::int32_t start,
    const std::function<bool(const data::item_t&)>& holds) {
    if (entries.empty()) {
        return std::nullopt;
    }
    // An index at or past the end would read past the list: the search
    // starts at 0 instead.
    const std::size_t n = entries.size();
    const std::size_t first =
        start < 0 || static_cast<std::size_t>(start) >= n ? 0 : static_cast<std::size_t>(start);
    // Both bits of 0x21 must be set for an entry to be passed over: flags 0x01 or 0x20 alone do
    // not keep it, nor does 0x21 with a stack of 0.
    const auto kept = [](const data::item_t& entry) {
        return (entry.flags & 0x21u) == 0x21u && entry.stack != 0;
    };
    // With 5 entries and start 3 the order is 3, 4, then 0 to 4. The second pass may ask about 3
    // and 4 again, so `holds` has to give the same answer each time.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = pass == 0 ? first : 0; i < n; ++i) {
            if (!kept(entries[i]) && holds(entries[i])) {
                return i;
            }
        }
    }
    return std::nullopt;
}

// A code of 0 or more is the cost itself. A negative one takes everything, but at least its own
// size: -5 with 30 left costs 30, and with 3 left it costs 5, more than there is.
std::int32_t resolve_cost(std::int32_t code, std::int32_t current) {
    return code >= 0 ? code : std::max(current, -code);
}

// Answers for falling past a threshold, not for being below it: 25 to 15 and 15 to 8 give the low
// voice and 5 to 0 the empty one, while 9 to 5 gives 0. A fall past several thresholds gives one
// voice, and the empty one is tested first.
std::int32_t fullness_voice(std::int32_t before, std::int32_t after) {
    if (after <= 0 && 0 < before) {
        return voice_empty;
    }
    if ((0 < after && after <= 10 && 10 < before) || (10 < after && after <= 20 && 20 < before)) {
        return voice_low;
    }
    return 0;
}

namespace {
// Steps 4 to 8: the player character's MP, DP and fullness.
void settle_player_costs(state_t& system, act::action_t& order, unit::unit_t& user,
                         const info::skillinf_t& first, std::vector<cost_voice_t>& voices);
}  // namespace

std::vector<cost_voice_t> settle_act_costs(state_t& system, act::action_t& order,
                                           unit::unit_t& user, const use_context_t& use,
                                           std::uint32_t act_flags) {
    std::vector<cost_voice_t> voices;
    // Without a skill the order and the player's values are left as they were, and no use mark is
    // made.
    if (use.skill == nullptr) {
        return voices;
    }
    const info::skillinf_t& first = *use.skill;
    // The shown skill decides just the 0x40 gate below; costs, mark and item go by the first one.
    // The other gate needs every bit of deferred_cost_flags, not some of them.
    const info::skillinf_t& skill = use.shown_skill != nullptr ? *use.shown_skill : first;
    // 1.
    const bool gated = ((skill.flags_g() & 0x40u) != 0 && !order.is_multi_target()) ||
                       (act_flags & deferred_cost_flags) == deferred_cost_flags;
    const bool valet = dynamic_cast<unit::valet_unit_t*>(&user) != nullptr;
    // 2.
    if (valet && !gated && !player_lacks_fullness(system)) {
        const std::int32_t old_value = unit::get_player_hunger(system);
        const std::int32_t cost = resolve_cost(first.fullness_cost(), old_value);
        if (cost > 0) {
            auto shown = act::make_show_consumed(static_cast<gameid::UNIT_ID>(user.serial));
            // Not held at 0: with 3 left and code -5 the new value is -2, which still counts as
            // reaching empty for the voice.
            const std::int32_t new_value = old_value - cost;
            unit::set_player_hunger(system, new_value);
            shown->current.fullness = new_value;
            shown->maximum.fullness = unit::get_player_max_hunger(system);
            collect_voice(voices, user, fullness_voice(old_value, new_value));
            order.push_suborder(std::move(shown));
        }
    }
    // 3.
    leave_use_mark(system, user, first);
    // The use mark above is left even for a gated use; the gate holds back costs and items.
    const bool player = (user.side.ally & 0x01u) != 0;
    // A companion stops here, so this call does not take the item it used. A gated use of the
    // player keeps MP, DP, fullness and item.
    if (!player || gated) {
        return voices;
    }
    // A use that is free of all three costs returns early from this call, yet its item is still
    // taken by the step after it.
    settle_player_costs(system, order, user, first, voices);
    // 9.
    consume_item(system, order, use, first);
    return voices;
}

namespace {

void settle_player_costs(state_t& system, act::action_t& order, unit::unit_t& user,
                         const info::skillinf_t& first, std::vector<cost_voice_t>& voices) {
    // 4.
    const std::uint32_t rules = cost_difficulty_rules(system);
    // The amounts are fixed before anything is paid, so a passive set off by the MP step cannot
    // change the fullness cost. The order matters for codes that take all that is left.
    const std::int32_t mp = resolve_cost(first.mp_cost(), unit::get_player_mp(system));
    const std::int32_t fullness =
        resolve_cost(first.fullness_cost(), unit::get_player_hunger(system));
    const std::int32_t dp = first.dp_cost();
    const bool pay_mp = mp > 0 && (rules & info::difficulty_rule::free_mp) == 0;
    const bool pay_fullness = fullness > 0 && (rules & info::difficulty_rule::free_fullness) == 0;
    // The difficulty rules have no say over DP here; the skill's own keeps_dp does.
    const bool pay_dp = dp > 0 && !first.keeps_dp();
    // Leaving before the suborder is made keeps an empty one off the order.
    if (!pay_mp && !pay_fullness && !pay_dp) {
        return;
    }
    // 5.
    auto shown = act::make_show_consumed(static_cast<gameid::UNIT_ID>(user.serial));
    // 6.
    if (pay_mp) {
        const std::int32_t maximum = unit::get_player_max_mp(system);
        // The cost comes off the clamped value, and the result is not held at 0, unlike DP below.
        const std::int32_t new_value = unit::clamp_to_player_mp(system, maximum) - mp;
        unit::set_player_mp(system, new_value);
        shown->current.mp = new_value;
        shown->maximum.mp = maximum;
        // The passive goes off when this payment leaves no MP, not at each payment.
        if (new_value <= 0) {
            // "consumed mp"
            trigger_passive_skill_a(user, mp_spent_kind);
        }
    }
    // 7.
    if (pay_dp) {
        const float maximum = unit::get_player_max_dp(system);
        // DP is held between 0 and the maximum: 12.5 less a cost of 20 gives 0.
        const float new_value = std::clamp(
            unit::clamp_to_player_dp(system, maximum) - static_cast<float>(dp), 0.0f, maximum);
        unit::set_player_dp(system, new_value);
        shown->current.dp = new_value;
        shown->maximum.dp = maximum;
    }
    // 8.
    if (pay_fullness && !user.has_passive(no_fullness_kind)) {
        const std::int32_t maximum = unit::get_player_max_hunger(system);
        const std::int32_t old_value = unit::clamp_to_player_hunger(system, maximum);
        const std::int32_t new_value = old_value - fullness;
        unit::set_player_hunger(system, new_value);
        shown->current.fullness = new_value;
        shown->maximum.fullness = maximum;
        const std::int32_t voice = fullness_voice(old_value, new_value);
        // The low voice covers the thresholds 20 and 10, but the passive is for a fall that ends
        // between them: 25 to 15 sets it off, while 25 to 8 and 15 to 8 give the voice alone.
        if (voice == voice_low && 10 < new_value) {
            // "consumed hungry"
            trigger_passive_skill_a(user, fullness_spent_kind);
        }
        collect_voice(voices, user, voice);
    }
    // One suborder shows all that was paid. It is moved away here, so its fields must be filled
    // before this line.
    order.push_suborder(std::move(shown));
}

}  // namespace

// The drop point is the aim itself, whoever throws. In settle_thrown_object this makes the drop
// cell equal to the aim cell and the recorded distance 0.
horizontal_t<float> follow_throw(const unit::unit_t&, horizontal_t<float> aim) {
    return aim;
}

bool break_chance(state_t& system) {
    if (system.game() == nullptr) {
        return false;
    }
    // A roll advances the stream, hence the record is asked for with dungeon_for_change. Without
    // the configured chance the fallback is 0.0.
    data::dungeon_stream_t stream = data::count_roll_stream(system.game()->dungeon_for_change());
    return stream.chance(config::get_double(break_chance_cell, 0.0));
}

double throw_ratio(const info::skillinf_t& base_row, horizontal_t<float> aim,
                   horizontal_t<std::int32_t> p) {
    const std::int32_t spread = base_row.parameter(0);
    // Written as a negated comparison so that a NaN also gives 1.0. The test for a spread of 0 or
    // less keeps the division below from dividing by 0.
    if (!(base_row.effect_float_1() > 0.01f) || spread <= 0) {
        return 1.0;
    }
    const double dx = std::abs(static_cast<double>(p.x) - aim.x);
    const double dy = std::abs(static_cast<double>(p.y) - aim.y);
    // The longer of the two axis distances counts, not the straight line. With spread 4, aim
    // {10.5, 7.5} and cell {12, 8} the distances are 1.5 and 0.5, so the ratio is 0.375; from 4 on
    // it stays at 1.
    return std::min(1.0, std::max(dx, dy) / spread);
}

void settle_thrown_object(state_t& system, act::action_t& order, unit::unit_t& user,
                          const use_context_t& use, bool targets, std::int32_t hit_mode) {
    const std::shared_ptr<unit::litem_t> object = use.floor_item.lock();
    // A skill of another kind, or an object that no longer exists, leaves the order without a new
    // throw record.
    if (use.skill == nullptr || use.skill->kind() != info::skillinf_t::kind_base ||
        object == nullptr) {
        return;
    }
    const info::skillinf_t& base = *use.skill;
    auto record = std::make_unique<act::throw_record_t>();
    record->serial = static_cast<std::int32_t>(object->serial);
    record->shot = use.presentation_handle;
    record->shape_1 = base.effect_float_1();
    record->shape_2 = base.effect_float_2();
    // 1.
    record->has128 = user.has_passive(128) ? 1 : 0;
    // 2.
    const horizontal_t<float> aim = stratum::rect_center(order.aim);
    // Cells serve the record and the search for a landing place. The aim also stays a fractional
    // point, because throw_ratio measures from it.
    record->aim = stratum::point_to_cell(aim);
    const horizontal_t<float> drop_point = follow_throw(user, aim);
    record->drop = stratum::point_to_cell(drop_point);
    record->distance = std::hypot(drop_point.x - aim.x, drop_point.y - aim.y);
    // The record's kind says how the throw ends: 0 the object lies on a cell, 1 it is thrown at
    // targets with a hit mode other than 1, 2 no cell would take it, 3 it breaks. Kind 0 keeps the
    // object on the floor and the other three remove it.
    std::int32_t kind = 2;
    if (targets && hit_mode != 1) {
        // 3.
        kind = 1;
    } else {
        // 4. The object's own cell when it may stay there, else a free cell
        // near the drop cell searched from the user's facing, else the aim
        // cell.
        const std::int32_t id = object->item.info != nullptr ? object->item.info->id() : 0;
        std::optional<horizontal_t<std::int32_t>> landing;
        const horizontal_t<std::int32_t> own{object->x, object->y};
        // The object stands on its own cell already: it does not block it.
        const std::function<bool(unit::lower_t&)> others = [&object](unit::lower_t& lower) {
            return lower.serial != object->serial;
        };
        // This test leaves the object out of the check, or a throw onto its own cell would find
        // that cell taken. The last check, on the aim cell, has no such exception.
        if (record->drop == own && can_occupy(system, own, id, 1, 3, false, &others)) {
            landing = own;
        } else if (const free_cell_t near =
                       free_cell_near(record->drop, user.dir, system, 3, 1, id);
                   near.found) {
            landing = near.cell;
        } else if (can_occupy(system, record->aim, id, 1, 3, false)) {
            landing = record->aim;
        }
        // 5, 6.
        if (landing.has_value()) {
            const info::unitinf_t* info = object->item.info;
            const bool breakable = info != nullptr && info->kind() >= 6 && info->kind() <= 10 &&
                                   info->appearance_id() == 0x21000061;
            // The roll comes second, so an object that cannot break takes nothing from the count
            // stream. It also needs a landing cell: one with nowhere to land ends as kind 2
            // without a roll.
            if (breakable && break_chance(system)) {
                kind = 3;
            } else {
                // The ratio is measured to the cell the object really gets, which may differ from
                // the drop cell when that one was taken.
                record->final_cell = *landing;
                record->ratio = throw_ratio(base, aim, *landing);
                record->kind = 0;
                // The object itself is moved, so its place on the floor and the record's final
                // cell agree; the list is touched after both coordinates are written.
                object->x = landing->x;
                object->y = landing->y;
                if (system.lowers != nullptr) {
                    system.lowers->touch();
                }
                // Returning here keeps the object: the end of the function, shared by the other
                // kinds, erases it from the floor.
                order.throw_record = std::move(record);
                return;
            }
        }
    }
    // 7.
    record->final_cell = record->drop;
    record->ratio = throw_ratio(base, aim, record->drop);
    record->kind = kind;
    if (kind == 3) {
        // Just a broken object gets a message. If the text is missing, the record keeps the
        // message it was made with and the object still breaks.
        if (const bttext::text_t* text = bttext::find(broken_text_group, broken_text_key)) {
            bttext::message_t message(std::u16string(text->wide().c_str()));
            message.set_item(object->item);
            record->message = message.str();
        }
    }
    order.throw_record = std::move(record);
    if (system.lowers != nullptr) {
        // The record holds the serial rather than the object, so the entry can leave the list; the
        // local shared pointer keeps the object valid until this function returns.
        system.lowers->erase_by_serial(object->serial);
    }
}

}  // namespace tavrin::battle::logic
