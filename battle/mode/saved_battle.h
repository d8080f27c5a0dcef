#pragma once

// The mode's side of the saved battle port
// (battle/rules/save/saved_battle_port.h): the presentation's marked
// units, the floor loads and stage rank the restore drives, and the
// restore's presentation, made on the battle system over the saved
// battle's state. Installed by battle_mode_install.cpp.

namespace tavrin::battle {

class saved_battle_port_t;

// The mode's port object; lives for the whole process.
saved_battle_port_t& mode_saved_battle();

}  // namespace tavrin::battle
