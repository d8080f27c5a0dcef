// Where the battle's side of the game-data interface meets the program:
// the menus' source of the interface answers for the program's current
// battle, with the game data's special mode flag; the floor's overlay port
// for the range previews.

#include "battle/io/battle_io_install.h"

#include "base/log.h"
#include "base/ports.h"
#include "battle/io/battle_io.h"
#include "battle/mode/life/battle_mode_life_install.h"
#include "field/floor/overlay_port.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/process_data.h"

namespace tavrin::battle {

camp::battle_io_source_i& program_battle_io_source() {
    static battle_io_source_t source([] { return current_system(); },
                                     [] {
                                         io_options_t options;
                                         options.inf_flag = [] {
                                             return data::mode_values().special_flag;
                                         };
                                         return options;
                                     }());
    return source;
}

stratum::overlay_port_t* installed_overlay_port() {
    stratum::overlay_port_t* port = FindPort<stratum::overlay_port_t>();
    if (port == nullptr && FirstAbsentUse(stratum::overlay_port_t::kPortId)) {
        LogPrintfW(u"battle: the grid overlays are not installed; range previews show no marks");
    }
    return port;
}

}  // namespace tavrin::battle
