#pragma once

// The skill-use scenarios of the battle tests and "gametool battle probe
// score": the kit's two-room floor with units on it, an in-memory range
// table, and the acting unit's usable-skill table set from a list of
// {skill id, use rate}; the skills themselves are the rows of
// score_scenario_skills(), which the caller puts into the game data
// ("btSkill", loaded from the program folder).
//
// Range rows (size 1):
//   0x22000100  per direction: the cell in front (north {0,-1}, north-east
//               {1,-1})
//   0x22000101  the eight neighbours (the area does not depend on facing)
//   0x22000102  the eight neighbours and the user's own cell
// Unit records are kept by the battle: 10 the player (HP 50), 500 an enemy
// (HP 20), 502 the same with byte 69 bit 0x40 (unrestricted), 503 with byte
// 69 bit 0x80 (skill boxes), 600 a companion's record.
//
//   battle_kit::score_battle_t battle(*battle_kit::find_score_scenario("front"));
//   tavrin::battle::logic::score_trace_t trace;
//   std::int32_t result = battle.run(&trace);

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "battle/rules/logic/ai/skill/ai_score.h"
#include "battle/rules/logic/ai/skill/ai_score_setup.h"
#include "battle/rules/unit/skill_cache.h"
#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/system_harness.h"

namespace tavrin::stratum {
class floor_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace battle_kit {

// The scenario skills (ids 0x22001001 onwards; see score_scenarios.cpp).
namespace score_skill {
// A plain attack at the cell in front: byte 84 bit 0x20 (view mode 2, the
// other side), type 2.
inline constexpr std::int32_t front = 0x22001001;
// The same with byte 84 bit 0x10 (view mode 1, the own side; the first
// tier).
inline constexpr std::int32_t front_b = 0x22001002;
// A basic attack at the cell in front: byte 84 bits 0x80 and 0x20, type 2.
inline constexpr std::int32_t basic = 0x22001003;
// An attack on the eight neighbours (facing-independent), byte 84 bit 0x20.
inline constexpr std::int32_t ring = 0x22001004;
// A chained pair: A (byte 80 bit 0x02, a type-50 row naming B) and B
// (naming A back).
inline constexpr std::int32_t chain_a = 0x22001005;
inline constexpr std::int32_t chain_b = 0x22001006;
// A box (type 40) with slots front (weight 0.5), front_b (NaN), 0, 0.
inline constexpr std::int32_t box = 0x22001007;
// A box whose four slots are empty (0, 0x80000000, 0, 0).
inline constexpr std::int32_t empty_box = 0x22001008;
// A grade-2 priority attack at the cell in front: byte 78 bit 0x01.
inline constexpr std::int32_t priority = 0x22001009;
// A self skill: the ring with byte 82 bit 0x10 (kind-99 self targeting) and
// view mode 3 (everyone).
inline constexpr std::int32_t self_ring = 0x2200100A;
// The front attack with byte 80 bit 0x10 (not while the basic attack
// reaches a target).
inline constexpr std::int32_t lunge = 0x2200100B;
// The front attack with byte 77 bit 0x40 (only in situation 1).
inline constexpr std::int32_t situational = 0x2200100C;
// The front attack with byte 87 bit 0x10 (doubled chance while held).
inline constexpr std::int32_t clinch = 0x2200100D;
// A skill without a record.
inline constexpr std::int32_t missing = 0x220010FF;
}  // namespace score_skill

std::vector<tavrin::info::skillinf_t> score_scenario_skills();

struct score_passive_t {
    std::int32_t kind = 0;
    std::int32_t values[4] = {};
    float floats[2] = {};
};

struct score_unit_t {
    // 'p' the player, 'e' an enemy, 'c' a companion.
    char kind = 'e';
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t dir = 4;
    // The unit record (10, 500, 502, 503 or 600).
    std::int32_t record = 500;
    // The foe byte of an enemy.
    std::uint8_t foe = 1;
    std::vector<score_passive_t> passives{};
};

struct score_entry_t {
    std::int32_t skill = 0;
    float rate = 100.0f;
};

struct score_scenario_t {
    std::string name{};
    // Unit 0 acts.
    std::vector<score_unit_t> units{};
    std::vector<score_entry_t> skills{};
    std::int32_t reach = 3;
    // The unit handed as `other` (-1 none).
    std::int32_t other = -1;
    std::int32_t situation = 0;
    bool unlimited_sight = false;
    std::uint32_t mode = 2;
    std::int32_t direction = -1;
    bool basic_only = false;
    bool clear_plan = true;
    bool plan_aware = true;
    // The battle's turn counter.
    std::uint32_t turn = 3;
    // The acting unit's last skill.
    std::uint32_t last_skill = 0;
    std::string what{};
};

const std::vector<score_scenario_t>& score_scenarios();
const score_scenario_t* find_score_scenario(const std::string& name);

class score_battle_t {
public:
    // Throws std::runtime_error when the floor cannot be built.
    explicit score_battle_t(const score_scenario_t& scenario);
    ~score_battle_t();
    score_battle_t(const score_battle_t&) = delete;
    score_battle_t& operator=(const score_battle_t&) = delete;

    tavrin::battle::system_t& system() { return *system_; }
    const std::shared_ptr<tavrin::battle::unit::unit_t>& unit(std::size_t index) const {
        return units_.at(index);
    }
    // Sets the acting unit's usable-skill table again from `skills`.
    void set_skills(const std::vector<score_entry_t>& skills);

    // The candidate and facing lists of a call with the scenario's
    // arguments (the entry stage only).
    tavrin::battle::logic::score_setup_t prepare(
        tavrin::battle::logic::score_trace_t* trace = nullptr);
    // One call of score with the scenario's arguments.
    std::int32_t run(tavrin::battle::logic::score_trace_t* trace = nullptr);
    // The same with the caller's relocation record.
    std::int32_t run_with(tavrin::battle::logic::warpable_t& relocation,
                          tavrin::battle::logic::score_trace_t* trace = nullptr);

    tavrin::battle::act::order_list_t& orders() { return *orders_; }

    const score_scenario_t scenario;
    // The scenario's arguments, changed by the tests before a run.
    score_scenario_t arguments;
    system_harness_t rig;

private:
    tavrin::battle::system_t* system_ = nullptr;
    std::shared_ptr<tavrin::stratum::floor_t> floor_;
    std::vector<std::unique_ptr<tavrin::info::unitinf_t>> records_;
    std::vector<std::unique_ptr<tavrin::info::passiveinf_t>> passive_rows_;
    std::deque<tavrin::battle::unit::learn_entry_t> entries_;
    std::vector<std::shared_ptr<tavrin::battle::unit::unit_t>> units_;
    std::unique_ptr<tavrin::battle::act::order_list_t> orders_;
};

// The report of one scenario: the trace lines, the result, the order count,
// the acting unit's facing and last skill and its streams 1 to 3 after; ""
// for an unknown name. The skill table must be in the game data.
std::string run_score_scenario(const std::string& name);

}  // namespace battle_kit
