// One battle from the floor's set-up to its release, as the script runs it:
// the floor initialised and loaded, the battle made, run (its start and
// initialisation step) and released. The expected text is worked out from
// the rules' numbers (see the comments beside it), and two runs print the
// same text.

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/process.h"
#include "battle/kit/empty_field.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/mode/life/battle_body.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/mode/stratum_loads.h"
#include "battle/rules/floor/floor_identity.h"
#include "battle/rules/floor/floor_loading.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/stratum_desc.h"
#include "battle/state/system.h"
#include "core/process_body.h"
#include "field/floor/floor.h"
#include "support/file_tree.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace {

namespace battle = tavrin::battle;
namespace unit = tavrin::battle::unit;

constexpr std::int32_t cave_stage = 0x25100009;

std::string stack_text() {
    std::string out = "stack:";
    for (const CProcess* p : CProcess::GetStack()) {
        out += " " + p->Name();
    }
    return out + "\n";
}

std::string run_battle_script() {
    file_testing::FileTree tree;
    battle_kit::floor_data_t data(tree);
    // Floor 3001 of stage 0x25100009: a rest floor (kind 2), level 11,
    // field "cave"; no configuration cells, so the rest arena is 5 x 5.
    data.floors({{.serial = 3001, .stage = cave_stage, .kind = 2, .level = 11, .field = "cave"}});
    data.fields({{.name = "CAVE", .terrain = 0x2D000011}});
    data.texts({{1, {{cave_stage, "Deep Cave"}}}});
    battle_kit::empty_field_t field;
    battle_kit::system_harness_t rig;
    rig.fill_hooks();
    rig.game.set_seed_variables(0, 0, {1, 2, 3, 4});
    rig.game.set_int_value(14, 5);
    rig.game.status_record.mp = 3;
    CProcess script("Script");
    tavrin::process::stepping::process_t holder("Battle");
    battle::battle_env_t env{holder, rig.game, rig.root, [&rig](bool init_flag, bool mp_raised) {
                                 return battle::make_system(rig.setup(), init_flag, mp_raised);
                             }};
    std::ostringstream out;

    const std::int32_t stage = battle::init_floor(rig.game, cave_stage, 1, 0, false);
    out << std::hex << "init_floor: 0x" << stage << " var6=0x" << rig.game.int_value(6) << std::dec
        << " var7=" << rig.game.int_value(7) << " var18=" << rig.game.int_value(18) << "\n";
    out << "initialize: " << battle::initialize_battle(env, true, true) << "\n";
    battle::system_t& system = *battle::system_of(holder);
    out << "mp: " << rig.game.status_record.mp << " raised " << system.mp_raised << "\n";
    out << stack_text();
    out << "load_stratum: " << battle::load_stratum(system, false) << "\n";
    out << "floor_state: " << system.floor_state->width << " x " << system.floor_state->height
        << "\n";
    const auto* built = system.floor->implementation();
    out << "grid: " << built->width() << " x " << built->height() << "\n";
    const battle::stratum_desc_t& desc = *system.stratum_desc;
    out << "stratum_desc: type " << desc.type << " ver " << desc.version << " x " << desc.x << " z "
        << desc.z << " name " << desc.name << "\n";

    const auto row = battle_kit::unit_row({.id = 10, .size = 1});
    unit::init_record_t init;
    init.system = &system;
    init.serial = system.take_serial();
    init.record = &row;
    init.x = 3;
    init.y = 4;
    init.side.ally = unit::side_t::ally_player;
    system.add_unit(std::make_shared<tavrin::battle::unit::player_unit_t>(init));

    const std::size_t from = rig.kit.recorder.lines.size();
    out << "run: " << battle::run_battle(env) << "\n";
    out << stack_text();
    out << "act_serial: " << rig.root.globals.kept.act_serial << "\n";
    out << "quick_save_pending: " << rig.root.globals.kept.quick_save_pending << "\n";
    out << rig.kit.recorder.text(from);
    battle::release_battle(env);
    out << stack_text();
    for (const std::string& call : rig.hook_calls) {
        out << "hook: " << call << "\n";
    }
    return out.str();
}

// - init_floor: stage 0x25100009 with the switch is mode 1; its first
//   floor 3001 is committed: variable 6 = the floor word (number 1, kind 2
//   in byte 2) = 0x20001, 7 = 3001, 18 = its level 11.
// - MP 3 of 5 is raised to 4, and the raise shows.
// - The body is made below "Script", which moves back on top.
// - A rest floor's arena: cells 91 and 92 missing, 5 x 5; layout version 2.
//   The open room of a x b interior cells is a + 4 wide and b + 5 high.
// - The run brings the battle to the top. The initialisation step puts the
//   camera on the player (serial 0x20000001 = 536870913), advances the act
//   counter (1 when the battle was made) to 2 and runs the floor-start step
//   at the player's cell 4 x 9 + 3 = 39; the radar takes bit 0 of the
//   dungeon record's floor-start flags (0). The start shows the caption with
//   the floor's name while its token lives and marks a quick save.
//   (The kit writes a text argument in quotes) and sets the radar mode to
//   variable 5 (absent: 0).
// - The making and the release each hide the operation guide.
// - The release destroys the system, which hands its resources on.
constexpr const char* expected = R"(init_floor: 0x25100009 var6=0x20001 var7=3001 var18=11
initialize: 1
mp: 4 raised 1
stack: Battle Script
load_stratum: 1
floor_state: 5 x 5
grid: 9 x 10
stratum_desc: type 2 ver 2 x 5 z 5 name cave
run: 1
stack: Script Battle
act_serial: 2
quick_save_pending: 1
build follow(536870913)
t=0 follow(536870913)
build radar_floor_start(false)
t=0 radar_floor_start(false)
build set_caption("Deep Cave", live, false)
t=0 set_caption("Deep Cave", live, false)
build radar_mode(0)
t=0 radar_mode(0)
stack: Script
hook: hide_operation_guide
hook: load_stage cave ver 2 restore 0
hook: floor_start 39
hook: backup_resources
hook: hide_operation_guide
)";

TEST(BattleRun, FromTheFloorsSetUpToTheRelease) {
    const std::string first = run_battle_script();
    EXPECT_EQ(first, expected);
    EXPECT_EQ(run_battle_script(), first);
}

}  // namespace
