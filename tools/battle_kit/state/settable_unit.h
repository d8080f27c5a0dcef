#pragma once

// A unit for the rules' tests on the battle's state alone: every operation
// a concrete unit class must answer reads a field the test sets. Made owned
// by a shared pointer, as the battle makes its units.
//
//   auto unit = battle_kit::make_test_unit({.serial = 0x20000001, .record = &row, .x = 2});
//   unit->raw_hp_value = 0.5;

#include <cstdint>
#include <memory>

#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/unit.h"

namespace battle_kit {

// Every operation a concrete unit class must answer, over `Base` (unit_t or
// one of its class shells).
template <class Base>
class settable_unit_t : public Base {
public:
    using stat_block_t = tavrin::battle::unit::stat_block_t;

    // Any creation record the class shell takes.
    template <class Record>
    explicit settable_unit_t(const Record& record) : Base(record) {}

    std::int32_t level() const override { return level_value; }
    std::int32_t current_level() const override { return level_value; }
    std::int32_t best_level() const override { return best_level_value; }
    std::int32_t max_level() const override { return 100; }
    tavrin::info::level_result_t set_level(std::int32_t level) override {
        if (level == level_value) {
            return {};
        }
        level_value = level;
        return {2, best_level_value, level};
    }
    tavrin::info::level_result_t add_exp(std::int32_t) override { return {}; }
    std::int32_t normalize_exp(std::int32_t) override { return 0; }
    double raw_hp() const override { return raw_hp_value; }
    double max_hp() const override { return max_hp_value; }
    bool put_hp(double value, bool, double) override {
        raw_hp_value = value;
        return false;
    }
    bool set_hp(double value, bool) override {
        raw_hp_value = value;
        return false;
    }
    tavrin::battle::unit::sight_t sight() const override { return sight_value; }
    stat_block_t equipment_bonus_for(const stat_block_t&) const override { return {}; }
    void add_equipment_bonus(stat_block_t&, const stat_block_t&) const override {}
    std::int32_t reason() override { return 0; }
    tavrin::data::passive_table_ptr own_passives() const override { return own; }
    tavrin::data::condition_table_t* granted_passives() override { return &groups; }
    tavrin::data::condition_table_t* passive_groups() const override {
        return has_groups ? &groups : nullptr;
    }

    // Grants the passive group `group` (an entry with that id, no row).
    void grant_group(std::int32_t group) {
        tavrin::data::condition_entry_t entry;
        entry.id = group;
        groups.insert(entry);
    }

    std::int32_t level_value = 1;
    std::int32_t best_level_value = 1;
    double raw_hp_value = 100.0;
    double max_hp_value = 100.0;
    tavrin::battle::unit::sight_t sight_value{2, false};
    tavrin::data::passive_table_ptr own = std::make_shared<tavrin::data::passive_table_t>();
    mutable tavrin::data::condition_table_t groups;
    bool has_groups = true;
};

class test_unit_t : public settable_unit_t<tavrin::battle::unit::unit_t> {
public:
    using settable_unit_t::settable_unit_t;
};

std::shared_ptr<test_unit_t> make_test_unit(const tavrin::battle::unit::init_record_t& record);
// A unit of `record` with `serial` at (0, 0), every other creation field at
// its default.
std::shared_ptr<test_unit_t> make_test_unit(const tavrin::info::unitinf_t* record,
                                            std::uint32_t serial = 0x20000001);

}  // namespace battle_kit
