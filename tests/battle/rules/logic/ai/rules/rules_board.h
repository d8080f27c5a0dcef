#pragma once

// A made battle for the decision code's rules: the action board's harness
// and tables with unit records of the resistance decades, test units and
// computer-controlled test units on cells, passive rows given to units, and
// skill rows written byte by byte.
//
//   rules_board::Board fixture: auto npc = npc_at(0x20000001, side_of(0, 1), 2, 2, 112);

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/kit/board_units.h"
#include "battle/rules/logic/action/action_board.h"
#include "gamedata/gamedata_test_util.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace rules_board {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;
using action_board::side_of;

// A skill row: id, effect type (word 28), attack class (word 12), bytes 84,
// 85 and 80, words 32 and 36.
struct skill_row_t {
    std::int32_t id = 0;
    std::int32_t kind = 0;
    std::int32_t attack_class = 0x22000100;
    std::uint8_t byte_84 = 0;
    std::uint8_t byte_85 = 0;
    std::uint8_t byte_80 = 0;
    std::int32_t word_32 = 0;
    std::int32_t word_36 = 0;
    std::uint32_t mask = 0;
    std::uint8_t byte_86 = 0;
};

inline info::skillinf_t skill_row(const skill_row_t& fields) {
    info::skillinf_t row{};
    row.set_i32_at(0, fields.id);
    row.set_i32_at(12, fields.attack_class);
    row.set_i32_at(28, fields.kind);
    row.set_i32_at(32, fields.word_32);
    row.set_i32_at(36, fields.word_36);
    row.set_u32_at(72, fields.mask);
    row.set_u8_at(80, fields.byte_80);
    row.set_u8_at(84, fields.byte_84);
    row.set_u8_at(85, fields.byte_85);
    row.set_u8_at(86, fields.byte_86);
    return row;
}

class Board : public action_board::Board {
protected:
    // Record indexes into records_.
    static constexpr std::size_t player_record = 0;

    void SetUp() override {
        action_board::Board::SetUp();
        records_ = {battle_kit::unit_row({.id = 10, .bases = {50, 5, 5, 5}})};
        for (const std::int32_t id : {112, 115, 118, 125, 150, 350, 500}) {
            records_.push_back(battle_kit::unit_row({.id = id, .bases = {20, 1, 1, 1}}));
        }
        gamedata_test::write_table(tree_, "btUnit", records_);
        info::invalidate_tables();
    }

    std::size_t record_index(std::int32_t id) const {
        for (std::size_t i = 0; i < records_.size(); ++i) {
            if (records_[i].id() == id) {
                return i;
            }
        }
        return 0;
    }
    unit::init_record_t init(std::uint32_t serial, unit::side_t side, std::int32_t x,
                             std::int32_t y, std::int32_t id) {
        return battle_kit::fixed_record(*system_, serial, &records_[record_index(id)], x, y, side);
    }
    // A plain test unit of record `id`.
    std::shared_ptr<battle_kit::test_unit_t> plain_at(std::uint32_t serial, unit::side_t side,
                                                      std::int32_t x, std::int32_t y,
                                                      std::int32_t id) {
        return battle_kit::enter(*system_,
                                 battle_kit::make_test_unit(init(serial, side, x, y, id)));
    }
    // A computer-controlled test unit of record `id`.
    std::shared_ptr<battle_kit::test_npc_t> npc_at(std::uint32_t serial, unit::side_t side,
                                                   std::int32_t x, std::int32_t y,
                                                   std::int32_t id) {
        return battle_kit::enter(
            *system_, std::make_shared<battle_kit::test_npc_t>(init(serial, side, x, y, id)));
    }

    battle_kit::passive_rows_t rows_;
};

}  // namespace rules_board
