/*
 * Plays one named act on a small two-room floor and returns a text report of what came of it. The
 * unit, skill and text tables built here supply the rows that the run later looks up by id, so
 * they have to be readable from the program folder before run_act_scenario is called. The run
 * builds a battle in a harness, places a hero and for some names a target, picks a skill row, and
 * passes it through execute_act. The result, the orders, the units and, for some scenarios, the
 * floor states or a HUD trace are then printed from the same system.
 */
#include "battle/kit/act_scenarios.h"

#include <memory>
#include <sstream>
#include <stdexcept>

#include "battle/act/action.h"
#include "battle/floor_settings.h"
#include "battle/kit/act_hud_scenario.h"
#include "battle/kit/floor_battle.h"
#include "battle/kit/floor_kit.h"
#include "battle/kit/order_dump.h"
#include "battle/kit/system_harness.h"
#include "battle/kit/unit_rows.h"
#include "battle/logic/action/execute/execute_act.h"
#include "battle/logic/action/relocation.h"
#include "battle/logic/action/use_context.h"
#include "battle/party/factories.h"
#include "battle/system.h"
#include "battle/unit/init_record.h"
#include "battle/unit/kinds/enemy_unit.h"
#include "battle/unit/kinds/player_unit.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/bttext.h"
#include "gamedata/dungeon_record.h"
#include "gamedata/dungeon_streams.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_writer.h"

