#pragma once

// The skill-outcome case table: an ASCII floor, units, range rows, a skill,
// a facing, a seed and the flags, with the placements the rules give for
// them, worked out by hand (the derivation is beside each row in
// outcome_cases.cpp). The battle tests check every row; "gametool battle
// probe outcome NAME" prints one row's placements.
//
// Units are made from records the case keeps itself, so no game file is
// read: the player (the party's first member), enemies and companions, with
// passive rows granted as conditions. The rows' placements print as
//   [x0,y0,x1,y1] cells (x,y)... targets #n...
// where #n is the n-th unit of the case (from 0), then the xorshift128
// state after the computation.

#include <cstdint>
#include <string>
#include <vector>

namespace battle_kit {

struct outcome_unit_t {
    // 'p' the player, 'e' an enemy, 'c' a companion.
    char kind = 'e';
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t size = 1;
    double hp = 10.0;
    // The unit's own facing (its `dir`).
    std::int32_t dir = 4;
    // Byte 70 of its record (bit 1: flagged).
    std::uint8_t flags_70 = 0;
    // Passive rows granted to it: {kind, p1, p2, p3, p4}.
    std::vector<std::vector<std::int32_t>> passives{};
};

struct outcome_row_t {
    std::int32_t id = 0;
    std::uint32_t option = 0;
    std::vector<std::vector<std::int32_t>> shape{};
    // List 1 when it differs from the shape (the spreads' second list).
    std::vector<std::vector<std::int32_t>> shape_1{};
};

struct outcome_case_t {
    std::string name{};
    std::vector<std::string> floor{};
    std::vector<outcome_unit_t> units{};
    // Unit 0 uses the skill.
    std::vector<outcome_row_t> rows{};
    std::int32_t aim = 0;
    std::int32_t spread = 0;
    // Skill bytes 72, 78, 80 and 84.
    std::uint8_t byte_72 = 0;
    std::uint8_t byte_78 = 0;
    std::uint8_t byte_80 = 0;
    std::uint8_t byte_84 = 0x20;
    std::int32_t facing = 0;
    // The skill seed's value (the id is the spread).
    std::uint64_t seed = 0;
    bool allow_empty = false;
    bool view_override = false;
    bool preview = false;
    // {held unit, holder unit}, or none when the first is -1.
    std::int32_t hug_held = -1;
    std::int32_t hug_holder = -1;
    // Floor objects: {x, y, record id}.
    std::vector<std::vector<std::int32_t>> objects{};
    // The dungeon record's marked cell indices.
    std::vector<std::int32_t> marked{};
    // The placements and the xorshift128 state after, as printed.
    std::string expected{};
};

const std::vector<outcome_case_t>& outcome_cases();
// The case named `name`; null for none.
const outcome_case_t* find_outcome_case(const std::string& name);
// Builds the case's battle, computes the outcome (ties from the state
// {1, 2, 3, 4}) and prints it.
std::string run_outcome_case(const outcome_case_t& c);

}  // namespace battle_kit
