#pragma once

// The action board set up for attacks: unit records with type ids and the
// knock-out and reacting bits, the battle texts the attack logs, the
// configuration cells it reads, seeded dungeon streams and an attack
// action of a given row.
//
//   attack_board::AttackBoard fixture: auto& attack = make_attack(row);

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "action_board.h"
#include "base/math/random.h"
#include "battle/kit/board_units.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/rules/logic/action/action_classes.h"
#include "battle/rules/logic/action/attack.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/unit_tables/passive_table.h"
#include "tools/battle_kit/passive_rows.h"

namespace attack_board {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;
using action_board::side_of;

// The record indices of the board's unit table.
enum record_index : std::size_t {
    rec_attacker = 0,   // id 10, stats {50, 5, 5, 5}
    rec_defender = 1,   // id 500, stats {20, 1, 1, 1}, type id type_500
    rec_alternate = 2,  // id 501, the alternate-type unit (byte 72 bit 6)
    rec_partner = 3,    // id 20
    rec_knock_out = 4,  // id 600, knocked out instead of dying, reacts to hits
    rec_reacting = 5,   // id 700, reacts to hits
    rec_quiet = 6,      // id 800, no damage lines (byte 70 bit 1)
    rec_spawn = 7,      // id 900, a split or called unit
};
inline constexpr std::int32_t type_500 = 0x28000005;

// The generator numbers (G1 to G30) of the four attack streams.
inline constexpr std::size_t g_critical = 2;
inline constexpr std::size_t g_instant_kill = 13;
inline constexpr std::size_t g_evasion = 15;
inline constexpr std::size_t g_reflect = 16;
inline constexpr std::size_t g_drain = 12;
inline constexpr std::size_t g_call = 14;
inline constexpr std::size_t g_break_0 = 9;

// An attack row: kind 2 with the four flag bytes, the percentages, the
// reals and the element (-1: none).
struct attack_spec_t {
    std::uint8_t flags = 0x01;
    std::uint8_t flags2 = 0;
    std::uint8_t flags3 = 0;
    std::uint8_t flags4 = 0;
    std::int32_t race = 0;
    std::int8_t crit = 0;
    std::int8_t miss = 0;
    std::int8_t kill = 0;
    float r0 = 10.0f;
    float r1 = 0.0f;
    float r2 = 1.0f;
    std::int32_t element = -1;
    std::uint8_t flags_80 = 0;
    std::uint8_t flags_81 = 0;
    std::uint8_t flags_a = 0;
    std::uint8_t flags_b = 0;
    std::int32_t id = action_board::skill_id;
};

inline info::skillinf_t attack_row(const attack_spec_t& s) {
    info::skillinf_t row{};
    row.set_i32_at(0, s.id);
    row.set_i32_at(28, 2);
    row.set_u8_at(32, s.flags);
    row.set_u8_at(33, s.flags2);
    row.set_u8_at(34, s.flags3);
    row.set_u8_at(35, s.flags4);
    row.set_i32_at(36, s.race);
    row.set_u8_at(40, static_cast<std::uint8_t>(s.crit));
    row.set_u8_at(41, static_cast<std::uint8_t>(s.miss));
    row.set_u8_at(42, static_cast<std::uint8_t>(s.kill));
    row.set_f32_at(52, s.r0);
    row.set_f32_at(56, s.r1);
    row.set_f32_at(60, s.r2);
    row.set_i32_at(68, s.element);
    row.set_u32_at(72, 0xFF);
    row.set_u8_at(80, s.flags_80);
    row.set_u8_at(81, s.flags_81);
    row.set_u8_at(84, s.flags_a);
    row.set_u8_at(85, s.flags_b);
    return row;
}

// How many single steps lead from `before` to `after` (0 to 16); -1 when
// none does.
inline int steps_between(std::uint32_t before, std::uint32_t after) {
    tavrin::Xorshift::xorshift_t<32> g(before);
    for (int k = 0; k <= 16; ++k) {
        if (g.state() == after) {
            return k;
        }
        g.step();
    }
    return -1;
}

// The first state from `from` on whose draw after `skip` single steps lies
// in [lo, hi).
inline std::uint32_t state_drawing(double lo, double hi, int skip = 0, std::uint32_t from = 1) {
    for (std::uint32_t s = from;; ++s) {
        tavrin::Xorshift::xorshift_t<32> g(s);
        for (int k = 0; k < skip; ++k) {
            g.step();
        }
        const double u = g.uniform_real();
        if (u >= lo && u < hi) {
            return s;
        }
    }
}

class AttackBoard : public action_board::Board {
protected:
    void SetUp() override {
        Board::SetUp();
        records_ = {
            battle_kit::unit_row({.id = 10, .bases = {50, 5, 5, 5}}),
            with_type(battle_kit::unit_row({.id = 500, .bases = {20, 1, 1, 1}}), type_500),
            battle_kit::unit_row({.id = 501, .bases = {20, 1, 1, 1}, .flags_72 = 0x40}),
            battle_kit::unit_row({.id = 20, .bases = {30, 4, 4, 4}}),
            battle_kit::unit_row(
                {.id = 600, .bases = {20, 1, 1, 1}, .flags_69 = 0x40, .flags_70 = 0x20}),
            battle_kit::unit_row({.id = 700, .bases = {20, 1, 1, 1}, .flags_70 = 0x20}),
            battle_kit::unit_row({.id = 800, .bases = {20, 1, 1, 1}, .flags_70 = 0x02}),
            battle_kit::unit_row({.id = 900, .bases = {10, 1, 1, 1}}),
        };
        gamedata_test::write_table(tree_, "btUnit", records_);
        info::invalidate_tables();
        texts_.texts({{1,
                       {{10, "Hero"},
                        {500, "Slime"},
                        {600, "Golem"},
                        {700, "Imp"},
                        {action_board::skill_id, "Smash"},
                        {0x22000501, "Back"}}},
                      {2,
                       {{11, "<unit> hungers <num><col>"},
                        {12, "<unit> falls at once"},
                        {13, "A critical hit"},
                        {14, "<unit> takes <num><col>"},
                        {16, "<unit> gains <num><col>"},
                        {173, "<skill> hits back for <num>"},
                        {177, "<item> cannot hurt <unit>"},
                        {190, "<item> fells <unit>"},
                        {198, "<unit> turns <skill> back"},
                        {199, "<unit> turns it back"},
                        {7001, "<unit> answers"}}}});
        // Non-zero generator states (a zero state would never move).
        for (std::size_t i = 0; i < 30; ++i) {
            dungeon().g[i] = 0x1234567u + 977u * static_cast<std::uint32_t>(i);
        }
    }
    void TearDown() override {
        attack_.reset();
        Board::TearDown();
    }

