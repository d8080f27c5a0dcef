#include "tools/battle_kit/scenarios/act_hud_scenario.h"

#include <memory>
#include <string>

#include "app/process.h"
#include "base/driver/advancer.h"
#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/system.h"
#include "core/inputter.h"
#include "core/script_calls.h"
#include "tools/battle_kit/recording/recorder.h"

namespace battle_kit {

void append_performed_lines(std::ostringstream& out, recorder_t& recorder,
                            tavrin::battle::system_t& system,
                            const tavrin::battle::act::order_list_t& orders, const char* prefix) {
    const std::size_t from = recorder.lines.size();
    const double start = recorder.now;
    tavrin::battle::act::perform_orders(*system.interface_view, orders);
    // The battle's process on top while the frames play, so that the
    // script requests the presentation queues (a defeat's "kill" event) are
    // served after each advance, as the mode's frame step serves them; the
    // harness's script host finds no label.
    CProcess battle_process("Battle");
    for (int frame = 0; frame < 192; ++frame) {
        tavrin::inputter::state_t state;
        state.frame_time = 1.0 / 64.0;
        state.step_time = state.frame_time;
        state.window_active = true;
        state.on_top = true;
        state.running = true;
        state.advancing = true;
        recorder.now += state.step_time;
        system.advancers().sort_if_changed();
        system.advancers().broadcast(state);
        system.has_adv_t::step(&battle_process, state, system.life);
    }
    for (std::size_t k = from; k < recorder.lines.size(); ++k) {
        const std::string& line = recorder.lines[k];
        if (line.rfind("t=", 0) == 0) {
            const std::size_t space = line.find(' ');
            const double at = std::stod(line.substr(2, space - 2)) - start;
            out << prefix << " t=" << number_text(at) << line.substr(space) << "\n";
        } else {
            out << prefix << " " << line << "\n";
        }
    }
}

void append_hud_trace(std::ostringstream& out, recorder_t& recorder,
                      tavrin::battle::system_t& system, tavrin::battle::unit::unit_t& hero,
                      tavrin::battle::unit::unit_t& enemy) {
    namespace act = tavrin::battle::act;
    act::order_list_t orders;
    // The hit: 30 -> 29 of 30 by a request of -1, popped.
    act::emit_change_hp(orders, &enemy, nullptr, enemy, {30, 29, 30, -1, false, 0}, 1, 0.0);
    // The enemy's level 3 with a log line, regarding the hero.
    orders.push_back(act::make_change_lv_logged(
        &enemy, enemy, 3, 29.0, 30.0, 0, true, static_cast<gameid::UNIT_ID>(hero.serial),
        act::order_text_t(u"Level 3"), std::make_shared<int>(0), 1));
    // The hero's conditions: 5 added, 2 removed.
    act::emit_actor_condition(orders, &hero, nullptr, static_cast<gameid::UNIT_ID>(hero.serial),
                              {5}, {2});
    append_performed_lines(out, recorder, system, orders, "hud");
}

}  // namespace battle_kit
