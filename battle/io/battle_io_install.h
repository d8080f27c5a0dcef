#pragma once

// The program's source of the battle's game-data interface: the camp menus
// hand it to camp::make_io (gamedata/io/camp_io.h), which takes the battle's
// interface while a battle with a screen runs and the camp's otherwise.

namespace tavrin::camp {
class battle_io_source_i;
}

namespace tavrin::stratum {
class overlay_port_t;
}

namespace tavrin::battle {

camp::battle_io_source_i& program_battle_io_source();

// The installed overlay port of the floor's grid overlays, or null: its
// absence is logged once, and previews then show no overlay.
stratum::overlay_port_t* installed_overlay_port();

}  // namespace tavrin::battle
