// The sacrifice (kind 34): the target's HP cut down to a sliver.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/item_loss/item_loss_actions.h"
#include "battle/rules/logic/action/item_loss/item_loss_shared.h"
#include "battle/rules/logic/action/status_values.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// The HP a sacrifice leaves: the double just above 1.0.
constexpr double sacrifice_left = 1.0000000000000002;
// The least change recorded: the smallest normal double.
constexpr double sacrifice_least = 2.2250738585072014e-308;
constexpr std::int32_t sacrifice_line_key = 17;
constexpr std::int32_t sacrifice_player_key = 101;
constexpr std::int32_t sacrifice_event_code = 12;

// Fills the unit's tag into the text chosen by key. Only the line shown for each sacrifice asks
// for with_str, which also sets replacement 6 to "1"; the player's extra line does not.
std::u16string sacrifice_line(std::int32_t key, const unit::unit_t& unit, bool with_str) {
    bttext::message_t message(bttext::plain_text(key, 0));
    replace_unit_tag(message, unit);
    if (with_str) {
        message.replace(6, u"1");
    }
    return message.str();
}

}  // namespace

sacrifice_t::~sacrifice_t() = default;

// Nothing is written until the entry test passes, so a false result leaves the HP, the log and the
// act's records as they were. Past that test the result is true, even for a target already close
// to 1 HP.
bool sacrifice_t::compute(act::subject_t& subject, target_t& target) {
    unit::unit_t* unit = target.unit;
    // 1.
    if (subject.hit() < 2 || unit == nullptr || unit->raw_hp() < 1.0 ||
        (unit->record != nullptr && (unit->record->u8_at(70) & 0x02u) != 0)) {
        return false;
    }
    // 2.
    const double hp = target.hp();
    // At 500 HP the loss is 499. At exactly 1.0 HP the subtraction falls just below zero, and the
    // lower bound keeps d positive.
    const double d = std::max(hp - sacrifice_left, sacrifice_least);
    // 3.
    double new_hp = sacrifice_left;
    // The old HP had to be read before this write, because record_hp_change below still needs it.
    // What is left is not below 1.0, the limit under which a unit counts as down.
    set_status_value(target, value_kind::hp, new_hp);
    bool flag = false;
    record_hp_change(subject, target, new_hp, -d, flag, hp);
    // 4.
    act->add_show_log4_moved(act::log_text_t(sacrifice_line(sacrifice_line_key, *unit, true)));
    // 5.
    if (d > 0.0 && unit->record != nullptr && (unit->record->u8_at(70) & 0x20u) != 0 &&
        (act->flag & 0x01u) != 0 && (row->u8_at(81) & 0x20u) == 0) {
        subject.result_codes.push_back(sacrifice_event_code);
    }
    // 6.
    if (is_player_character(*unit)) {
        // Without a battle state the counter and the variable are left alone, but the log line
        // below is still added.
        if (system != nullptr) {
            system->floor_settings.counter = -1;
            if (game_link_t* game = system->game()) {
                game->set_int_value(data::sacrifice_var, 1);
            }
        }
        act->add_show_log4_moved(
            act::log_text_t(sacrifice_line(sacrifice_player_key, *unit, false)));
    }
    // 7.
    return true;
}

}  // namespace tavrin::battle::logic
