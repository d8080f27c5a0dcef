#include "tools/battle_kit/scenarios/outcome_cases.h"

#include <memory>
#include <sstream>
#include <stdexcept>

#include "base/math/random.h"
#include "battle/rules/outcome/outcome.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/range/range_row.h"
#include "battle/rules/range/range_table.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/floor_kit.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace battle_kit {

namespace {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;

constexpr std::int32_t case_skill_id = 4242;
constexpr std::int32_t case_object_id = 777;
constexpr std::int32_t case_spread_all = static_cast<std::int32_t>(0x220000F0u);

std::int32_t case_id(std::uint32_t id) {
    return static_cast<std::int32_t>(id);
}

// clang-format off
const std::vector<std::string> case_room_floor = {
    "###########",
    "#111111111#",
    "#111111111#",
    "#111111111#",
    "#111111111#",
    "#111111111#",
    "###########",
};
const std::vector<std::string> case_cell_floor = {
    "###",
    "#1#",
    "###",
};
const std::vector<std::string> case_strip_floor = {
    "#####",
    "#111#",
    "#####",
};
// clang-format on

const outcome_row_t case_east_three{1000, 0, {{1, 0}, {2, 0}, {3, 0}}};

std::vector<outcome_case_t> make_outcome_cases() {
    std::vector<outcome_case_t> cases;
    // The player at (2,3) aims row 1000 east: cells (3,3) (4,3) (5,3); the
    // enemies #1 (3,3) and #2 (5,3) are perceived (view mode 2, opposite
    // sides). Spread 0 counts as 0x220000F1: one placement per target in
    // serial order, at its footprint. The row has no per-direction lists.
    const std::string per_target =
        "entry [3,3,4,4] cells (3,3) targets #1\n"
        "entry [5,3,6,4] cells (5,3) targets #2\n"
        "area (3,3) (4,3) (5,3)\n"
        "flags nearest 0 obstacle 0 free 1\n"
        "ties 1 2 3 4\n";
    cases.push_back({.name = "spread_0",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 2, .y = 3}, {.x = 3, .y = 3}, {.x = 5, .y = 3}},
                     .rows = {case_east_three},
                     .aim = 1000,
                     .spread = 0,
                     .facing = 2,
                     .expected = per_target});
    cases.push_back({.name = "spread_f1",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 2, .y = 3}, {.x = 3, .y = 3}, {.x = 5, .y = 3}},
                     .rows = {case_east_three},
                     .aim = 1000,
                     .spread = case_id(0x220000F1u),
                     .facing = 2,
                     .seed = 88172645463325252ull,
                     .expected = per_target});
    // Aim 0x220000F5 on a floor whose one open cell is under the user: no
    // area, no target, no placement.
    cases.push_back({.name = "f5_under_user",
                     .floor = case_cell_floor,
                     .units = {{.kind = 'p', .x = 1, .y = 1}},
                     .aim = case_id(0x220000F5u),
                     .spread = 0,
                     .expected = "area\nflags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    // The same with allow_empty: the empty placement at the extreme-cell
    // pick, which without area cells is the aim rectangle, the footprint.
    cases.push_back({.name = "f5_under_user_allow_empty",
                     .floor = case_cell_floor,
                     .units = {{.kind = 'p', .x = 1, .y = 1}},
                     .aim = case_id(0x220000F5u),
                     .spread = 0,
                     .allow_empty = true,
                     .expected = "entry [1,1,2,2] cells (1,1) targets\n"
                                 "area\nflags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    // Row 1001 has option bit 8: with no unit in (3,3) (4,3) (5,3) the aim
    // rectangle becomes the farthest cell (5,3) (squared distance 9 from
    // (2,3)); `chosen` = allow_empty, so the empty placement is there.
    cases.push_back({.name = "nearest_without_objects",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 2, .y = 3}},
                     .rows = {{1001, 0x100, {{1, 0}, {2, 0}, {3, 0}}}},
                     .aim = 1001,
                     .spread = 0,
                     .facing = 2,
                     .allow_empty = true,
                     .expected = "entry [5,3,6,4] cells (5,3) targets\n"
                                 "area (3,3) (4,3) (5,3)\n"
                                 "flags nearest 1 obstacle 0 free 1\nties 1 2 3 4\n"});
    // Row 1002 (bit 8) from (4,3): #1 (3,3) and #2 (5,3) both lie at
    // squared distance 1; the first collected (#1, lower serial) stays.
    // Stepping east from (4,3) never meets (3,3), so the nearest footprint
    // cell (3,3) is aimed; spread 0x220000F2 sets `chosen`, the pick keeps
    // (3,3) and drops #2.
    cases.push_back({.name = "nearest_tie_lower_serial",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 4, .y = 3}, {.x = 3, .y = 3}, {.x = 5, .y = 3}},
                     .rows = {{1002, 0x100, {{-1, 0}, {1, 0}}}},
                     .aim = 1002,
                     .spread = case_id(0x220000F2u),
                     .facing = 2,
                     .seed = 88172645463325252ull,
                     .expected = "entry [3,3,4,4] cells (3,3) targets #1\n"
                                 "area (3,3) (5,3)\n"
                                 "flags nearest 1 obstacle 0 free 1\nties 1 2 3 4\n"});
    // The same with the serials swapped: #1 now stands at (5,3), which the
    // step east from (4,3) meets first.
    cases.push_back({.name = "nearest_tie_lower_serial_east",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 4, .y = 3}, {.x = 5, .y = 3}, {.x = 3, .y = 3}},
                     .rows = {{1002, 0x100, {{-1, 0}, {1, 0}}}},
                     .aim = 1002,
                     .spread = case_id(0x220000F2u),
                     .facing = 2,
                     .seed = 88172645463325252ull,
                     .expected = "entry [5,3,6,4] cells (5,3) targets #1\n"
                                 "area (3,3) (5,3)\n"
                                 "flags nearest 1 obstacle 0 free 1\nties 1 2 3 4\n"});
    // Spread 0x220000F7 over (3,3) (4,3) with no target: the seeded pick.
    // The case_spread_all seed advanced 4 steps, then one more: low word 0x271687B2,
    // even, index 0 -> (3,3). Seed 1 gives an odd word, index 1 -> (4,3).
    cases.push_back({.name = "f7_two_cells",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 2, .y = 3}},
                     .rows = {{1003, 0, {{1, 0}, {2, 0}}}},
                     .aim = 1003,
                     .spread = case_id(0x220000F7u),
                     .facing = 2,
                     .seed = 88172645463325252ull,
                     .allow_empty = true,
                     .expected = "entry [3,3,4,4] cells (3,3) targets\n"
                                 "area (3,3)\nflags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    cases.push_back({.name = "f7_two_cells_seed_1",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 2, .y = 3}},
                     .rows = {{1003, 0, {{1, 0}, {2, 0}}}},
                     .aim = 1003,
                     .spread = case_id(0x220000F7u),
                     .facing = 2,
                     .seed = 1,
                     .allow_empty = true,
                     .expected = "entry [4,3,5,4] cells (4,3) targets\n"
                                 "area (4,3)\nflags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    // The preview folds 0x220000F7 into 0x220000F0: one placement over the
    // whole area at the footprint.
    cases.push_back({.name = "f7_preview",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 2, .y = 3}},
                     .rows = {{1003, 0, {{1, 0}, {2, 0}}}},
                     .aim = 1003,
                     .spread = case_id(0x220000F7u),
                     .facing = 2,
                     .preview = true,
                     .expected = "entry [2,3,3,4] cells (3,3) (4,3) targets\n"
                                 "area (3,3) (4,3)\nflags nearest 0 obstacle 0 free 1\n"
                                 "ties 1 2 3 4\n"});
    // #1 at (3,3) is held by #2, a 2 x 2 unit on (3,3)-(4,4) holding it:
    // one placement at the holder's footprint with [held, holder].
    cases.push_back(
        {.name = "hug_pair",
         .floor = case_room_floor,
         .units = {{.kind = 'p', .x = 2, .y = 3}, {.x = 3, .y = 3}, {.x = 3, .y = 3, .size = 2}},
         .rows = {case_east_three},
         .aim = 1000,
         .spread = 0,
         .facing = 2,
         .hug_held = 1,
         .hug_holder = 2,
         .expected = "entry [3,3,5,5] cells (3,3) (4,3) (3,4) (4,4) targets #1 #2\n"
                     "area (3,3) (4,3) (5,3)\n"
                     "flags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    // Row 1004 (bit 14) from (1,1) north: (1,0) is nearest and a wall, so
    // the cut leaves nothing; the aim rectangle stays the footprint.
    cases.push_back({.name = "first_obstacle_closed",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 1, .y = 1}},
                     .rows = {{1004, 0x4000, {{0, -1}, {0, -2}}}},
                     .aim = 1004,
                     .spread = 0,
                     .allow_empty = true,
                     .expected = "entry [1,1,2,2] cells (1,1) targets\n"
                                 "area\nflags nearest 0 obstacle 1 free 1\nties 1 2 3 4\n"});
    // An enemy at (3,3) facing east (dir 2) with passive 26, the override
    // and allow_empty: the per-cell path. Area in row order a (6,2), b (2,3),
    // c (4,3), d (3,4), e (6,4); their directions from (3,3): a 2, b 6, c 2,
    // d 4, e 2. The partition swaps b and e: a e c d b, candidates a e c;
    // the unit on each candidate gives a placement. The override with view
    // mode 2 takes every other unit (kind 3). Byte 80 bit 2 makes the line
    // index 0 (an enemy's skill without it reads only the in-line cells).
    cases.push_back({.name = "per_cell_by_dir",
                     .floor = case_room_floor,
                     .units = {{.x = 3, .y = 3, .dir = 2, .passives = {{26, 0, 0, 0, 0}}},
                               {.x = 6, .y = 2},
                               {.x = 2, .y = 3},
                               {.x = 4, .y = 3},
                               {.x = 3, .y = 4},
                               {.x = 6, .y = 4}},
                     .rows = {{1005, 0, {{3, -1}, {-1, 0}, {1, 0}, {0, 1}, {3, 1}}}},
                     .aim = 1005,
                     .spread = 0,
                     .byte_80 = 0x04,
                     .facing = 0,
                     .allow_empty = true,
                     .view_override = true,
                     .expected = "entry [6,2,7,3] cells (6,2) targets #1\n"
                                 "entry [6,4,7,5] cells (6,4) targets #5\n"
                                 "entry [4,3,5,4] cells (4,3) targets #3\n"
                                 "area (6,2) (6,4) (4,3) (3,4) (2,3)\n"
                                 "flags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    // Aim 0x220000F8: the party's origins (2,2) and the companion's (6,3);
    // spread 0x220000F9 grows them to 3 x 3 blocks. Everyone is collected
    // (view mode 2 with `everyone`: kind 3): #0 to #3; byte 72 bit 1 drops
    // the player character.
    const std::vector<outcome_unit_t> party_units = {{.kind = 'p', .x = 2, .y = 2},
                                                     {.kind = 'c', .x = 6, .y = 3},
                                                     {.x = 3, .y = 3},
                                                     {.x = 7, .y = 4}};
    const std::string party_area =
        "(1,1) (2,1) (3,1) (1,2) (2,2) (3,2) (5,2) (6,2) (7,2) (1,3) (2,3) (3,3) (5,3) (6,3) "
        "(7,3) (5,4) (6,4) (7,4)";
    cases.push_back({.name = "f9_spares_players",
                     .floor = case_room_floor,
                     .units = party_units,
                     .aim = case_id(0x220000F8u),
                     .spread = case_id(0x220000F9u),
                     .byte_72 = 0x02,
                     .seed = 88172645463325252ull,
                     .expected = "entry [2,2,3,3] cells " + party_area + " targets #1 #2 #3\n" +
                                 "area " + party_area +
                                 "\nflags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    cases.push_back({.name = "f9_with_players",
                     .floor = case_room_floor,
                     .units = party_units,
                     .aim = case_id(0x220000F8u),
                     .spread = case_id(0x220000F9u),
                     .seed = 88172645463325252ull,
                     .expected = "entry [2,2,3,3] cells " + party_area + " targets #0 #1 #2 #3\n" +
                                 "area " + party_area +
                                 "\nflags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    // Aim 0x220000FD: the kind-164 row names record 777; its objects at
    // (4,4) and (6,2) give the points (4.5, 0, 4.5) and (6.5, 0, 2.5),
    // centre (5.5, 0, 3.5), cell (5,3), where #1 stands.
    cases.push_back({.name = "fd_points",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p',
                                .x = 2,
                                .y = 2,
                                .passives = {{164, case_skill_id, case_object_id, 1, 0}}},
                               {.x = 5, .y = 3}},
                     .aim = case_id(0x220000FDu),
                     .spread = case_spread_all,
                     .seed = 88172645463325252ull,
                     .objects = {{4, 4, case_object_id}, {6, 2, case_object_id}},
                     .expected = "entry [5,3,6,4] cells (5,3) targets #1\n"
                                 "area (5,3)\nflags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    // Without points the area is empty and not direction free; spread
    // 0x220000F0 still adds its one placement at the footprint.
    cases.push_back({.name = "fd_no_points",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 2, .y = 2}, {.x = 5, .y = 3}},
                     .aim = case_id(0x220000FDu),
                     .spread = case_spread_all,
                     .seed = 88172645463325252ull,
                     .objects = {{4, 4, case_object_id}},
                     .expected = "entry [2,2,3,3] cells targets\n"
                                 "area\nflags nearest 0 obstacle 0 free 0\nties 1 2 3 4\n"});
    // Spread 0x220000FD narrows aim 0x220000F0 by kind-163 rows: p3 = 2
    // leaves the row unapplied (the whole strip stays, #1 at (3,1) is
    // reached); p3 = 1 keeps the cell of the object of record 777.
    cases.push_back({.name = "kind163_p3_not_1",
                     .floor = case_strip_floor,
                     .units = {{.kind = 'p',
                                .x = 1,
                                .y = 1,
                                .passives = {{163, case_skill_id, case_object_id, 2, 0}}},
                               {.x = 3, .y = 1}},
                     .aim = case_spread_all,
                     .spread = case_id(0x220000FDu),
                     .seed = 88172645463325252ull,
                     .objects = {{2, 1, case_object_id}},
                     .expected = "entry [1,1,2,2] cells (1,1) (2,1) (3,1) targets #1\n"
                                 "area (1,1) (2,1) (3,1)\n"
                                 "flags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    cases.push_back({.name = "kind163_p3_1",
                     .floor = case_strip_floor,
                     .units = {{.kind = 'p',
                                .x = 1,
                                .y = 1,
                                .passives = {{163, case_skill_id, case_object_id, 1, 0}}},
                               {.x = 3, .y = 1}},
                     .aim = case_spread_all,
                     .spread = case_id(0x220000FDu),
                     .seed = 88172645463325252ull,
                     .objects = {{2, 1, case_object_id}},
                     .expected = "entry [1,1,2,2] cells (2,1) targets\n"
                                 "area (2,1)\nflags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    // A kind-106 row for the skill replaces the aim 1000 by row 1006 (north
    // and south of (2,3)): cells (2,2) (2,4); #1 stands on (2,2).
    cases.push_back(
        {.name = "kind106_replaces_the_aim",
         .floor = case_room_floor,
         .units = {{.kind = 'p', .x = 2, .y = 3, .passives = {{106, case_skill_id, 1006, 1, 0}}},
                   {.x = 2, .y = 2},
                   {.x = 3, .y = 3}},
         .rows = {case_east_three, {1006, 0, {{0, -1}, {0, 1}}}},
         .aim = 1000,
         .spread = 0,
         .facing = 2,
         .expected = "entry [2,2,3,3] cells (2,2) targets #1\n"
                     "area (2,2) (2,4)\nflags nearest 0 obstacle 0 free 1\n"
                     "ties 1 2 3 4\n"});
    // A kind-104 row makes the spread 2000 with p3 = 0: list 1 {0,0} {0,1}.
    // Each aimed cell c of (3,3) (4,3) (5,3) covers c and the cell south of
    // it; only (4,3) reaches #1 on (4,4) (allow_empty: the aimed cell need
    // not hold it).
    const outcome_row_t case_spread_2000{2000, 0, {{0, 0}}, {{0, 0}, {0, 1}}};
    cases.push_back(
        {.name = "kind104_spread_list_1",
         .floor = case_room_floor,
         .units = {{.kind = 'p', .x = 2, .y = 3, .passives = {{104, case_skill_id, 2000, 0, 0}}},
                   {.x = 4, .y = 4}},
         .rows = {case_east_three, case_spread_2000},
         .aim = 1000,
         .spread = 0,
         .facing = 2,
         .allow_empty = true,
         .expected = "entry [4,3,5,4] cells (4,3) (4,4) targets #1\n"
                     "area (3,3) (4,3) (5,3)\n"
                     "flags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    // With p3 = 1 the spread reads list 0 {0,0}: no aimed cell reaches #1,
    // so the fallback placement lies at the extreme-cell pick, the nearest
    // area cell (3,3), with its spread cells and no target.
    cases.push_back(
        {.name = "kind104_spread_list_0",
         .floor = case_room_floor,
         .units = {{.kind = 'p', .x = 2, .y = 3, .passives = {{104, case_skill_id, 2000, 1, 0}}},
                   {.x = 4, .y = 4}},
         .rows = {case_east_three, case_spread_2000},
         .aim = 1000,
         .spread = 0,
         .facing = 2,
         .allow_empty = true,
         .expected = "entry [3,3,4,4] cells (3,3) targets\n"
                     "area (3,3) (4,3) (5,3)\nflags nearest 0 obstacle 0 free 1\n"
                     "ties 1 2 3 4\n"});
    // A player character's kind-59 row: the empty bag's pattern {0,0,0}
    // matches the row's {0,0,0}; range 3000 {0,-1} around the user's origin
    // (2,3) gives U = (2,2). Every aimed cell's placement covers (2,2),
    // where #1 stands (allow_empty: the aimed cell need not hold it).
    cases.push_back({.name = "kind59_user_offsets",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 2, .y = 3, .passives = {{59, 0, 0, 0, 3000}}},
                               {.x = 2, .y = 2}},
                     .rows = {case_east_three, {3000, 0, {{0, -1}}}},
                     .aim = 1000,
                     .spread = 0,
                     .byte_84 = 0xA0,
                     .facing = 2,
                     .allow_empty = true,
                     .expected = "entry [3,3,4,4] cells (2,2) targets #1\n"
                                 "entry [4,3,5,4] cells (2,2) targets #1\n"
                                 "entry [5,3,6,4] cells (2,2) targets #1\n"
                                 "area (3,3) (4,3) (5,3)\nflags nearest 0 obstacle 0 free 1\n"
                                 "ties 1 2 3 4\n"});
    // Aim 0x220000FC: the live party members only; the companion at (6,3)
    // has no HP left. Aim 0x220000FA: the player's cell and every member's.
    const std::vector<outcome_unit_t> fallen_party = {{.kind = 'p', .x = 2, .y = 2},
                                                      {.kind = 'c', .x = 6, .y = 3, .hp = 0.0}};
    cases.push_back({.name = "fc_live_party",
                     .floor = case_room_floor,
                     .units = fallen_party,
                     .aim = case_id(0x220000FCu),
                     .spread = case_spread_all,
                     .seed = 88172645463325252ull,
                     .expected = "entry [2,2,3,3] cells (2,2) targets\n"
                                 "area (2,2)\nflags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    cases.push_back({.name = "fa_player_and_party",
                     .floor = case_room_floor,
                     .units = fallen_party,
                     .aim = case_id(0x220000FAu),
                     .spread = case_spread_all,
                     .seed = 88172645463325252ull,
                     .expected = "entry [2,2,3,3] cells (2,2) (6,3) targets\n"
                                 "area (2,2) (6,3)\nflags nearest 0 obstacle 0 free 1\n"
                                 "ties 1 2 3 4\n"});
    // Aim 0x220000FB: the marked indices -1, 14, 36 and 77 of an 11 x 7
    // floor: 14 -> (3,1), 36 -> (3,3); -1 and 77 (the cell count) are unset,
    // which sort first. #1 on (3,3) is reached.
    cases.push_back({.name = "fb_marked_cells",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 2, .y = 2}, {.x = 3, .y = 3}},
                     .aim = case_id(0x220000FBu),
                     .spread = case_spread_all,
                     .seed = 88172645463325252ull,
                     .marked = {36, -1, 77, 14},
                     .expected = "entry [2,2,3,3] cells (-2147483648,-2147483648) "
                                 "(-2147483648,-2147483648) (3,1) (3,3) targets #1\n"
                                 "area (-2147483648,-2147483648) (-2147483648,-2147483648) (3,1) "
                                 "(3,3)\nflags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    // Row 1007 has option bit 13: the aim rectangle is the farthest cell
    // (5,3) and `chosen` is set; spread 0x220000F2 keeps it.
    cases.push_back({.name = "farthest_cell",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 2, .y = 3}},
                     .rows = {{1007, 0x2000, {{1, 0}, {2, 0}, {3, 0}}}},
                     .aim = 1007,
                     .spread = case_id(0x220000F2u),
                     .facing = 2,
                     .seed = 88172645463325252ull,
                     .allow_empty = true,
                     .expected = "entry [5,3,6,4] cells (5,3) targets\n"
                                 "area (3,3) (4,3) (5,3)\nflags nearest 0 obstacle 0 free 1\n"
                                 "ties 1 2 3 4\n"});
    // Without bit 13 the pick wants the nearest cell, (3,3).
    cases.push_back({.name = "nearest_cell",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 2, .y = 3}},
                     .rows = {case_east_three},
                     .aim = 1000,
                     .spread = case_id(0x220000F2u),
                     .facing = 2,
                     .seed = 88172645463325252ull,
                     .allow_empty = true,
                     .expected = "entry [3,3,4,4] cells (3,3) targets\n"
                                 "area (3,3) (4,3) (5,3)\nflags nearest 0 obstacle 0 free 1\n"
                                 "ties 1 2 3 4\n"});
    // An enemy at (3,3) with line index 1 (its skill has neither byte-80
    // bit): the wall (3,2) and (3,1) behind it go, (4,3) stays; the player
    // #1 stands there. With byte 80 bit 2 (line index 0) nothing is
    // filtered.
    const std::vector<std::string> pillar_floor = {
        "#######", "#11111#", "#11#11#", "#11111#", "#######",
    };
    cases.push_back({.name = "enemy_wall_filter",
                     .floor = pillar_floor,
                     .units = {{.x = 3, .y = 3}, {.kind = 'p', .x = 4, .y = 3}},
                     .rows = {{1008, 0, {{0, -1}, {0, -2}, {1, 0}}}},
                     .aim = 1008,
                     .spread = 0,
                     .expected = "entry [4,3,5,4] cells (4,3) targets #1\n"
                                 "area (4,3)\nflags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    cases.push_back({.name = "enemy_wall_filter_line_0",
                     .floor = pillar_floor,
                     .units = {{.x = 3, .y = 3}, {.kind = 'p', .x = 4, .y = 3}},
                     .rows = {{1008, 0, {{0, -1}, {0, -2}, {1, 0}}}},
                     .aim = 1008,
                     .spread = 0,
                     .byte_80 = 0x04,
                     .expected = "entry [4,3,5,4] cells (4,3) targets #1\n"
                                 "area (3,1) (3,2) (4,3)\nflags nearest 0 obstacle 0 free 1\n"
                                 "ties 1 2 3 4\n"});
    // A preview of a straight-line skill (byte 84 bit 6) keeps only the
    // cells its basic attack (range 0x220000F1: {1,0}) reaches: (3,3).
    cases.push_back({.name = "preview_line_filter",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 2, .y = 3}, {.x = 3, .y = 3}, {.x = 4, .y = 3}},
                     .rows = {case_east_three, {case_id(0x220000F1u), 0, {{1, 0}}}},
                     .aim = 1000,
                     .spread = case_spread_all,
                     .byte_84 = 0x60,
                     .facing = 2,
                     .preview = true,
                     .expected = "entry [2,3,3,4] cells (3,3) targets #1\n"
                                 "area (3,3)\nflags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    // Spread 0x220000F7 with targets: the flagged #1 (byte 70 bit 1) on
    // (3,3) is passed over for #2's cell (5,3), one cell, no draw.
    cases.push_back({.name = "f7_prefers_unflagged",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 2, .y = 3},
                               {.x = 3, .y = 3, .flags_70 = 0x02},
                               {.x = 5, .y = 3}},
                     .rows = {case_east_three},
                     .aim = 1000,
                     .spread = case_id(0x220000F7u),
                     .facing = 2,
                     .seed = 88172645463325252ull,
                     .allow_empty = true,
                     .expected = "entry [5,3,6,4] cells (5,3) targets #2\n"
                                 "area (5,3)\nflags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    // Both flagged: the union of all targets' cells, (3,3) (5,3), and the
    // case_spread_all seed's pick, index 0: (3,3).
    cases.push_back({.name = "f7_all_flagged",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 2, .y = 3},
                               {.x = 3, .y = 3, .flags_70 = 0x02},
                               {.x = 5, .y = 3, .flags_70 = 0x02}},
                     .rows = {case_east_three},
                     .aim = 1000,
                     .spread = case_id(0x220000F7u),
                     .facing = 2,
                     .seed = 88172645463325252ull,
                     .allow_empty = true,
                     .expected = "entry [3,3,4,4] cells (3,3) targets #1\n"
                                 "area (3,3)\nflags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    // The per-cell path with a spread shape (row 2001 {0,0}): every
    // candidate a, e, c gives a placement, c without a unit too.
    cases.push_back(
        {.name = "per_cell_with_spread",
         .floor = case_room_floor,
         .units = {{.x = 3, .y = 3, .dir = 2, .passives = {{26, 0, 0, 0, 0}}},
                   {.x = 6, .y = 2},
                   {.x = 2, .y = 3},
                   {.x = 3, .y = 4},
                   {.x = 6, .y = 4}},
         .rows = {{1005, 0, {{3, -1}, {-1, 0}, {1, 0}, {0, 1}, {3, 1}}}, {2001, 0, {{0, 0}}}},
         .aim = 1005,
         .spread = 2001,
         .byte_80 = 0x04,
         .allow_empty = true,
         .view_override = true,
         .expected = "entry [6,2,7,3] cells (6,2) targets #1\n"
                     "entry [6,4,7,5] cells (6,4) targets #4\n"
                     "entry [4,3,5,4] cells (4,3) targets\n"
                     "area (6,2) (6,4) (4,3) (3,4) (2,3)\n"
                     "flags nearest 0 obstacle 0 free 1\nties 1 2 3 4\n"});
    // Row 1009 has option bits 8 and 1: the 2 x 2 enemy #1 on (4,3)-(5,4)
    // is collected with kind 3. With view mode 2 the user perceives it: the
    // aim shrinks to (4,3), the first footprint cell met stepping east from
    // (2,3). With view mode 1 (same side) it does not: `chosen`, the aim
    // stays its footprint, and no target is collected at spread 0.
    const outcome_row_t case_nearest_everyone{1009, 0x102, {{1, 0}, {2, 0}, {3, 0}}};
    cases.push_back({.name = "nearest_shrinks_to_one_cell",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 2, .y = 3}, {.x = 4, .y = 3, .size = 2}},
                     .rows = {case_nearest_everyone},
                     .aim = 1009,
                     .spread = 0,
                     .facing = 2,
                     .allow_empty = true,
                     .expected = "entry [4,3,5,4] cells (4,3) targets #1\n"
                                 "area (3,3) (4,3) (5,3)\n"
                                 "flags nearest 1 obstacle 0 free 1\nties 1 2 3 4\n"});
    cases.push_back({.name = "nearest_unperceived_keeps_the_footprint",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 2, .y = 3}, {.x = 4, .y = 3, .size = 2}},
                     .rows = {case_nearest_everyone},
                     .aim = 1009,
                     .spread = 0,
                     .byte_84 = 0x10,
                     .facing = 2,
                     .allow_empty = true,
                     .expected = "entry [4,3,6,5] cells (4,3) (5,3) (4,4) (5,4) targets\n"
                                 "area (3,3) (4,3) (5,3)\n"
                                 "flags nearest 1 obstacle 0 free 1\nties 1 2 3 4\n"});
    // Spread 0x220000F2 among four cells at squared distance 1 around
    // (3,3), in row order (3,2) (2,3) (4,3) (3,4), without `chosen`: the pick
    // draws from the tie state {1, 2, 3, 4}: w = 2061, 2061 mod 4 = 1 ->
    // (2,3), which holds no target. With no target and allow_empty the
    // empty placement takes a second pick: {2, 3, 4, 2061} steps to w =
    // 6175, 6175 mod 4 = 3 -> (3,4).
    cases.push_back({.name = "extreme_tie_draws_twice",
                     .floor = case_room_floor,
                     .units = {{.kind = 'p', .x = 3, .y = 3}},
                     .rows = {{1010, 0, {{0, -1}, {-1, 0}, {1, 0}, {0, 1}}}},
                     .aim = 1010,
                     .spread = case_id(0x220000F2u),
                     .seed = 88172645463325252ull,
                     .allow_empty = true,
                     .expected = "entry [3,4,4,5] cells (3,4) targets\n"
                                 "area (3,2) (2,3) (4,3) (3,4)\n"
                                 "flags nearest 0 obstacle 0 free 1\nties 3 4 2061 6175\n"});
    return cases;
}

