#pragma once

// A unit for battle tests: every operation a concrete unit class must
// answer reads a field the test sets. Made owned by a shared pointer, as the
// battle makes its units.
//
//   auto unit = battle_kit::make_test_unit({.serial = 0x20000001, .record = &row, .x = 2});
//   unit->raw_hp_value = 0.5;

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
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

// The party-chain operations of the class shells; the rules that answer
// them come with the units' own code.
template <class Base>
class settable_party_unit_t : public settable_unit_t<Base> {
public:
    using settable_unit_t<Base>::settable_unit_t;
    using unit_ptr = std::shared_ptr<tavrin::battle::unit::unit_t>;

    unit_ptr prev(bool, bool, bool) override { return nullptr; }
    unit_ptr next(bool) override { return nullptr; }
    typename Base::chain_t chain() override { return {}; }
};

class test_unit_t : public settable_unit_t<tavrin::battle::unit::unit_t> {
public:
    using settable_unit_t::settable_unit_t;
};

// A computer-controlled unit and a companion whose answers the test sets,
// the visibility check included (it counts its calls).
template <class Base>
class settable_npc_t : public Base {
public:
    using Base::Base;

    std::int32_t visibility_check(bool force) override {
        ++visibility_checks;
        last_force = force;
        return visibility_answer;
    }

    std::int32_t visibility_answer = 0;
    int visibility_checks = 0;
    bool last_force = false;
};

class test_npc_t : public settable_npc_t<settable_unit_t<tavrin::battle::unit::npc_unit_t>> {
public:
    using settable_npc_t::settable_npc_t;
};
// A companion made from a unit creation record: party order 0, no spawn
// flag or value (tests set chain_key and member_id after construction).
class test_valet_t
    : public settable_npc_t<settable_party_unit_t<tavrin::battle::unit::valet_unit_t>> {
public:
    explicit test_valet_t(const tavrin::battle::unit::init_record_t& record)
        : settable_npc_t(as_valet_record(record)) {}

private:
    static tavrin::battle::unit::valet_init_record_t as_valet_record(
        const tavrin::battle::unit::init_record_t& record) {
        tavrin::battle::unit::valet_init_record_t out;
        static_cast<tavrin::battle::unit::init_record_t&>(out) = record;
        return out;
    }
};

std::shared_ptr<test_unit_t> make_test_unit(const tavrin::battle::unit::init_record_t& record);
// A unit of `record` with `serial` at (0, 0), every other creation field at
// its default.
std::shared_ptr<test_unit_t> make_test_unit(const tavrin::info::unitinf_t* record,
                                            std::uint32_t serial = 0x20000001);

}  // namespace battle_kit