    static info::unitinf_t with_type(info::unitinf_t row, std::int32_t type_id) {
        row.set_i32_at(28, type_id);
        return row;
    }

    tavrin::data::dungeon_state_t& dungeon() { return rig_.game.dungeon_record; }
    std::uint32_t& g(std::size_t n) { return dungeon().g[n - 1]; }
    std::array<std::uint32_t, 30> streams() const { return rig_.game.dungeon_record.g; }

    // A unit of `index` at a cell; NPCs are computer-controlled units.
    std::shared_ptr<battle_kit::test_unit_t> plain(std::uint32_t serial, unit::side_t side,
                                                   std::size_t index, std::int32_t x = 0,
                                                   std::int32_t y = 0) {
        return unit_at(serial, side, x, y, index);
    }
    std::shared_ptr<battle_kit::test_npc_t> npc(std::uint32_t serial, unit::side_t side,
                                                std::size_t index, std::int32_t x = 0,
                                                std::int32_t y = 0) {
        return battle_kit::enter(*system_,
                                 std::make_shared<battle_kit::test_npc_t>(battle_kit::fixed_record(
                                     *system_, serial, &records_[index], x, y, side)));
    }

    // Rows of `count` copies each into the unit's own table.
    void give(unit::unit_t& unit, const battle_kit::passive_row_t& row, std::uint32_t count = 1) {
        const info::passiveinf_t& kept = rows_.make(row);
        unit.own_passives()->insert(
            {info::passive_kind(kept.kind()),
             {tavrin::data::passive_t{kept.carrier_id(), kept.word_1(), &kept}, count}});
        unit.clear_caches();
    }
    // A condition entry with its record on the unit.
    void hold_condition(battle_kit::test_unit_t& unit, std::int32_t id, std::uint8_t byte_50,
                        std::uint8_t byte_51) {
        info::conditioninf_t& record = conditions_.emplace_back();
        record.set_i32_at(0, id);
        record.set_u8_at(50, byte_50);
        record.set_u8_at(51, byte_51);
        tavrin::data::condition_entry_t entry;
        entry.id = id;
        entry.condition = &record;
        unit.groups.insert(entry);
        unit.clear_caches();
    }

    // The act of `user` with the attack `row` (its own skill), the user's
    // record and the attack.
    logic::attack_t& make_attack(const std::shared_ptr<unit::unit_t>& user,
                                 const info::skillinf_t& row) {
        row_ = row;
        start_act(user, row_);
        attack_ = std::make_unique<logic::attack_t>(*act_, *user_target_, identified_, *use_, row_,
                                                    nullptr);
        return *attack_;
    }
    act::subject_t& subject_of(const std::shared_ptr<unit::unit_t>& unit) {
        return attack_->subject_for(*unit);
    }

    battle_kit::floor_data_t texts_{tree_};
    battle_kit::passive_rows_t rows_;
    std::deque<info::conditioninf_t> conditions_;
    info::skillinf_t row_{};
    std::unique_ptr<logic::attack_t> attack_;
};

}  // namespace attack_board
