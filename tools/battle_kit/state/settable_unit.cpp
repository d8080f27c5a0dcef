/*
 * Makes test units under shared ownership; the row-and-serial overload fills a creation record and
 * delegates to the other.
 */
#include "tools/battle_kit/state/settable_unit.h"

namespace battle_kit {

std::shared_ptr<test_unit_t> make_test_unit(const tavrin::battle::unit::init_record_t& record) {
    return std::make_shared<test_unit_t>(record);
}

std::shared_ptr<test_unit_t> make_test_unit(const tavrin::info::unitinf_t* record,
                                            std::uint32_t serial) {
    tavrin::battle::unit::init_record_t init;
    init.serial = serial;
    // Copies only the pointer; the row itself stays the caller's.
    init.record = record;
    return make_test_unit(init);
}

}  // namespace battle_kit
