/*
 * Makes the game's data functions callable from Lua. Each small body reads its arguments from a
 * binding_call_t, calls one game function or gives a fixed answer, and hands the result back
 * through the same object. The table kDataFunctions ties a script name to its argument letters,
 * result kind and body, and also takes in the bodies of party_rows and youkon_rows.
 * install_data_script_functions hands register_data_script_functions to the script host, and that
 * function walks the table and registers each row on a Lua state. The bodies keep no state of
 * their own, so what the item functions act on is held behind the DAT_ calls.
 */
#include "script/gamedata_api/data_functions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <lua.hpp>

#include "base/ports.h"
#include "base/work_buffer.h"
#include "gamedata/common/battle_port.h"
#include "gamedata/items/item_name.h"
#include "gamedata/items/item_script.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/drops.h"
#include "script/gamedata_api/party_bindings.h"
#include "script/gamedata_api/status_script.h"
#include "script/gamedata_api/youkon_bindings.h"
#include "script/host/scenario_link.h"

namespace tavrin::data {

namespace {

using api::binding_call_t;
using api::function_row_t;
using api::result_kind;

// Flag words cross the script boundary as signed 32-bit numbers: a word
// with bit 31 set reads as a negative number, and a flag argument is taken
// signed (so 4294967295 arrives as 0x80000000; scripts pass -1 for every
// bit).
double flag_number(std::uint32_t word) {
    // The cast keeps all 32 bits and only changes how they are read: 0x80000001 goes out as
    // -2147483647, not as 2147483649. A double holds every 32-bit integer exactly, so no flag is
    // lost on the way.
    return static_cast<std::int32_t>(word);
}
std::uint32_t flag_argument(const binding_call_t& call, int position) {
    // Turning the signed number back into a word undoes flag_number: -1 becomes 0xFFFFFFFF and
    // -2147483648 becomes 0x80000000.
    return static_cast<std::uint32_t>(call.int32(position));
}

// Only a pointer is passed on, so the text ends at its first zero. The callers below pass
// temporaries that live until the end of their statement, so the pointer must not be kept for
// later.
void push_utf8(binding_call_t& call, const std::u8string& text) {
    call.return_text(reinterpret_cast<const char*>(text.c_str()));
}

// ---- the import functions: nothing to import.

void salvage_imported_body(binding_call_t&) {}
// Answers false at all times, so a script that tests the result gets a real boolean and takes its
// "nothing applied" branch.
void apply_imported_body(binding_call_t& call) {
    call.return_boolean(false);
}
// The empty body keeps the name callable; without its row a script calling it would stop on a nil
// value.
void reset_cannot_import_items_body(binding_call_t&) {}

// ---- typed values

void get_signed_body(binding_call_t& call) {
    // The typed getters and setters pass on what number() gives, not int32() as most other bodies
    // do. Any narrowing therefore happens in the DAT_ call and not here.
    call.return_number(DAT_GetSigned(call.number(1)));
}
void get_unsigned_body(binding_call_t& call) {
    call.return_number(DAT_GetUnsigned(call.number(1)));
}
void set_signed_body(binding_call_t& call) {
    // The typed setters return nothing, which is why their rows carry kNone. A script that wants
    // to see the stored value has to call the matching getter.
    DAT_SetSigned(call.number(1), call.number(2));
}
void set_unsigned_body(binding_call_t& call) {
    DAT_SetUnsigned(call.number(1), call.number(2));
}
void get_real_body(binding_call_t& call) {
    call.return_number(DAT_GetReal(call.number(1)));
}
void set_real_body(binding_call_t& call) {
    DAT_SetReal(call.number(1), call.number(2));
}
void get_string_body(binding_call_t& call) {
    // Held in a local so that the pointer from c_str() stays good while return_text runs.
    const basic_string_t<char8_t> text = DAT_GetString(call.number(1));
    call.return_text(reinterpret_cast<const char*>(text.c_str()));
}
void set_string_body(binding_call_t& call) {
    const char* text = call.text(2);  // nil clears as "" does
    // The null test has to come before the view is built, because a string_view made from a
    // pointer measures the text and must not be given null. That measuring also ends the stored
    // string at the first zero character.
    DAT_SetString(call.number(1), text != nullptr
                                      ? std::u8string_view(reinterpret_cast<const char8_t*>(text))
                                      : std::u8string_view());
}

// ---- the game mode and names

void is_maze_like_body(binding_call_t& call) {
    // The leading :: starts the lookup in the global namespace, so a function of the same name
    // inside tavrin::data could not be picked by mistake.
    call.return_boolean(::DAT_IsMazeLike());
}
void get_maze_rank_body(binding_call_t& call) {
    call.return_number(::DAT_GetMazeRank());
}
// No three-dimensional presentation and no demo mode.
void is_3d_body(binding_call_t& call) {
    call.return_boolean(false);
}
void is_demo_mode_body(binding_call_t& call) {
    call.return_boolean(false);
}
// The group-1 battle text of the id, copied into a work buffer of its
// length + 10 bytes; "" without a text.
void to_name_body(binding_call_t& call) {
    // The group is fixed here, so a script can only choose the id within group 1.
    const bttext::text_t* name = bttext::find(1, call.int32(1));
    // An unknown id and an entry with an empty text give the same "", so a script cannot tell the
    // two apart, but it does always get a string.
    if (name == nullptr || name->text().empty()) {
        call.return_text("");
        return;
    }
    const std::size_t length = name->text().size();
    const WorkByteBuffer buffer = GetWorkStringBufferA(length + 10);
    // The copy follows the size the buffer really has, not the size asked for, and leaves one byte
    // for the zero. A 5-byte name asks for 15 bytes and is copied whole; in a buffer of 4 bytes
    // only 3 would be copied.
    const std::size_t copied = std::min(length, buffer.size - 1);
    std::memcpy(buffer.buffer, name->c_str(), copied);
    // memcpy brought no terminator along, and return_text gets only a pointer, so the end has to
    // be written here.
    buffer.buffer[copied] = '\0';
    call.return_text(buffer.buffer);
}
void get_equip_name_body(binding_call_t& call) {
    // The two numbers and two flags follow the row's "nnbb". A change in the order here needs the
    // same change in that row.
    push_utf8(call, equipment_name(call.int32(1), call.int32(2), call.flag(3), call.flag(4)));
}

// ---- the shortcut

void set_shortcut_body(binding_call_t& call) {
    call.return_boolean(
        BTL_SetShortcut(call.int32(1), call.int32(2), call.int32(3), call.int32(4)));
}

// ---- the selected item

void has_select_item_body(binding_call_t& call) {
    // The bodies of this group are given no item. They work on a selection kept behind the DAT_
    // calls, so their results depend on what was selected before, and a script should ask this one
    // first.
    call.return_boolean(DAT_HasSelectItem());
}
void unselect_item_body(binding_call_t&) {
    DAT_UnselectItem();
}
void get_select_item_id_body(binding_call_t& call) {
    call.return_number(DAT_GetSelectItemID());
}
void get_select_item_group_body(binding_call_t& call) {
    call.return_number(DAT_GetSelectItemGroup());
}
void get_select_item_index_body(binding_call_t& call) {
    call.return_number(DAT_GetSelectItemIndex());
}
void get_select_item_short_name_body(binding_call_t& call) {
    push_utf8(call, DAT_GetSelectItemShortName());
}
void get_select_item_long_name_body(binding_call_t& call) {
    push_utf8(call, DAT_GetSelectItemLongName());
}
void get_select_item_static_flags_body(binding_call_t& call) {
    // The word goes through flag_number because returning the unsigned value directly would give a
    // script 2147483648 for bit 31, while its own signed masks hold -2147483648.
    call.return_number(flag_number(DAT_GetSelectItemStaticFlags(call.int32(1))));
}
void get_select_item_flags_body(binding_call_t& call) {
    call.return_number(flag_number(DAT_GetSelectItemFlags()));
}
void get_select_item_type_body(binding_call_t& call) {
    call.return_number(DAT_GetSelectItemType());
}
void get_select_item_stack_init_body(binding_call_t& call) {
    // Unlike the plain stack getter, this one and the stack limit forward a number from the
    // script. Their rows therefore carry "n", where the plain getter has an empty argument string.
    call.return_number(DAT_GetSelectItemStackInit(call.int32(1)));
}
void get_select_item_stack_limit_body(binding_call_t& call) {
    call.return_number(DAT_GetSelectItemStackLimit(call.int32(1)));
}
void get_select_item_stack_body(binding_call_t& call) {
    call.return_number(DAT_GetSelectItemStack());
}
void get_select_item_rot_body(binding_call_t& call) {
    call.return_number(DAT_GetSelectItemRot());
}
void get_select_item_level_body(binding_call_t& call) {
    call.return_number(DAT_GetSelectItemLevel());
}
void get_select_item_owner_body(binding_call_t& call) {
    call.return_number(DAT_GetSelectItemOwner());
}
void get_select_item_appends_limit_body(binding_call_t& call) {
    call.return_number(DAT_GetSelectItemAppendsLimit(call.int32(1)));
}
void get_select_item_appends_body(binding_call_t& call) {
    call.return_number(DAT_GetSelectItemAppends());
}
void set_select_item_stack_body(binding_call_t& call) {
    // The setters of the selected item hand back a boolean, unlike the typed setters above, so a
    // script can test whether the call was accepted.
    call.return_boolean(DAT_SetSelectItemStack(call.int32(1)));
}
void set_select_item_rot_body(binding_call_t& call) {
    // Read as a real while the stack and level setters read an int32, so that a fraction such as
    // 0.5 is not cut off before it gets to the item.
    call.return_boolean(DAT_SetSelectItemRot(call.real32(1)));
}
void set_select_item_level_body(binding_call_t& call) {
    call.return_boolean(DAT_SetSelectItemLevel(call.int32(1)));
}
void set_select_item_flags_body(binding_call_t& call) {
    // Pairs with get_select_item_flags_body: a script can read the flags, change a bit and write
    // them back, and bit 31 survives both ways because each side uses the signed form.
    call.return_boolean(DAT_SetSelectItemFlags(flag_argument(call, 1)));
}
void set_select_equipment_auto_lf_body(binding_call_t& call) {
    const std::int32_t floor = call.int32(1);
    // The link is asked from the battle port on each call and not stored, so a link that changes
    // between two calls is picked up.
    call.return_boolean(DAT_SetSelectEquopmentAutoLF(GetPort<battle_port_t>().link(), floor));
}
void erase_item_dungeon_body(binding_call_t&) {
    DAT_EraseItemDungeon();
}
void lost_item_body(binding_call_t& call) {
    DAT_LostItem(call.flag(1));
}
void make_item_body(binding_call_t& call) {
    // Only the fourth argument is a flag word and goes through flag_argument, so -1 there sets
    // every bit. The first three stay signed numbers.
    call.return_boolean(
        DAT_MakeItem(call.int32(1), call.int32(2), call.int32(3), flag_argument(call, 4)));
}

// ---- the item lists

void get_item_limit_body(binding_call_t& call) {
    call.return_number(DAT_GetItemLimit());
}
void get_storage_limit_body(binding_call_t& call) {
    call.return_number(DAT_GetStorageLimit());
}
void set_item_limit_body(binding_call_t& call) {
    // Gives no answer to the script. The limit in force afterwards can be read with
    // get_item_limit_body.
    DAT_SetItemLimit(call.int32(1));
}
void set_storage_limit_body(binding_call_t& call) {
    DAT_SetStorageLimit(call.int32(1));
}
void get_item_count_body(binding_call_t& call) {
    // The item count takes a number from the script, while the storage and delivery counts take
    // none. The three are therefore not interchangeable in a script, although their names look
    // alike.
    call.return_number(DAT_GetItemCount(call.int32(1)));
}
void get_storage_count_body(binding_call_t& call) {
    call.return_number(DAT_GetStorageCount());
}
void get_delivery_count_body(binding_call_t& call) {
    call.return_number(DAT_GetDeliveryCount());
}
void select_item_body(binding_call_t& call) {
    // The position is passed on as it comes, and the boolean from DAT_SelectItem is the script's
    // only sign of whether the selection worked. Scripts should test it before using the
    // selected-item functions.
    call.return_boolean(DAT_SelectItem(call.int32(1)));
}
void select_storage_body(binding_call_t& call) {
    call.return_boolean(DAT_SelectStorage(call.int32(1)));
}
void select_delivery_body(binding_call_t& call) {
    call.return_boolean(DAT_SelectDelivery(call.int32(1)));
}
void has_item_body(binding_call_t& call) {
    // Takes an id, where select_item_body takes a position in the list; the two numbers must not
    // be mixed up.
    call.return_boolean(DAT_HasItem(call.int32(1)));
}
void has_storage_body(binding_call_t& call) {
    call.return_boolean(DAT_HasStorage(call.int32(1)));
}
void has_delivery_body(binding_call_t& call) {
    call.return_boolean(DAT_HasDelivery(call.int32(1)));
}
void find_item_body(binding_call_t& call) {
    // The find functions get no argument either, so what they look for comes from state kept
    // behind the DAT_ calls and has to be set up beforehand.
    call.return_boolean(DAT_FindItem());
}
void find_storage_body(binding_call_t& call) {
    call.return_boolean(DAT_FindStorage());
}
void find_delivery_body(binding_call_t& call) {
    call.return_boolean(DAT_FindDelivery());
}

// ---- the item-list changes

void can_erase_item_body(binding_call_t& call) {
    // The can_ bodies return a number, not a boolean. In Lua every number counts as true, 0
    // included, so a script has to compare the result with a value and not just write "if".
    call.return_number(DAT_CanEraseItem());
}
void erase_item_body(binding_call_t& call) {
    // The acting bodies return a boolean that a script can test directly. They do not call the
    // matching can_ body first, so a script that wants the detailed number has to ask for it
    // separately.
    call.return_boolean(DAT_EraseItem());
}
void erase_item2_body(binding_call_t& call) {
    call.return_boolean(DAT_EraseItem2(call.int32(1), call.int32(2)));
}
void can_equip_body(binding_call_t& call) {
    // Takes the same single number as equip_body, so a script can ask and then act with one value.
    // The unequip pair takes none.
    call.return_number(DAT_CanEquip(call.int32(1)));
}
void equip_body(binding_call_t& call) {
    call.return_boolean(DAT_Equip(call.int32(1)));
}
void can_unequip_body(binding_call_t& call) {
    call.return_number(DAT_CanUnequip());
}
void unequip_body(binding_call_t& call) {
    call.return_boolean(DAT_Unequip());
}
void can_add_item_body(binding_call_t& call) {
    call.return_number(DAT_CanAddItem());
}
void add_item_body(binding_call_t& call) {
    call.return_boolean(DAT_AddItem());
}
void can_add_storage_body(binding_call_t& call) {
    call.return_number(DAT_CanAddStorage());
}
void add_storage_body(binding_call_t& call) {
    call.return_boolean(DAT_AddStorage());
}
void can_all_storage_body(binding_call_t& call) {
    // This pair needs a number from the script, unlike the add_storage pair, so its rows carry
    // "n".
    call.return_number(DAT_CanAllStorage(call.int32(1)));
}
void all_storage_body(binding_call_t& call) {
    call.return_boolean(DAT_AllStorage(call.int32(1)));
}
void can_add_delivery_body(binding_call_t& call) {
    call.return_number(DAT_CanAddDelivery());
}
void add_delivery_body(binding_call_t& call) {
    call.return_boolean(DAT_AddDelivery());
}

// The result kind in a row has to agree with its body: kNone for a body that returns nothing,
// otherwise the kind of the return_ call it makes. Nothing in this table checks the two against
// each other, so change them together.
constexpr result_kind kNone = result_kind::none;
constexpr result_kind kNumber = result_kind::number;
constexpr result_kind kBoolean = result_kind::boolean;
constexpr result_kind kString = result_kind::string;
// The last field of every row below. In the argument strings, each letter stands for one argument
// in order: "n" is read as a number, "s" as text and "b" as a flag. "ns" for DAT_SetString thus
// means number(1) and text(2). Scripts find a function by the exact name in its row, so a leading
// underscore or an odd spelling such as "Equopment" is part of the interface and must stay.
constexpr std::uint8_t kRun = 4;

// In the script API's registration order.
constexpr function_row_t kDataFunctions[] = {
    // Typed values and the import functions.
    {"BTL_SalvageImported", "", kNone, salvage_imported_body, kRun},
    {"BTL_ApplyImported", "", kBoolean, apply_imported_body, kRun},
    {"BTL_ResetCannotImportItems", "", kNone, reset_cannot_import_items_body, kRun},
    {"DAT_GetSigned", "n", kNumber, get_signed_body, kRun},
    {"DAT_GetUnsigned", "n", kNumber, get_unsigned_body, kRun},
    {"DAT_SetSigned", "nn", kNone, set_signed_body, kRun},
    {"DAT_SetUnsigned", "nn", kNone, set_unsigned_body, kRun},
    {"DAT_GetReal", "n", kNumber, get_real_body, kRun},
    {"DAT_SetReal", "nn", kNone, set_real_body, kRun},
    {"DAT_GetString", "n", kString, get_string_body, kRun},
    {"DAT_SetString", "ns", kNone, set_string_body, kRun},
    // The game mode and names.
    {"DAT_IsMazeLike", "", kBoolean, is_maze_like_body, kRun},
    {"DAT_GetMazeRank", "", kNumber, get_maze_rank_body, kRun},
    {"BTL_Is3D", "", kBoolean, is_3d_body, kRun},
    {"DAT_ToName", "n", kString, to_name_body, kRun},
    {"_DAT_GetEquipName", "nnbb", kString, get_equip_name_body, kRun},
    // The status reset and the test entries.
    {"_BTL_ResetStatus", "b", kBoolean, party_rows::reset_status_body, kRun},
    {"BTL_ResetItem", "", kBoolean, party_rows::reset_item_body, kRun},
    {"BTL_ResetGameData", "", kBoolean, party_rows::reset_game_data_body, kRun},
    {"BTL_TestLatestValetLevel", "n", kBoolean, party_rows::test_latest_valet_level_body, kRun},
    {"_BTL_TestStatus", "nnnnnnnnn", kNone, party_rows::test_status_body, kRun},
    {"_BTL_TestStatus2", "nnnnnnnnn", kNone, party_rows::test_status2_body, kRun},
    {"_BTL_TestPoint", "nnnn", kNone, party_rows::test_point_body, kRun},
    // The players.
    {"BTL_IsExistPlayer", "n", kBoolean, party_rows::is_exist_player_body, kRun},
    {"BTL_EnterPlayer", "n", kBoolean, party_rows::enter_player_body, kRun},
    {"BTL_LeavePlayer", "n", kBoolean, party_rows::leave_player_body, kRun},
    {"BTL_GetActivePlayer", "", kNumber, party_rows::get_active_player_body, kRun},
    {"_BTL_SetActivePlayer", "n", kBoolean, party_rows::set_active_player_body, kRun},
    {"BTL_NextActivePlayer", "", kNumber, party_rows::next_active_player_body, kRun},
    {"BTL_PrevActivePlayer", "", kNumber, party_rows::prev_active_player_body, kRun},
    {"BTL_IsPlayerAlive", "", kBoolean, party_rows::is_player_alive_body, kRun},
    {"BTL_IsBossAlive", "", kBoolean, party_rows::is_boss_alive_body, kRun},
    {"BTL_GetPlayerLevel", "", kNumber, party_rows::get_player_level_body, kRun},
    {"BTL_GetPlayerBestLevel", "", kNumber, party_rows::get_player_best_level_body, kRun},
    {"BTL_GetPlayerExp", "", kNumber, party_rows::get_player_exp_body, kRun},
    {"BTL_SetPlayerLevel", "n", kNumber, party_rows::set_player_level_body, kRun},
    {"BTL_SetPlayerExp", "n", kNumber, party_rows::set_player_exp_body, kRun},
    {"_BTL_SetBogy", "n", kBoolean, party_rows::set_bogy_body, kRun},
    // The valets.
    {"_BTL_IsValetAlive", "n", kBoolean, party_rows::is_valet_alive_body, kRun},
    {"BTL_IsValetExist", "n", kBoolean, party_rows::is_valet_exist_body, kRun},
    {"BTL_IsValetActive", "n", kBoolean, party_rows::is_valet_active_body, kRun},
    {"BTL_GetValetLevel", "n", kNumber, party_rows::get_valet_level_body, kRun},
    {"BTL_GetValetMinLevel", "n", kNumber, party_rows::get_valet_min_level_body, kRun},
    {"_BTL_GetValetMaxLevel", "n", kNumber, party_rows::get_valet_max_level_body, kRun},
    {"BTL_GetValetExp", "n", kNumber, party_rows::get_valet_exp_body, kRun},
    {"BTL_GetRemainExp", "n", kNumber, party_rows::get_remain_exp_body, kRun},
    {"BTL_GetTenderExp", "n", kNumber, party_rows::get_tender_exp_body, kRun},
    {"BTL_GetValetCount", "", kNumber, party_rows::get_valet_count_body, kRun},
    {"BTL_SetValetActive", "nb", kBoolean, party_rows::set_valet_active_body, kRun},
    {"BTL_SetValetLevel", "nn", kNumber, party_rows::set_valet_level_body, kRun},
    {"BTL_SetValetExp", "nn", kNumber, party_rows::set_valet_exp_body, kRun},
    {"BTL_AddValetExp", "nn", kNumber, party_rows::add_valet_exp_body, kRun},
    {"BTL_BuildUpValet", "nn", kNumber, party_rows::build_up_valet_body, kRun},
    {"BTL_EraseValet", "n", kBoolean, party_rows::erase_valet_body, kRun},
    {"BTL_ResetActiveValets", "", kNone, party_rows::reset_active_valets_body, kRun},
    {"BTL_NormalizeSpoofer", "", kNone, party_rows::normalize_spoofer_body, kRun},
    {"BTL_OnChangeMP", "n", kNone, party_rows::on_change_mp_body, kRun},
    {"BTL_OnInitializedFloor", "", kNone, party_rows::on_initialized_floor_body, kRun},
    // Youkon and youriki.
    {"BTL_GetYoukon", "", kNumber, youkon_rows::get_youkon_body, kRun},
    {"BTL_GetYoukonLimit", "", kNumber, youkon_rows::get_youkon_limit_body, kRun},
    {"BTL_SetYoukon", "n", kNumber, youkon_rows::set_youkon_body, kRun},
    {"BTL_AddYoukon", "n", kNumber, youkon_rows::add_youkon_body, kRun},
    {"_BTL_GetValetYoukon", "nn", kNumber, youkon_rows::get_valet_youkon_body, kRun},
    {"_BTL_GetValetYoukonLimit", "nn", kNumber, youkon_rows::get_valet_youkon_limit_body, kRun},
    {"BTL_SetValetYoukon", "nnn", kNumber, youkon_rows::set_valet_youkon_body, kRun},
    {"BTL_AddValetYoukon", "nnn", kNumber, youkon_rows::add_valet_youkon_body, kRun},
    {"BTL_ComputeSetYoukonCost", "nnn", kNumber, youkon_rows::compute_set_youkon_cost_body, kRun},
    {"BTL_ComputeAddYoukonCost", "nnn", kNumber, youkon_rows::compute_add_youkon_cost_body, kRun},
    {"BTL_GetValetYourikiLimit", "", kNumber, youkon_rows::get_valet_youriki_limit_body, kRun},
    {"BTL_GetValetYouriki", "n", kNumber, youkon_rows::get_valet_youriki_body, kRun},
    {"BTL_SetValetYouriki", "nn", kNumber, youkon_rows::set_valet_youriki_body, kRun},
    {"BTL_AddValetYouriki", "nn", kNumber, youkon_rows::add_valet_youriki_body, kRun},
    {"_BTL_IsActiveYouriki", "n", kBoolean, youkon_rows::is_active_youriki_body, kRun},
    {"BTL_CheckYouriki", "", kBoolean, youkon_rows::check_youriki_body, kRun},
    {"BTL_ActivateYouriki", "", kNone, youkon_rows::activate_youriki_body, kRun},
    {"BTL_InactivateYouriki", "", kNone, youkon_rows::inactivate_youriki_body, kRun},
    {"BTL_GetValetYourikiRank", "n", kNumber, youkon_rows::get_valet_youriki_rank_body, kRun},
    {"BTL_GetValetYourikiRankLimit", "n", kNumber, youkon_rows::get_valet_youriki_rank_limit_body,
     kRun},
    {"BTL_GetValetYourikiRankSkill", "nn", kNumber, youkon_rows::get_valet_youriki_rank_skill_body,
     kRun},
    {"BTL_SetValetYourikiRank", "nn", kNumber, youkon_rows::set_valet_youriki_rank_body, kRun},
    {"BTL_AddValetYourikiRank", "nn", kNumber, youkon_rows::add_valet_youriki_rank_body, kRun},
    // The shortcut and the demo mode.
    {"_BTL_SetShortcut", "nnnn", kBoolean, set_shortcut_body, kRun},
    {"BTL_IsDemoMode", "", kBoolean, is_demo_mode_body, kRun},
    // The selected item.
    {"DAT_HasSelectItem", "", kBoolean, has_select_item_body, kRun},
    {"DAT_UnselectItem", "", kNone, unselect_item_body, kRun},
    {"DAT_GetSelectItemID", "", kNumber, get_select_item_id_body, kRun},
    {"DAT_GetSelectItemGroup", "", kNumber, get_select_item_group_body, kRun},
    {"DAT_GetSelectItemIndex", "", kNumber, get_select_item_index_body, kRun},
    {"_DAT_GetSelectItemShortName", "", kString, get_select_item_short_name_body, kRun},
    {"_DAT_GetSelectItemLongName", "", kString, get_select_item_long_name_body, kRun},
    {"_DAT_GetSelectItemStaticFlags", "n", kNumber, get_select_item_static_flags_body, kRun},
    {"DAT_GetSelectItemFlags", "", kNumber, get_select_item_flags_body, kRun},
    {"DAT_GetSelectItemType", "", kNumber, get_select_item_type_body, kRun},
    {"_DAT_GetSelectItemStackInit", "n", kNumber, get_select_item_stack_init_body, kRun},
    {"_DAT_GetSelectItemStackLimit", "n", kNumber, get_select_item_stack_limit_body, kRun},
    {"DAT_GetSelectItemStack", "", kNumber, get_select_item_stack_body, kRun},
    {"DAT_GetSelectItemRot", "", kNumber, get_select_item_rot_body, kRun},
    {"DAT_GetSelectItemLevel", "", kNumber, get_select_item_level_body, kRun},
    {"DAT_GetSelectItemOwner", "", kNumber, get_select_item_owner_body, kRun},
    {"_DAT_GetSelectItemAppendsLimit", "n", kNumber, get_select_item_appends_limit_body, kRun},
    {"DAT_GetSelectItemAppends", "", kNumber, get_select_item_appends_body, kRun},
    {"DAT_SetSelectItemStack", "n", kBoolean, set_select_item_stack_body, kRun},
    {"DAT_SetSelectItemRot", "n", kBoolean, set_select_item_rot_body, kRun},
    {"DAT_SetSelectItemLevel", "n", kBoolean, set_select_item_level_body, kRun},
    {"DAT_SetSelectItemFlags", "n", kBoolean, set_select_item_flags_body, kRun},
    {"DAT_SetSelectEquopmentAutoLF", "n", kBoolean, set_select_equipment_auto_lf_body, kRun},
    {"DAT_EraseItemDungeon", "", kNone, erase_item_dungeon_body, kRun},
    {"DAT_LostItem", "b", kNone, lost_item_body, kRun},
    {"_DAT_MakeItem", "nnnn", kBoolean, make_item_body, kRun},
    // The item lists: limits, counts, selection by position, ids, finding.
    {"DAT_GetItemLimit", "", kNumber, get_item_limit_body, kRun},
    {"DAT_GetStorageLimit", "", kNumber, get_storage_limit_body, kRun},
    {"DAT_SetItemLimit", "n", kNone, set_item_limit_body, kRun},
    {"DAT_SetStorageLimit", "n", kNone, set_storage_limit_body, kRun},
    {"_DAT_GetItemCount", "n", kNumber, get_item_count_body, kRun},
    {"DAT_GetStorageCount", "", kNumber, get_storage_count_body, kRun},
    {"DAT_GetDeliveryCount", "", kNumber, get_delivery_count_body, kRun},
    {"DAT_SelectItem", "n", kBoolean, select_item_body, kRun},
    {"DAT_SelectStorage", "n", kBoolean, select_storage_body, kRun},
    {"DAT_SelectDelivery", "n", kBoolean, select_delivery_body, kRun},
    {"DAT_HasItem", "n", kBoolean, has_item_body, kRun},
    {"DAT_HasStorage", "n", kBoolean, has_storage_body, kRun},
    {"DAT_HasDelivery", "n", kBoolean, has_delivery_body, kRun},
    {"DAT_FindItem", "", kBoolean, find_item_body, kRun},
    {"DAT_FindStorage", "", kBoolean, find_storage_body, kRun},
    {"DAT_FindDelivery", "", kBoolean, find_delivery_body, kRun},
    // The item-list changes.
    {"DAT_CanEraseItem", "", kNumber, can_erase_item_body, kRun},
    {"DAT_EraseItem", "", kBoolean, erase_item_body, kRun},
    {"DAT_EraseItem2", "nn", kBoolean, erase_item2_body, kRun},
    {"DAT_CanEquip", "n", kNumber, can_equip_body, kRun},
    {"DAT_Equip", "n", kBoolean, equip_body, kRun},
    {"DAT_CanUnequip", "", kNumber, can_unequip_body, kRun},
    {"DAT_Unequip", "", kBoolean, unequip_body, kRun},
    {"DAT_CanAddItem", "", kNumber, can_add_item_body, kRun},
    {"DAT_AddItem", "", kBoolean, add_item_body, kRun},
    {"DAT_CanAddStorage", "", kNumber, can_add_storage_body, kRun},
    {"DAT_AddStorage", "", kBoolean, add_storage_body, kRun},
    {"DAT_CanAllStorage", "n", kNumber, can_all_storage_body, kRun},
    {"DAT_AllStorage", "n", kBoolean, all_storage_body, kRun},
    {"DAT_CanAddDelivery", "", kNumber, can_add_delivery_body, kRun},
    {"DAT_AddDelivery", "", kBoolean, add_delivery_body, kRun},
};

}  // namespace

// The span looks straight into the constant table, which lives as long as the program. The caller
// may keep it and has nothing to free.
std::span<const function_row_t> data_script_functions() {
    return kDataFunctions;
}

// Puts every row of the table on one Lua state. A null state is ignored, so nothing is registered
// and no error is raised.
void register_data_script_functions(lua_State* state) {
    if (state == nullptr) {
        return;
    }
    // Pushes the globals table once and leaves it on top of the stack for the whole loop, instead
    // of fetching it again for each row.
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    for (const function_row_t& row : kDataFunctions) {
        // Has to leave the stack as high as it found it. Otherwise the next row would not find the
        // globals table on top, and the single pop below would remove the wrong value.
        api::register_function(state, row);
    }
    // Takes the globals table off again, so the caller's stack is as it was.
    lua_pop(state, 1);
}

void install_data_script_functions() {
    // Hands over the function itself and no Lua state, since the state comes in as the registrar's
    // argument. This has to happen before the host runs its registrars, or scripts will not see
    // these names.
    AddScriptHostExtensionRegistrar(register_data_script_functions);
}

}  // namespace tavrin::data
