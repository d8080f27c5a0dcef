// Ring traps laid by an enemy, run as a scripted battle:
// tests/battle/scripts/ring_trap.lua on the tables of
// tests/battle/scripts/ring_trap (written here, BATTLE_WRITE_FIXTURES=1
// rewrites them). The player waits; the enemy east of it lays two spikes on
// the ring of cells around itself. gametool battle run prints the same
// report from the committed files (ring_trap.golden).

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/script_table_run.h"
#include "battle/kit/script_tables.h"
#include "support/committed_fixture.h"
#include "tlib/fld_writer.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/scenarios/trap_scenarios.h"
#include "tools/battle_kit/scripted_battle.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace ring_trap_run {

constexpr std::int32_t ring_layer = 500;
constexpr std::int32_t ring_spike = 0x01000011;
// The player's plain strike, as the first battle's.
constexpr std::int32_t ring_strike = 0x22000100;
// The enemy's ring traps: effect kind 59.
constexpr std::int32_t ring_skill = 0x22001E01;
constexpr std::int32_t ring_reach = 1000;

std::vector<battle_kit::script_table_t> ring_tables() {
    // The player (HP 30, then 5, 5, 5); the enemy (HP 30: it stays); the
    // spike (a trap of kind 3 that starts hidden).
    tavrin::info::unitinf_t spike =
        battle_kit::unit_row({.id = ring_spike, .kind = 4, .flags_71 = 0x01});
    spike.set_i32_at(20, 3);
    const std::vector<tavrin::info::unitinf_t> units = {
        battle_kit::unit_row({.id = 10, .bases = {30.0f, 5.0f, 5.0f, 5.0f}}),
        battle_kit::unit_row({.id = ring_layer, .kind = 1, .bases = {30.0f, 2.0f, 1.0f, 1.0f}}),
        spike};
    // The player learns the strike, the enemy the ring traps, both from
    // level 0 up to 100; the enemy's use rate (percent, the float at 16) is
    // 100.
    std::vector<tavrin::info::masterinf_t> masters;
    for (const auto& [id, skill] :
         {std::pair{10, ring_strike}, std::pair{ring_layer, ring_skill}}) {
        tavrin::info::masterinf_t master{};
        master.set_i32_at(0, id);
        master.set_i32_at(8, skill);
        master.set_i16_at(12, 0);
        master.set_i16_at(14, 100);
        master.set_f32_at(16, 100.0f);
        masters.push_back(master);
    }
    // The ring row: the strike's reach, no motion of its own, effect kind
    // 59, the text key 512 (int16 at 34), ring 0's count 2 (byte 36) with
    // the keep chance NaN (every cell), the other rings none; the row
    // reaching the other side (byte 84 bit 5) as the strike's.
    tavrin::info::skillinf_t ring{};
    ring.set_i32_at(0, ring_skill);
    ring.set_i32_at(8, 0x23FFFFFF);
    ring.set_i32_at(12, ring_reach);
    ring.set_i32_at(28, 59);
    ring.set_i16_at(34, 512);
    ring.set_u8_at(36, 2);
    ring.set_f32_at(52, std::numeric_limits<float>::quiet_NaN());
    ring.set_u8_at(84, 0x20);
    const std::vector<tavrin::info::skillinf_t> skills = {
        battle_kit::scripted_strike_row(ring_strike, ring_reach), ring};
    const auto table = [](const auto& rows) {
        return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, std::span(rows));
    };
    const battle_kit::texts_t texts = {
        {1, {{ring_layer, "Imp"}, {ring_spike, "Spike"}}},
        {2, {{512, "<unit> sets traps around itself."}}},
    };
    return battle_kit::with_first_battle_floor({{"btMaster", table(masters)},
                                                {"btSkill", table(skills)},
                                                {"btUnit", table(units)},
                                                {"btText", battle_kit::text_table_bytes(texts)},
                                                // Cells 206/207: the spike with weight 1 (208/209
                                                // name a pit that has no record here: skipped).
                                                {"btConfig", battle_kit::trap_scenario_config()}});
}

class RingTrapRun : public testing::Test {
protected:
    std::string run() {
        battle_kit::scripted_run_t options;
        options.commands = "wait";
        options.turns = 1;
        options.dump_floor = true;
        return tables_.run("ring_trap.lua", options);
    }

    battle_kit::script_table_run_t tables_{ring_tables()};
};

// The run, worked out by hand from darkness_fall.golden, whose step 1 this
// is with the ring traps in place of the darkness: the enemy (0x20000001,
// grid (5, 4), facing 6) notices the player and uses its one skill
// 0x22001E01 (570433025) on the player at (4, 4) (grade 2: the row reaches
// it); act 9, the same frames (the step closes in frame 269; the run ends
// after its one turn: 270 frames). The ring step: the enemy is an NPC; a
// copy of its first decision stream (the unit's seed, 0x492D407113ECB8AD as
// the state dump prints it) does the drawing, so the stored stream stays
// the seed. Ring 0 (count 2, chance NaN: no draw) holds the 8 cells around
// (5, 4) in scan order: (4,3) (5,3) (6,3) (4,4) (6,4) (4,5) (5,5) (6,5), all
// walkable and without floor objects (the player is a unit, not an object).
// 8 is above 2: shuffled, i = 1 .. 7 drawing j in [0, i] from the copy,
// which leaves (6, 3) and (6, 5) first. The trap table is the spike alone
// (cell 208's pit has no record here); each cell draws its pick from the
// same copy and takes the spike. The batch: discard_object_t<4>, then key
// 512 with "<unit>" the enemy in the hostile colour as show_log_t<5>: two
// suborders. The floor dump lists the two spikes by serial (0x20000003 and
// 0x20000004, after the two units).
TEST_F(RingTrapRun, TheEnemyLaysTwoSpikesAroundItself) {
    const std::string report = run();
    EXPECT_NE(report.find("hand-back 1: after 270 frames\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  floor: 0x20000003 trap at 6,3 record 0x01000011 count -\n"
                          "  floor: 0x20000004 trap at 6,5 record 0x01000011 count -\n"
                          "  bag: none\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  state: ai 0x20000001 streams 0x492D407113ECB8AD "), std::string::npos)
        << report;
    EXPECT_NE(report.find("  state: unit 0x20000001 record 500 at 5,4 dir 6 hp 30 side 0x00000100 "
                          "seed 0x492D407113ECB8AD\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  order:   discard_object_t<4> moment=4 object=live act=9\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("text=\"[ff8000]Imp[] sets traps around itself.\""), std::string::npos)
        << report;
    testing_support::check_committed_file(battle_kit::battle_scripts_dir() / "ring_trap.golden",
                                          std::vector<std::uint8_t>(report.begin(), report.end()),
                                          "BATTLE_WRITE_FIXTURES");
    EXPECT_EQ(run(), report);
}

// gametool battle run reads the committed tables.
TEST_F(RingTrapRun, TheCommittedTablesAreTheTestsOwn) {
    battle_kit::check_committed_script_tables("ring_trap", ring_tables());
}

}  // namespace ring_trap_run