namespace battle_kit {

namespace {

namespace unit = tavrin::battle::unit;
namespace logic = tavrin::battle::logic;

// These ids tie the table builders to the run: act_scenario_units writes rows under them and
// make_scenario_unit finds the rows by them again.
constexpr std::int32_t scenario_hero = 10;
constexpr std::int32_t scenario_enemy = 500;
constexpr std::int32_t scenario_weak = 501;
// An attack row (kind 2) and a plain row of kind 3.
constexpr std::int32_t scenario_strike = 0x22000100;
constexpr std::int32_t scenario_wave = 0x22000200;
constexpr std::uint32_t scenario_facing_seed = 2463534242u;
// The floor states: an alert a trap starts, a darkness and a detection of
// three kinds (flags 0x16: the kinds of keys 306, 307 and 309), lasting.
constexpr std::int32_t scenario_alert = 0x22000300;
constexpr std::int32_t scenario_dark = 0x22000400;
constexpr std::int32_t scenario_detect = 0x22000500;
constexpr std::int32_t scenario_trap = 600;
// The trap exists only as this serial and its unit row, both handed to the use context; no trap
// object is placed on the floor.
constexpr std::uint32_t scenario_trap_serial = 0x30000001;
// The bit pattern 0x80000000 read as a signed word, -2147483648; all three floor-state rows carry
// it at offset 40.
constexpr std::int32_t scenario_unset = static_cast<std::int32_t>(0x80000000u);

// Everything but the id, the word at 8 and the kind at 28 stays zero. The word at 8 is the motion,
// and 0x23FFFFFF makes the row's own id play.
tavrin::info::skillinf_t scenario_row(std::int32_t id, std::int32_t kind) {
    tavrin::info::skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(8, 0x23FFFFFF);
    row.set_i32_at(28, kind);
    return row;
}

// The parameters are named after the byte offsets they fill. Offset 52 holds a float, so it goes
// through set_f32_at while the others are integer words.
tavrin::info::skillinf_t scenario_state_row(std::int32_t id, std::int32_t kind, std::int32_t at32,
                                            std::int32_t at36, std::int32_t at40, float at52) {
    tavrin::info::skillinf_t row = scenario_row(id, kind);
    row.set_i32_at(32, at32);
    row.set_i32_at(36, at36);
    row.set_i32_at(40, at40);
    row.set_f32_at(52, at52);
    return row;
}

// A new scenario that changes floor states must be added here too, or its report ends without
// them.
bool is_state_scenario(const std::string& name) {
    return name == "alert-trap" || name == "darkness" || name == "detector";
}

// The floor states after the act: the alert, the darkness pair and the
// detection words.
void print_floor_states(std::ostringstream& out, const tavrin::battle::floor_settings_t& settings) {
    // A state that was never started is a null pointer and leaves out its line, whereas the
    // detection line is printed in every case.
    if (settings.alert != nullptr) {
        out << "alert turns " << settings.alert->level << " factor "
            << dump_double(settings.alert->factor) << " extra " << settings.alert->extra << "\n";
    }
    if (settings.darkness != nullptr) {
        out << "darkness friendly " << dump_double(settings.darkness->friendly_side) << " hostile "
            << dump_double(settings.darkness->hostile_side) << "\n";
    }
    out << "detection combined " << settings.combined() << " base2 " << settings.base(2)
        << " modifiers " << settings.modifiers.size() << "\n";
}

// The serial is drawn from the system's counter, so the order of calls decides the ids seen in the
// report.
std::shared_ptr<unit::unit_t> make_scenario_unit(tavrin::battle::system_t& system, std::int32_t id,
                                                 std::int32_t x, std::int32_t y, bool player) {
    unit::side_t side;
    if (player) {
        side.ally = unit::side_t::ally_player;
        unit::init_record_t init;
        unit::make_init_record(init, &system, *system.serial_counter,
                               tavrin::info::find_unitinf(id), {x, y}, 4, side, system.seeds,
                               nullptr);
        auto made = tavrin::battle::make_player_unit(init);
        system.add_unit(made);
        // The cache may hold an answer from before this unit was added, so it is dropped once the
        // hero is in the system.
        system.player_cache.reset();
        return made;
    }
    side.foe = 1;
    unit::enemy_init_record_t init;
    unit::make_init_record(init, &system, *system.serial_counter, tavrin::info::find_unitinf(id),
                           {x, y}, 4, side, system.seeds, nullptr);
    auto made = tavrin::battle::make_enemy_unit(init);
    system.add_unit(made);
    return made;
}

void print_end_state(std::ostringstream& out, tavrin::battle::system_t& system) {
    for (const auto& [id, u] : system.units) {
        // std::hex stays set on the stream; without std::dec after the id, the record and the
        // coordinates would print in hexadecimal as well.
        out << "unit 0x" << std::hex << id << std::dec << " record " << u->record_id() << " at "
            << u->footprint.x0 << "," << u->footprint.y0 << " dir " << u->dir << " hp "
            << dump_double(u->raw_hp()) << "\n";
    }
}

}  // namespace

std::vector<std::string> act_scenario_names() {
    return {"attack", "kill",       "no-target", "confusion",
            "hud",    "alert-trap", "darkness",  "detector"};
}

// The first base is the HP. The attack and kill scenarios use the same strike row and differ in
// their target, which starts at 30 HP in one and 1 HP in the other.
std::vector<tavrin::info::unitinf_t> act_scenario_units() {
    return {unit_row({.id = scenario_hero, .bases = {50, 5, 5, 5}}),
            unit_row({.id = scenario_enemy, .bases = {30, 1, 1, 1}}),
            unit_row({.id = scenario_weak, .bases = {1, 1, 1, 1}}),
            unit_row({.id = scenario_trap, .kind = 4})};
}

// The detection flags 0x16 are 2 + 4 + 16, so bits 1, 2 and 4 are set; counted from 305 they give
// the text keys 306, 307 and 309.
std::vector<tavrin::info::skillinf_t> act_scenario_skills() {
    return {scenario_row(scenario_strike, 2), scenario_row(scenario_wave, 3),
            scenario_state_row(scenario_alert, 31, 5, 2, scenario_unset, 1.5f),
            scenario_state_row(scenario_dark, 72, 0, 0, scenario_unset, 0.5f),
            scenario_state_row(scenario_detect, 16, 0x16, 0x7FFFFFFF, scenario_unset, 0.0f)};
}

// Texts are nested by group number, then by key, both written as decimal strings. Key 308 has no
// entry because bit 3 is clear in the detection flags.
std::vector<std::uint8_t> act_scenario_texts() {
    const std::vector<std::pair<std::int32_t, std::vector<std::pair<std::int32_t, std::string>>>>
        groups = {{0,
                   {{303, "%s and %s"},
                    {304, "%s, %s"},
                    {305, "%s and %s"},
                    {306, "monsters"},
                    {307, "items"},
                    {309, "stairs"}}},
                  {2, {{148, "The alarm rings!"}, {292, "You sense <str>."}}}};
    tavrin::tdl::writer_t w = tavrin::tdl::writer_t::open_object();
    for (const auto& [group, entries] : groups) {
        w.put_string(std::to_string(group).c_str());
        // The scope object keeps this group open and closes it at the end of the loop body, before
        // the next group's key is written, so it needs a name that lives that long.
        auto scope = w.begin_object();
        for (const auto& [key, text] : entries) {
            w.put_string(std::to_string(key).c_str());
            w.put_string(text.c_str(), static_cast<int>(text.size()));
        }
    }
    return w.finish();
}

// An unknown name gives an empty string, while a failed set-up gives a one-line message; a caller
// can tell the two apart.
std::string run_act_scenario(const std::string& name) {
    const auto names = act_scenario_names();
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        return {};
    }
    // Rows and texts cached earlier in the process would otherwise be used again, so both are
    // dropped before the first lookup.
    tavrin::info::invalidate_tables();
    tavrin::bttext::reset();
    system_harness_t rig;
    rig.fill_hooks();
    tavrin::battle::system_t& system = rig.make();
    auto floor = std::make_shared<tavrin::stratum::floor_t>();
    if (!floor->build({}, nullptr, nullptr, ascii_floor(two_room_floor))) {
        return "the floor was not built\n";
    }
    const tavrin::stratum::implement_t& grid = *floor->implementation();
    // The harness holds the floor size separately from the floor, so it is copied from the grid
    // that was actually built.
    rig.floor_size = {static_cast<std::uint32_t>(grid.width()),
                      static_cast<std::uint32_t>(grid.height()),
                      static_cast<std::uint32_t>(grid.cell_count())};
    system.floor = floor;

