/*
 * Turns creation records into the battle's concrete units and floor objects, through thin wrappers
 * over the make_object template. Each wrapper names the object class, while the record type
 * follows from the argument. The constructions stand here because they need the complete classes,
 * and the header only declares some of the record types.
 */
#include "battle/rules/party/unit_factories.h"

#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"

namespace tavrin::battle {

// Takes the same record type as the player's factory, so the class named here alone decides what
// is built.
std::shared_ptr<unit::bogey_unit_t> make_bogey_unit(const unit::init_record_t& record) {
    return make_object<unit::bogey_unit_t>(record);
}

std::shared_ptr<unit::player_unit_t> make_player_unit(const unit::init_record_t& record) {
    return make_object<unit::player_unit_t>(record);
}

std::shared_ptr<unit::enemy_unit_t> make_enemy_unit(const unit::enemy_init_record_t& record) {
    return make_object<unit::enemy_unit_t>(record);
}

std::shared_ptr<unit::valet_unit_t> make_valet_unit(const unit::valet_init_record_t& record) {
    return make_object<unit::valet_unit_t>(record);
}

std::shared_ptr<unit::lower_t> make_lower(const unit::lower_init_record_t& record) {
    return make_object<unit::lower_t>(record);
}

std::shared_ptr<unit::ltrap_t> make_ltrap(const unit::trap_init_record_t& record) {
    return make_object<unit::ltrap_t>(record);
}

std::shared_ptr<unit::litem_t> make_litem(const unit::item_init_record_t& record) {
    return make_object<unit::litem_t>(record);
}

}  // namespace tavrin::battle
