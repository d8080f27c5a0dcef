/*
 * Builds three kinds of unit from their init records, each through make_object, and returns them
 * as shared pointers.
 */
#include "battle/party/factories.h"

namespace tavrin::battle {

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