    // The hero is made first and so takes the earlier serial. A target stands on the neighbouring
    // cell, (3, 2) beside (2, 2).
    auto hero = make_scenario_unit(system, scenario_hero, 2, 2, true);
    std::shared_ptr<unit::unit_t> target;
    if (name == "attack" || name == "hud") {
        target = make_scenario_unit(system, scenario_enemy, 3, 2, false);
    } else if (name == "kill") {
        target = make_scenario_unit(system, scenario_weak, 3, 2, false);
    }
    const bool confused = name == "confusion";
    if (confused) {
        hero->dir = 3;
        // Starting the facing stream from a fixed state makes whatever the act draws from it
        // repeat from run to run.
        tavrin::data::facing_stream(rig.game.dungeon_for_change())
            .store(tavrin::Xorshift::xorshift_t<32>(scenario_facing_seed));
    }
    // With a target the default is the strike; no-target and confusion have none and fall to the
    // kind 3 row. The three floor-state names then replace that choice.
    std::int32_t skill_id = target != nullptr ? scenario_strike : scenario_wave;
    if (name == "alert-trap") {
        skill_id = scenario_alert;
    } else if (name == "darkness") {
        skill_id = scenario_dark;
    } else if (name == "detector") {
        skill_id = scenario_detect;
    }
    // The lookup is dereferenced when the use context is built below, so a missing row has to end
    // the run here.
    if (tavrin::info::find_skillinf(skill_id) == nullptr) {
        return "error: the skill table holds no scenario skill (the scenario data is read "
               "from --program-folder)\n";
    }
    // The alert comes from a trap under the hero, a use that allows hit
    // tests.
    logic::use_context_t use =
        name == "alert-trap" ? logic::use_context_t(static_cast<std::int32_t>(scenario_trap_serial),
                                                    tavrin::info::find_unitinf(scenario_trap),
                                                    *tavrin::info::find_skillinf(skill_id), true)
                             : logic::use_context_t(*tavrin::info::find_skillinf(skill_id), 0,
                                                    std::weak_ptr<unit::object_t>{}, false);
    use.announce_key = -1;
    tavrin::battle::act::order_list_t orders;
    std::shared_ptr<tavrin::battle::act::action_t> act;
    logic::act_inputs_t in(orders, act, hero, use);
    logic::use_flags_t flags;
    flags.confused = confused;
    // Only the address is stored, so flags must stay alive until execute_act has returned.
    in.use_flags = &flags;
    in.given_target = target;
    // Derived from the same pointer as given_target, so the two cannot contradict each other.
    in.no_target = target == nullptr ? 1 : 0;
    const std::int32_t result = logic::execute_act(in);

    std::ostringstream out;
    out << "scenario " << name << "\n";
    out << "result " << result << "\n";
    for (const std::string& line : dump_orders(orders).lines) {
        out << line << "\n";
    }
    // Read after the act, so HP, cells and directions are those it left behind.
    print_end_state(out, system);
    if (is_state_scenario(name)) {
        print_floor_states(out, system.floor_settings);
    }
    if (name == "hud" && target != nullptr) {
        append_hud_trace(out, rig.kit.recorder, system, *hero, *target);
    }
    // system is a reference obtained from the harness, so every read of it has to come before this
    // release.
    rig.shared().reset();
    return out.str();
}

}  // namespace battle_kit
