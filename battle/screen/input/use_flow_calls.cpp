/*
 * Carries out a movement command as a walk on the screen and reports whether it used a step.
 */
#include "battle/screen/input/use_flow_calls.h"

#include <string>

#include "battle/presentation/act/order.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/screen/input/device_input.h"
#include "battle/screen/screen_main.h"

namespace tavrin::battle::input {

bool run_movement_call(main_t& screen, unit::player_unit_t& player,
                       const movement_command_t& command) {
    // Read before the walk, because success is judged only by the step count having changed; a
    // walk that leaves it the same returns false.
    const std::int64_t before = screen.steps();
    // Kind 2 walks only with flag 1; any other command returns false without touching the screen.
    if (command.kind == 1 || (command.kind == 2 && command.flag == 1)) {
        act::order_list_t orders;
        screen.walk_command(orders, player, logic::pc_kind27_flag(player), command.direction);
        return screen.steps() != before;
    }
    return false;
}

void use_direct_skill_call(main_t& screen, unit::player_unit_t& player, std::int32_t skill) {
    static_cast<void>(screen);
    static_cast<void>(player);
    static_cast<void>(skill);
}

}  // namespace tavrin::battle::input
