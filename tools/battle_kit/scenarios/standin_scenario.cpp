#include "tools/battle_kit/scenarios/standin_scenario.h"

#include <memory>

#include "base/driver/driver.h"
#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/interface.h"
#include "tools/battle_kit/step_harness.h"

namespace battle_kit {

std::string run_standin(const standin_options_t& options) {
    using namespace tavrin::Interface;
    step_harness_t harness;
    interface_t& f = harness.facade();
    const auto init = [](unit_t unit, grid_cell_t cell, std::int32_t actor_id) {
        return std::make_shared<unit_actor_init_t>(unit, actor_id, 0, 1.0, true, cell);
    };
    f.sub_container()->push(f.create_actor(init(5, {2, 3}, 1005)));
    f.sub_container()->push(f.create_actor(init(7, {4, 1}, 1007)));
    f.sub_container()->push(f.play_motion(5, 8));
    f.container()->push(
        f.hide_actor(7, {}, fade_timing_t::seconds(0.5), fade_timing_t::by_default(), 0, 0.0));
    auto token = std::make_shared<int>(0);
    if (options.odd)
        f.sub_container()->push(f.odd(token));
    // Unit 7's search first: with the odd, unit 5's join then also lies
    // behind unit 7's turn (it hangs below the odd), and unit 7's search does
    // not meet unit 5's join before the odd (a search visits a node once, on
    // the first path that reaches it).
    f.find_actor_node(7)->push(f.turn(7, 6));
    f.find_actor_node(5)->push(f.turn(5, 2));
    for (int i = 0; i < options.steps; ++i) {
        if (options.odd && i == options.release_after) {
            harness.recorder().note("release the token");
            token.reset();
        }
        harness.step(options.dt);
        harness.recorder().note("t=" + number_text(harness.now()) + " busy 5 " +
                                (f.is_actor_busy(5) ? "yes" : "no") + ", 7 " +
                                (f.is_actor_busy(7) ? "yes" : "no"));
    }
    return harness.recorder().text();
}

}  // namespace battle_kit
