#pragma once

// Save points and saving as script functions: `_save`, `_saved_label` (the
// resume label of the save snapshot), `_abort_save_point`,
// the save snapshot requests (`_request_snapshot_for_save`,
// `_snapshot_for_save`), the slot commands `_SaveGameFile` and
// `_LoadGameFile` (slot -1: the newest autosave), the plain save and load
// menus a script opens (`_SaveMenu`, `_LoadMenu`), the direct load
// `_LoadGameData` and the import and export functions, which
// this program does not have: they take their arguments and do nothing.

#include <cstdint>

namespace tavrin::api {

class binding_call_t;

void save_body(binding_call_t& call);
void saved_label_body(binding_call_t& call);
void abort_save_point_body(binding_call_t& call);
void request_snapshot_for_save_body(binding_call_t& call);
void snapshot_for_save_body(binding_call_t& call);
void save_menu_body(binding_call_t& call);
void load_menu_body(binding_call_t& call);
void import_menu_body(binding_call_t& call);
void export_menu_body(binding_call_t& call);
void set_import_source_body(binding_call_t& call);
void apply_import_data_body(binding_call_t& call);
void reset_import_data_body(binding_call_t& call);
void is_available_import_body(binding_call_t& call);
void is_available_export_body(binding_call_t& call);
void save_game_file_body(binding_call_t& call);
void load_game_file_body(binding_call_t& call);
void load_game_data_body(binding_call_t& call);

// The WM_COMMAND parameter of a slot command: the command of `slot` from
// `first` (0 outside slots 0 to 110) in the low word; 0x7F01 for a negative
// mode, 0 for mode 0 and 0x7F00 for a positive one in the high word.
std::uint32_t slot_command_parameter(std::int32_t first, std::int32_t slot, std::int32_t mode);

}  // namespace tavrin::api
