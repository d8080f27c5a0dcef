#include "battle/kit/act_scenarios.h"

#include <memory>
#include <sstream>
#include <stdexcept>

#include "battle/act/action.h"
#include "battle/act/perform/battle_act_perform_install.h"
#include "battle/kit/act_hud_scenario.h"
#include "battle/kit/floor_battle.h"
#include "battle/kit/floor_kit.h"
#include "battle/kit/order_dump.h"
#include "battle/kit/recorder.h"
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
#include "core/advancer.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/dungeon_record.h"
#include "gamedata/dungeon_streams.h"
#include "tlib/info_tables.h"

namespace battle_kit {

namespace {

namespace unit = tavrin::battle::unit;
namespace logic = tavrin::battle::logic;

constexpr std::int32_t scenario_hero = 10;
constexpr std::int32_t scenario_enemy = 500;
constexpr std::int32_t scenario_weak = 501;
// An attack row (kind 2) and a plain row of kind 3.
constexpr std::int32_t scenario_strike = 0x22000100;
constexpr std::int32_t scenario_wave = 0x22000200;
// An attack row whose word 8 names the special motion 0x23000005.
constexpr std::int32_t scenario_special = 0x22000300;
constexpr std::uint32_t scenario_facing_seed = 2463534242u;

tavrin::info::skillinf_t scenario_row(std::int32_t id, std::int32_t kind,
                                      std::int32_t motion = 0x23FFFFFF) {
    tavrin::info::skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(8, motion);
    row.set_i32_at(28, kind);
    return row;
}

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

// The orders performed on the system's facade by the program's performer,
// stepped for three seconds of 1/64 s frames: every facade line from the
// performance on, times counted from its start.
void append_performed_trace(std::ostringstream& out, system_harness_t& rig,
                            tavrin::battle::system_t& system,
                            const tavrin::battle::act::order_list_t& orders) {
    recorder_t& recorder = rig.kit.recorder;
    rig.root.hooks.perform_action.Clear();
    tavrin::battle::act::install_perform_hooks(rig.root.hooks);
    const std::size_t from = recorder.lines.size();
    const double start = recorder.now;
    tavrin::battle::act::perform_orders(*system.interface_view, orders);
    for (int frame = 0; frame < 192; ++frame) {
        tavrin::advancer::state_t state;
        state.frame_time = 1.0 / 64.0;
        state.step_time = state.frame_time;
        state.window_active = true;
        state.on_top = true;
        state.running = true;
        state.advancing = true;
        recorder.now += state.step_time;
        system.advancers().sort_if_changed();
        system.advancers().broadcast(state);
    }
    for (std::size_t k = from; k < recorder.lines.size(); ++k) {
        const std::string& line = recorder.lines[k];
        if (line.rfind("t=", 0) == 0) {
            const std::size_t space = line.find(' ');
            const double at = std::stod(line.substr(2, space - 2)) - start;
            out << "facade t=" << number_text(at) << line.substr(space) << "\n";
        } else {
            out << "facade " << line << "\n";
        }
    }
}

void print_end_state(std::ostringstream& out, tavrin::battle::system_t& system) {
    for (const auto& [id, u] : system.units) {
        out << "unit 0x" << std::hex << id << std::dec << " record " << u->record_id() << " at "
            << u->footprint.x0 << "," << u->footprint.y0 << " dir " << u->dir << " hp "
            << dump_double(u->raw_hp()) << "\n";
    }
}

}  // namespace

std::vector<std::string> act_scenario_names() {
    return {"attack", "kill",    "no-target",    "confusion",
            "hud",    "perform", "perform-kill", "perform-special"};
}

std::vector<tavrin::info::unitinf_t> act_scenario_units() {
    return {unit_row({.id = scenario_hero, .bases = {50, 5, 5, 5}}),
            unit_row({.id = scenario_enemy, .bases = {30, 1, 1, 1}}),
            unit_row({.id = scenario_weak, .bases = {1, 1, 1, 1}})};
}

std::vector<tavrin::info::skillinf_t> act_scenario_skills() {
    return {scenario_row(scenario_strike, 2), scenario_row(scenario_wave, 3),
            scenario_row(scenario_special, 2, 0x23000005)};
}

std::string run_act_scenario(const std::string& name) {
    const auto names = act_scenario_names();
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        return {};
    }
    tavrin::info::invalidate_tables();
    system_harness_t rig;
    rig.fill_hooks();
    tavrin::battle::system_t& system = rig.make();
    auto floor = std::make_shared<tavrin::stratum::floor_t>();
    if (!floor->build({}, nullptr, nullptr, ascii_floor(two_room_floor))) {
        return "the floor was not built\n";
    }
    const tavrin::stratum::implement_t& grid = *floor->implementation();
    rig.floor_size = {static_cast<std::uint32_t>(grid.width()),
                      static_cast<std::uint32_t>(grid.height()),
                      static_cast<std::uint32_t>(grid.cell_count())};
    system.floor = floor;

    auto hero = make_scenario_unit(system, scenario_hero, 2, 2, true);
    std::shared_ptr<unit::unit_t> target;
    if (name == "attack" || name == "hud" || name == "perform" || name == "perform-special") {
        target = make_scenario_unit(system, scenario_enemy, 3, 2, false);
    } else if (name == "kill" || name == "perform-kill") {
        target = make_scenario_unit(system, scenario_weak, 3, 2, false);
    }
    const bool confused = name == "confusion";
    if (confused) {
        hero->dir = 3;
        tavrin::data::facing_stream(rig.game.dungeon_for_change())
            .store(tavrin::Xorshift::xorshift_t<32>(scenario_facing_seed));
    }
    const std::int32_t skill_id = name == "perform-special" ? scenario_special
                                  : target != nullptr       ? scenario_strike
                                                            : scenario_wave;
    if (tavrin::info::find_skillinf(skill_id) == nullptr) {
        return "error: the skill table holds no scenario skill (the scenario data is read "
               "from --program-folder)\n";
    }
    logic::use_context_t use(*tavrin::info::find_skillinf(skill_id), 0,
                             std::weak_ptr<unit::object_t>{}, false);
    use.announce_key = -1;
    tavrin::battle::act::order_list_t orders;
    std::shared_ptr<tavrin::battle::act::action_t> act;
    logic::act_inputs_t in(orders, act, hero, use);
    logic::use_flags_t flags;
    flags.confused = confused;
    in.use_flags = &flags;
    in.given_target = target;
    in.no_target = target == nullptr ? 1 : 0;
    const std::int32_t result = logic::execute_act(in);

    std::ostringstream out;
    out << "scenario " << name << "\n";
    out << "result " << result << "\n";
    for (const std::string& line : dump_orders(orders).lines) {
        out << line << "\n";
    }
    print_end_state(out, system);
    if (name == "hud" && target != nullptr) {
        append_hud_trace(out, rig.kit.recorder, system, *hero, *target);
    }
    if (name.rfind("perform", 0) == 0) {
        append_performed_trace(out, rig, system, orders);
    }
    rig.shared().reset();
    return out.str();
}

}  // namespace battle_kit
