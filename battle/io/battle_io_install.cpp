// Where the battle's side of the game-data interface meets the program:
// the menus' source of the interface answers for the program's current
// battle, with the game data's special mode flag.

#include "battle/io/battle_io_install.h"

#include "battle/io/battle_io.h"
#include "battle/party/battle_party_install.h"
#include "gamedata/drops.h"
#include "gamedata/process_data.h"

namespace tavrin::battle {

camp::battle_io_source_i& program_battle_io_source() {
    static battle_io_source_t source([] { return current_system(); },
                                     io_options_t{[] { return data::mode_values().special_flag; }});
    return source;
}

}  // namespace tavrin::battle
