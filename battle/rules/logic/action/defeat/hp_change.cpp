/*
 * Turns one filled change record into a unit's new HP and the display orders that show it.
 * apply_hp_change works out the new value, stores it, queues the gauge and the pop-up numbers,
 * then reads the stored HP back to choose between the death sequence and the pinch trigger. All
 * orders go into one list, so the sequence of the pushes matters, and key_hp_order gives the death
 * orders their keys and waiting flags.
 */
#include "battle/rules/logic/action/defeat/hp_change.h"

#include <cmath>
#include <memory>
#include <utility>

#include "base/string.h"
#include "battle/presentation/act/defeat_orders.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/logic/action/triggers.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/floor_records.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t pinch_trigger_kind = 148;
constexpr std::int32_t death_voice_event = 16;
constexpr std::int32_t friendly_death_key = 110;
constexpr std::int32_t reward_object_death_key = 146;
constexpr std::int32_t death_key = 111;
constexpr double pop_interval = 0.25;

// Keying of the HP orders: with a viewer key 0, keys {unit, viewer} and no
// chaining flag; without one key = the unit, wait_in_main.
void key_hp_order(act::toppable_t& order, const unit::unit_t& unit, const unit::unit_t* viewer) {
    // The waiting flag follows the choice of keys, so a caller that needs another setting must
    // change it after this call.
    order.chain_in_stage = false;
    if (viewer != nullptr) {
        order.key = 0;
        order.keys = {static_cast<gameid::UNIT_ID>(unit.serial),
                      static_cast<gameid::UNIT_ID>(viewer->serial)};
        order.wait_in_main = false;
    } else {
        order.key = unit.serial;
        order.wait_in_main = true;
    }
}

// A missing record reads as having no flag set, so in the death step the death line is still made
// and no voice is queued.
bool record_has(const info::unitinf_t* record, std::size_t offset, std::uint8_t bit) {
    return record != nullptr && (record->u8_at(offset) & bit) != 0;
}

}  // namespace

