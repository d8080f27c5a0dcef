// The zone under the user (kind 35) and the blocker that keeps it off.

#include <memory>
#include <string>
#include <utility>

#include "base/string.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/traps_zones/trap_zone_actions.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t zone_placed_key = 100;
constexpr std::int32_t zone_blocked_key = 99;
constexpr std::int32_t zone_passable_kind = 12;
constexpr std::int32_t zone_trap_kind = 4;
constexpr std::int32_t zone_passable_trap = 7;
constexpr std::int32_t zone_safe_trap = 5;
constexpr int zone_str_placeholder = 6;

bool zone_lets_through(const unit::lower_t& object) {
    // An object without a record cannot be shown to be passable, so it blocks.
    if (object.record == nullptr) {
        return false;
    }
    const std::int32_t kind = object.record->kind();
    // Int 20 is read as the trap kind only for records of kind 4; for other kinds it decides
    // nothing.
    return kind == zone_passable_kind ||
           (kind == zone_trap_kind && object.record->i32_at(20) == zone_passable_trap);
}

}  // namespace

std::shared_ptr<unit::lower_t> find_zone_blocker(const unit::unit_t& user) {
    if (user.system == nullptr || user.system->lowers == nullptr) {
        return nullptr;
    }
    std::shared_ptr<unit::lower_t> blocker;
    // The callback returns false to go on searching and true to stop, so the first blocking object
    // found is kept.
    user.system->lowers->find_in_area(user.footprint, [&blocker](unit::lower_t& object) {
        if (zone_lets_through(object)) {
            return false;
        }
        // Taking a shared reference keeps the blocker alive for the caller even if the list drops
        // it.
        blocker = std::static_pointer_cast<unit::lower_t>(object.shared_from_this());
        return true;
    });
    return blocker;
}

std::u16string zone_blocker_name(const unit::lower_t& object, const char16_t* zone_colour) {
    const std::u16string name(object.display_name().view());
    if (object.record == nullptr) {
        return name;
    }
    // The id is made unsigned before the shift so that a set top bit is not carried down:
    // 0x01000005 gives 1, and 0x81000005 gives 0x81, not a negative number.
    const auto id_kind = static_cast<std::uint32_t>(object.record->id()) >> 24;
    if (id_kind == 1) {
        const bool safe =
            object.record->kind() == zone_trap_kind && object.record->i32_at(20) == zone_safe_trap;
        // A null zone colour falls back to the usual trap colour. The two members of add_zone_t
        // start out equal, so the difference shows only after one of them is changed.
        return std::u16string(safe && zone_colour != nullptr ? zone_colour : bttext::trap_colour) +
               name;
    }
    if (id_kind >= 2 && id_kind <= 8) {
        return std::u16string(bttext::item_colour) + name;
    }
    return name;
}

add_zone_t::~add_zone_t() = default;

bool add_zone_t::is_hit(target_t& target) {
    // The floor is checked before the memo, so a remembered hit does not hide a blocker that has
    // appeared since. As the blocked answer is not stored, a later call can still succeed once the
    // blocker is gone.
    if (user != nullptr && user->unit != nullptr && find_zone_blocker(*user->unit) != nullptr) {
        return false;
    }
    const auto found = hit_memo.find(target.unit);
    if (found != hit_memo.end()) {
        return found->second == 0;
    }
    hit_memo.emplace(target.unit, 0);
    return true;
}

bool add_zone_t::compute(act::subject_t& subject, target_t& target) {
    if (user == nullptr || user->unit == nullptr || act == nullptr) {
        return false;
    }
    unit::unit_t& self = *user->unit;
    // 1.
    bool placed = false;
    // Declared outside the branch because the handle must outlive the placement and reach the act
    // in step 2.
    std::shared_ptr<void> handle;
    // Any failed condition, an unknown record or a refused placement leaves `placed` false and
    // leads to step 3.
    if (subject.hit() >= 2 && is_hit(target) && system != nullptr) {
        if (const info::unitinf_t* record = info::find_unitinf(row->i32_at(32))) {
            handle = std::make_shared<std::int32_t>(0);
            const horizontal_t<std::int32_t> origin{self.footprint.x0, self.footprint.y0};
            placed =
                system->add_floor_object(record, origin, 0, 0, handle, false).object != nullptr;
        }
    }
    // 2.
    if (placed) {
        // The act takes over this function's reference; `handle` is empty from here on.
        act->push_suborder(act::make_discard_object3(std::move(handle)));
        bttext::message_t message(bttext::plain_text(zone_placed_key, 0));
        replace_unit_tag(message, self);
        message.set_col(colour);
        act->add_show_log4_moved(act::log_text_t(message.text()));
        return true;
    }
    // 3.
    const std::shared_ptr<unit::lower_t> blocker = find_zone_blocker(self);
    // The failure had another cause than a blocker, for example a hit value below 2, so there is
    // no object to name and no line is shown.
    if (blocker == nullptr) {
        return false;
    }
    bttext::message_t message(bttext::plain_text(zone_blocked_key, 0));
    // The name brings its own colour code, separate from the colour set for the whole line below.
    message.replace(zone_str_placeholder, zone_blocker_name(*blocker, zone_colour));
    message.set_col(colour);
    act->add_show_log4_moved(act::log_text_t(message.text()));
    return false;
}

}  // namespace tavrin::battle::logic
