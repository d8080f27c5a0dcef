#pragma once

// The seven factories of the battle's units and floor objects. Each makes
// its object in one block with the shared counts, constructs it from the
// creation record and links its weak self when that is empty or expired
// (a weak self that already names a live owner is left as it is). They
// register nothing: the spawning code enters the object into the battle.

#include <memory>

#include "battle/rules/unit/classes.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/lower.h"

namespace tavrin::battle::unit {
struct enemy_init_record_t;
struct valet_init_record_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle {

// The common steps, for any object class and its creation record.
template <class Object, class Record>
std::shared_ptr<Object> make_object(const Record& record) {
    // make_shared allocates the counts and the object together and links
    // the object's weak self unless it already names a live owner.
    return std::make_shared<Object>(record);
}

std::shared_ptr<unit::bogey_unit_t> make_bogey_unit(const unit::init_record_t& record);
std::shared_ptr<unit::player_unit_t> make_player_unit(const unit::init_record_t& record);
std::shared_ptr<unit::enemy_unit_t> make_enemy_unit(const unit::enemy_init_record_t& record);
std::shared_ptr<unit::valet_unit_t> make_valet_unit(const unit::valet_init_record_t& record);

std::shared_ptr<unit::lower_t> make_lower(const unit::lower_init_record_t& record);
// The trap keeps the record's code, 0 included (the caller picks the
// record's default code).
std::shared_ptr<unit::ltrap_t> make_ltrap(const unit::trap_init_record_t& record);
std::shared_ptr<unit::litem_t> make_litem(const unit::item_init_record_t& record);

}  // namespace tavrin::battle
