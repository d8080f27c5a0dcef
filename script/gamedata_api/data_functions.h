#pragma once

// The game data's functions of the script API's fourth run: the typed value
// variables with the three import functions, the game mode's maze rank and
// the name texts, the status reset and test entries, the players, the
// valets, youkon and youriki, the shortcut, the selected item, and the item list queries,
// selections and changes. One signature row per function
// (script/api/binding_frame.h), in the script API's registration order, each
// a call of the game data's operation of the same name
// (gamedata/state/variables.h, gamedata/items/item_script.h,
// gamedata/items/item_name.h, gamedata/tables/drops.h,
// script/gamedata_api/status_script.h) or of the party operations
// (script/gamedata_api/party_bindings.h, script/gamedata_api/youkon_bindings.h).
// DAT_SetSelectEquopmentAutoLF and the player and valet rows that ask about a battle reach it
// through the battle port (gamedata/common/battle_port.h).

#include <span>

#include "script/api/binding_frame.h"

struct lua_State;

namespace tavrin::data {

// The rows, in registration order.
std::span<const api::function_row_t> data_script_functions();

// Publishes the rows into the global table of `state`.
void register_data_script_functions(lua_State* state);
// Adds register_data_script_functions to the script host's extension
// registrars (install_script_functions runs it).
void install_data_script_functions();

}  // namespace tavrin::data
