#pragma once

// The unit kinds for battle tests over the settable unit
// (battle/kit/state/settable_unit.h): the party-chain operations of the
// class shells, and a computer-controlled unit and a companion whose
// answers the test sets.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/unit.h"
#include "tools/battle_kit/state/settable_unit.h"

namespace battle_kit {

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

}  // namespace battle_kit