void print_case_cells(std::ostream& out, const logic::area_t& cells) {
    for (const logic::offset_t& c : cells) {
        out << " (" << c.x << "," << c.y << ")";
    }
}

// What a case's battle keeps alive while the outcome is computed.
struct case_battle_t {
    system_harness_t rig;
    std::shared_ptr<tavrin::stratum::floor_t> floor;
    tavrin::stratum::floor_size_t saved_size = tavrin::stratum::floor_size;
    std::vector<std::unique_ptr<tavrin::info::unitinf_t>> records;
    std::vector<std::unique_ptr<tavrin::info::passiveinf_t>> passive_rows;
    std::vector<std::shared_ptr<unit::unit_t>> units;

    ~case_battle_t() {
        units.clear();
        rig.shared().reset();
        floor.reset();
        tavrin::stratum::floor_size = saved_size;
    }
};

const tavrin::info::unitinf_t* keep_case_record(case_battle_t& battle, const unit_row_t& row) {
    battle.records.push_back(std::make_unique<tavrin::info::unitinf_t>(unit_row(row)));
    return battle.records.back().get();
}

}  // namespace

const std::vector<outcome_case_t>& outcome_cases() {
    static const std::vector<outcome_case_t> cases = make_outcome_cases();
    return cases;
}

const outcome_case_t* find_outcome_case(const std::string& name) {
    for (const outcome_case_t& c : outcome_cases()) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

std::string run_outcome_case(const outcome_case_t& c) {
    case_battle_t battle;
    battle.rig.fill_hooks();
    tavrin::battle::system_t& system = battle.rig.make();
    battle.floor = std::make_shared<tavrin::stratum::floor_t>();
    if (!battle.floor->build({}, nullptr, nullptr, ascii_floor(c.floor))) {
        throw std::runtime_error("outcome case " + c.name + ": the floor was not built");
    }
    const tavrin::stratum::implement_t& grid = *battle.floor->implementation();
    battle.rig.floor_size = {static_cast<std::uint32_t>(grid.width()),
                             static_cast<std::uint32_t>(grid.height()),
                             static_cast<std::uint32_t>(grid.cell_count())};
    system.floor = battle.floor;

    auto table = std::make_shared<logic::range_table_t>();
    for (const outcome_row_t& r : c.rows) {
        logic::rangeinf_t& row = table->rows[logic::range_key(r.id, 1)];
        row.id = r.id;
        row.size = 1;
        row.option = r.option;
        row.offsets = logic::make_offsets(false);
        for (const auto& o : r.shape) {
            row.offsets->lists[0].push_back({o.at(0), o.at(1)});
        }
        row.offsets->lists[1] = row.offsets->lists[0];
        if (!r.shape_1.empty()) {
            row.offsets->lists[1].clear();
            for (const auto& o : r.shape_1) {
                row.offsets->lists[1].push_back({o.at(0), o.at(1)});
            }
        }
    }
    for (const std::int32_t index : c.marked) {
        system.game()->dungeon_for_change().marked_cells.insert(index);
    }
    system.globals->kept.range_table = table;

    for (std::size_t i = 0; i < c.units.size(); ++i) {
        const outcome_unit_t& u = c.units[i];
        const auto* record = keep_case_record(
            battle,
            {.id = 900 + static_cast<std::int32_t>(i), .size = u.size, .flags_70 = u.flags_70});
        unit::side_t side;
        std::shared_ptr<unit::unit_t> made;
        if (u.kind == 'p') {
            unit::init_record_t init;
            side.ally = unit::side_t::ally_player;
            unit::make_init_record(init, &system, *system.serial_counter, record, {u.x, u.y}, u.dir,
                                   side, system.state().seeds, nullptr);
            made = tavrin::battle::make_player_unit(init);
            system.add_unit(made);
            system.player_cache.reset();
            system.game()->status().hp = u.hp;
            system.register_in_party_chain(made);
        } else {
            unit::enemy_init_record_t init;
            side.foe = 1;
            unit::make_init_record(init, &system, *system.serial_counter, record, {u.x, u.y}, u.dir,
                                   side, system.state().seeds, nullptr);
            auto enemy = tavrin::battle::make_enemy_unit(init);
            system.add_unit(enemy);
            enemy->set_hp(u.hp, false);
            if (u.kind == 'c') {
                enemy->side.foe = 0;
                enemy->side.ally = unit::side_t::ally_valet;
                system.register_in_party_chain(enemy);
            }
            made = enemy;
        }
        made->dir = u.dir;
        for (const auto& p : u.passives) {
            auto row = std::make_unique<tavrin::info::passiveinf_t>();
            row->set_i32_at(0, 0x24000100 + static_cast<std::int32_t>(i));
            row->set_i32_at(12, p.at(0));
            for (std::size_t k = 0; k < 4; ++k) {
                row->set_i32_at(16 + 4 * k, p.at(k + 1));
            }
            tavrin::battle::unit::insert_passive(*made->granted_passives(), nullptr, *row, 1.0);
            battle.passive_rows.push_back(std::move(row));
        }
        made->clear_caches();
        battle.units.push_back(made);
    }
    if (c.hug_held >= 0) {
        auto held = battle.units.at(static_cast<std::size_t>(c.hug_held));
        auto holder = battle.units.at(static_cast<std::size_t>(c.hug_holder));
        auto hug = std::make_shared<unit::hug_t>();
        hug->holder = holder;
        hug->holder_serial = holder->serial;
        hug->held = held;
        hug->held_serial = held->serial;
        holder->hug = hug;
        held->hugged_by = hug;
    }
    for (const auto& o : c.objects) {
        unit::lower_init_record_t init;
        init.system = &system;
        init.serial = system.take_serial();
        init.record = keep_case_record(battle, {.id = o.at(2), .kind = 6});
        init.x = o.at(0);
        init.y = o.at(1);
        system.lowers->add(std::make_shared<unit::lower_t>(init));
    }

    tavrin::info::skillinf_t skill{};
    skill.set_i32_at(0, case_skill_id);
    skill.set_i32_at(12, c.aim);
    skill.set_i32_at(16, c.spread);
    skill.set_i32_at(28, tavrin::info::skillinf_t::kind_base);
    skill.set_u8_at(72, c.byte_72);
    skill.set_u8_at(78, c.byte_78);
    skill.set_u8_at(80, c.byte_80);
    skill.set_u8_at(84, c.byte_84);

    RandomState128 ties{1, 2, 3, 4};
    unit::unit_t& user = *battle.units.at(0);
    logic::skill_outcome_t outcome;
    if (c.preview) {
        outcome = logic::preview_skill_outcome(skill, user, c.facing, ties);
    } else {
        logic::skill_seed_t seed;
        seed.id = c.spread;
        seed.seed = c.seed;
        outcome =
            logic::compute_outcome(skill, logic::range_request_t{}, (c.byte_84 & 0x40) != 0, user,
                                   c.facing, c.allow_empty, c.view_override, false, seed, ties);
    }

    std::ostringstream out;
    for (const logic::outcome_entry_t& e : outcome.entries) {
        out << "entry [" << e.rect.x0 << "," << e.rect.y0 << "," << e.rect.x1 << "," << e.rect.y1
            << "] cells";
        print_case_cells(out, e.cells);
        out << " targets";
        for (const auto& t : e.targets) {
            std::size_t n = 0;
            while (n < battle.units.size() && battle.units[n] != t) {
                ++n;
            }
            out << " #" << n;
        }
        out << "\n";
    }
    out << "area";
    print_case_cells(out, outcome.cells);
    out << "\nflags nearest " << outcome.nearest_target << " obstacle " << outcome.first_obstacle
        << " free " << outcome.direction_free << "\n";
    out << "ties " << ties[0] << " " << ties[1] << " " << ties[2] << " " << ties[3] << "\n";
    return out.str();
}

}  // namespace battle_kit
