/*
 * Answers level, hit point and passive group operations from plain fields, without the game's own
 * rules, and makes such units under shared ownership.
 */
#include "battle/kit/test_unit.h"

namespace battle_kit {

tavrin::info::level_result_t test_unit_t::set_level(std::int32_t level) {
    if (level == level_value) {
        return {};
    }
    level_value = level;
    // The best level is reported but not raised: at level 1 with best 1, set_level(5) returns {2,
    // 1, 5}.
    return {2, best_level_value, level};
}

bool test_unit_t::put_hp(double value, bool, double) {
    // Stored as given, with no clamping to 0 or to the maximum.
    raw_hp_value = value;
    return false;
}

bool test_unit_t::set_hp(double value, bool) {
    raw_hp_value = value;
    return false;
}

void test_unit_t::grant_group(std::int32_t group) {
    tavrin::data::condition_entry_t entry;
    entry.id = group;
    groups.insert(entry);
}

std::shared_ptr<test_unit_t> make_test_unit(const tavrin::battle::unit::init_record_t& record) {
    return std::make_shared<test_unit_t>(record);
}

std::shared_ptr<test_unit_t> make_test_unit(const tavrin::info::unitinf_t* record,
                                            std::uint32_t serial) {
    tavrin::battle::unit::init_record_t init;
    init.serial = serial;
    init.record = record;
    return make_test_unit(init);
}

}  // namespace battle_kit
