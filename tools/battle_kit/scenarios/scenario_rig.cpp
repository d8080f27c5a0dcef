/*
 * Builds a battle system on the two-room floor, sends one skill use through execute_act and turns
 * the resulting orders and units into text. The rig comes first: constructing it drops the cached
 * tables and fills the hooks, and make_on_two_rooms then makes the system and gives it the floor.
 * missing_scenario_skill belongs before run_scenario_act, which dereferences the table lookup
 * without a test of its own. The printing functions only read the orders and units passed to them.
 */
#include "tools/battle_kit/scenarios/scenario_rig.h"

#include <sstream>

#include "battle/rules/logic/action/execute/execute_act.h"
#include "battle/rules/logic/action/relocation.h"
#include "battle/rules/logic/action/use_context.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/tables/bttext.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/floor_kit.h"
#include "tools/battle_kit/state/order_dump.h"

namespace battle_kit {

// This is the first base of scenario_rig_t, so the drop is done before the system_harness_t base
// is constructed. The order of the bases in the class carries that guarantee.
scenario_reset_t::scenario_reset_t() {
    tavrin::info::invalidate_tables();
    tavrin::bttext::reset();
}

scenario_rig_t::scenario_rig_t() {
    fill_hooks();
}

tavrin::battle::system_t* scenario_rig_t::make_on_two_rooms() {
    tavrin::battle::system_t& made = make();
    auto floor = std::make_shared<tavrin::stratum::floor_t>();
    // make() has already run when this fails, so a null return leaves floor_size and the system's
    // floor untouched.
    if (!floor->build({}, nullptr, nullptr, ascii_floor(two_room_floor))) {
        return nullptr;
    }
    const tavrin::stratum::implement_t& grid = *floor->implementation();
    floor_size = {static_cast<std::uint32_t>(grid.width()),
                  static_cast<std::uint32_t>(grid.height()),
                  static_cast<std::uint32_t>(grid.cell_count())};
    made.floor = floor;
    return &made;
}

std::string missing_scenario_skill(std::initializer_list<std::int32_t> ids, std::string_view what) {
    // Stops at the first missing id, so the text names the group through `what` and not the id. An
    // empty list counts as complete.
    for (const std::int32_t id : ids) {
        if (tavrin::info::find_skillinf(id) == nullptr) {
            return "error: the skill table holds no " + std::string(what) +
                   " scenario skill (the scenario data is read from --program-folder)\n";
        }
    }
    return {};
}

std::int32_t run_scenario_act(tavrin::battle::act::order_list_t& orders,
                              std::shared_ptr<tavrin::battle::act::action_t>& act,
                              const scenario_act_t& request) {
    namespace logic = tavrin::battle::logic;
    logic::use_context_t use(*tavrin::info::find_skillinf(request.skill_id), request.value,
                             std::weak_ptr<tavrin::battle::unit::object_t>{}, false);
    use.announce_key = -1;
    use.target_item_id = request.item_id;
    use.target_bag_index = request.bag_index;
    logic::act_inputs_t in(orders, act, request.user, use);
    logic::use_flags_t flags;
    // `in` keeps only a pointer to the flags, so they have to stay in scope until execute_act
    // returns.
    in.use_flags = &flags;
    in.given_target = request.target;
    in.no_target = request.no_target;
    return logic::execute_act(in);
}

void print_scenario_orders(std::ostream& out, const tavrin::battle::act::order_list_t& orders) {
    for (const std::string& line : dump_orders(orders).lines) {
        out << line << "\n";
    }
}

void print_scenario_outcome(std::ostream& out, const std::string& name, std::int32_t result,
                            const tavrin::battle::act::order_list_t& orders) {
    out << "scenario " << name << "\n";
    out << "result " << result << "\n";
    print_scenario_orders(out, orders);
}

std::string scenario_unit_at(tavrin::battle::system_t::unit_map_t::key_type serial,
                             const tavrin::battle::unit::unit_t& unit) {
    std::ostringstream out;
    // std::hex stays in force on a stream, so std::dec has to come before the record and the cell:
    // serial 26 prints as 0x1a, but x 26 stays 26.
    out << "unit 0x" << std::hex << serial << std::dec << " record " << unit.record_id() << " at "
        << unit.footprint.x0 << "," << unit.footprint.y0;
    return out.str();
}

std::string scenario_unit_place(tavrin::battle::system_t::unit_map_t::key_type serial,
                                const tavrin::battle::unit::unit_t& unit) {
    std::ostringstream out;
    // The prefix arrives as a finished string from its own stream, so its hex setting cannot reach
    // the facing printed here.
    out << scenario_unit_at(serial, unit) << " dir " << unit.dir << " hp "
        << dump_double(unit.raw_hp());
    return out.str();
}

void print_scenario_units(std::ostream& out, const tavrin::battle::system_t& system) {
    for (const auto& [serial, unit] : system.units) {
        out << scenario_unit_place(serial, *unit) << "\n";
    }
}

}  // namespace battle_kit
