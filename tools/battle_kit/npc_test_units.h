#pragma once

// Settable stand-ins of the computer-controlled classes the kit's other
// units leave out: an enemy and the bogey unit, made from a plain creation
// record (every answer a field the test sets, as battle_kit::test_unit_t).

#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "tools/battle_kit/state/test_unit.h"

namespace battle_kit {

class test_enemy_t : public settable_npc_t<settable_unit_t<tavrin::battle::unit::enemy_unit_t>> {
public:
    explicit test_enemy_t(const tavrin::battle::unit::init_record_t& record)
        : settable_npc_t(as_enemy_record(record)) {}

private:
    static tavrin::battle::unit::enemy_init_record_t as_enemy_record(
        const tavrin::battle::unit::init_record_t& record) {
        tavrin::battle::unit::enemy_init_record_t out;
        static_cast<tavrin::battle::unit::init_record_t&>(out) = record;
        return out;
    }
};

class test_bogey_t : public settable_npc_t<settable_unit_t<tavrin::battle::unit::bogey_unit_t>> {
public:
    using settable_npc_t::settable_npc_t;
};

}  // namespace battle_kit
