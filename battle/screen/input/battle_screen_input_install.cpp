/*
 * Looks up the menu and party ports once, when called, and hands them over as plain pointers with
 * the process-wide key configuration, so an input already built from the result does not notice
 * ports installed later.
 */
#include "battle/screen/input/battle_screen_input_install.h"

#include "base/ports.h"
#include "battle/screen/input/battle_menu_port.h"
#include "gamedata/common/battle_port.h"
#include "gamedata/common/keycfg.h"

namespace tavrin::battle::input {

device_neighbours_t program_device_neighbours(battle_env_t& env, const pick_camera_t* camera,
                                              const debugdraw::debug_t* debug) {
    device_neighbours_t with;
    with.config = &data::KEYCFG::instance();
    with.env = &env;
    with.menus = FindPort<battle_menu_port_t>();
    with.camera = camera;
    with.party = FindPort<data::battle_port_t>();
    with.debug = debug;
    return with;
}

}  // namespace tavrin::battle::input