bool apply_hp_change(act::order_list_t& orders, unit::unit_t& unit, hp_change_t& record,
                     unit::unit_t* const& viewer) {
    state_t* system = unit.system;
    // 1.
    if (std::isnan(record.max_hp)) {
        record.max_hp = unit.max_hp();
    }
    // Sampled before put_hp, because the last step compares it with the state afterwards to fire
    // only on the way into a pinch.
    const bool pinch_before = unit.is_pinch();
    // 2.
    const double current = std::min(unit.raw_hp(), record.max_hp);
    double next = current + record.total;
    // 3.
    const std::uint8_t rules =
        system != nullptr && system->difficulty != nullptr ? system->difficulty->rule_flags() : 0;
    if ((rules & info::difficultyinf_t::valet_keeps_one_hp) != 0 && unit.side.ally != 0 &&
        next < 1.0) {
        next = 1.0;
        // The total becomes the change that really happens, in whole points: HP 7.6 with -20 would
        // give -12.4, so next is 1 and total is 1 - 7 = -6. From 1.5 the total becomes 0, and the
        // next steps leave the HP untouched.
        record.total = 1 - static_cast<std::int32_t>(std::trunc(current));
    }
    // A gain stops at the maximum (at least 1 HP), on the gauge and in the
    // stored HP alike; the requested change stays as asked.
    if (record.total > 0) {
        // With 95 of 100 HP and a gain of 20, next is 100 while the gauge still receives 20 as the
        // requested change.
        next = std::min(next, std::max(1.0, record.max_hp));
    }
    // 4.
    if (record.total != 0) {
        // The HP must be stored before the gauge is filled in, because footer_arg reads the pinch
        // state of the new value. Changes that cancel out, such as 5 and -5, do not get here but
        // can still show as pop-ups.
        unit.put_hp(next, true, record.max_hp);
        act::hp_ex gauge;
        gauge.old_value = current;
        gauge.new_value = next;
        gauge.max_value = record.max_hp;
        gauge.requested_delta = record.total;
        gauge.bounded = false;
        gauge.footer_arg = unit.is_pinch() ? 1 : 0;
        act::emit_change_hp(orders, &unit, viewer, unit, gauge, 0, record.wait_a);
    }
    // 5. A busy actor of a survivor gets no pop-ups; a dying unit always does.
    if (!record.changes.empty()) {
        Interface::interface_t* facade = system != nullptr ? system->interface_view : nullptr;
        const bool busy = facade != nullptr && facade->is_actor_busy(unit.serial);
        if (!(busy && unit.raw_hp() >= 1.0)) {
            // Both delays pass before the first number: with wait_a 0.5, wait_b 0.25 and three
            // changes, the pop-ups start at 0.75, 1.0 and 1.25. They show the changes as recorded,
            // even when the total was corrected above.
            double t = record.wait_b + record.wait_a;
            for (const std::int32_t change : record.changes) {
                act::hp_ex pop;
                pop.old_value = 0.0;
                pop.new_value = change;
                pop.max_value = change;
                pop.requested_delta = change;
                pop.bounded = false;
                act::emit_pop_hp(orders, &unit, viewer, unit, pop, change <= 0 ? 1 : 0, t);
                t += pop_interval;
            }
        }
    }
    // 6.
    if (unit.raw_hp() < 1.0) {
        if (system != nullptr) {
            // The map may hold a handle to the unit, and the code below still uses it, hence the
            // caller's own handle must outlive this call.
            system->units.erase(unit.serial);
        }
        const info::unitinf_t* current_record = unit.record;
        if (!record_has(current_record, 0x45, 0x40)) {
            // The ally test comes first, so a friendly unit gets the friendly line even when its
            // record has byte 0x46 bit 0x02.
            const std::int32_t key = unit.side.ally != 0 ? friendly_death_key
                                     : record_has(current_record, 0x46, 0x02)
                                         ? reward_object_death_key
                                         : death_key;
            bttext::message_t message(bttext::plain_text(key, 0));
            replace_unit_tag(message, unit);
            if (auto order = act::make_log_order_for(&unit, basic_string_t<char16_t>(message.str()),
                                                     viewer)) {
                key_hp_order(*order, unit, viewer);
                orders.push_back(std::move(order));
            }
        }
        if (record_has(current_record, 0x46, 0x20)) {
            auto lines = std::make_shared<act::voice_lines_t>();
            for (const unit::voice_entry_t& entry : unit.collect_voices(death_voice_event, 0)) {
                lines->push_back({entry.id, entry.reserved, entry.event});
            }
            auto speak = std::make_shared<act::speak_t>(unit.serial, 0);
            speak->voices = std::move(lines);
            key_hp_order(*speak, unit, viewer);
            orders.push_back(std::move(speak));
        }
        auto anime =
            std::make_shared<act::dead_anime_t>(unit.serial, 0, unit.serial, record.wait_a);
        // Must run before the override below, since it sets wait_in_main to true when there is no
        // viewer.
        key_hp_order(*anime, unit, viewer);
        if (viewer == nullptr) {
            // Without a viewer it follows the unit's current actor command.
            anime->wait_in_main = false;
        }
        orders.push_back(std::move(anime));
        if ((unit.side.foe & 0x02) != 0 && system != nullptr && system->hooks() != nullptr &&
            system->hooks()->sweep_enemies_orders) {
            // Called after the unit's own death orders are queued, so orders the hook appends
            // stand behind them in the list.
            system->hooks()->sweep_enemies_orders(orders, unit, record.wait_a, viewer);
        }
        return true;
    }
    // 7.
    if (!pinch_before && unit.is_pinch()) {
        trigger_passive_skill_b(unit, pinch_trigger_kind);
    }
    return false;
}

}  // namespace tavrin::battle::logic
