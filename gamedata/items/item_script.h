#pragma once

// The item operations of the script API: scripts select an entry of the
// bag, the storage or the delivery list, or make a loose item, and then
// read it, change it, add it to a list, equip it or erase it. The script
// bindings check and convert the arguments (numbers truncated to integers)
// and publish these under the same names; those the script calls with a
// leading underscore ("_DAT_MakeItem") lack it here.
//
// Every use of the selection checks that its entry still exists: entries
// removed by other code leave an index past the list, which reads as
// nothing selected and clears the selection.
//
// Group numbers: -1 a made item, 1 the bag, 2 the storage, 3 the delivery
// list, 0 nothing selected.
//
// User-interface thread only.

#include <cstdint>
#include <string>

#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_selection.h"

namespace tavrin::data {

class battle_link_t;

// The id that stands for the record of the selected entry.
inline constexpr std::int32_t selected_record_id = -2147483647 - 1;

// The selection of the saved state.
item_selection_t& item_selection();
// Nothing selected and no made item (the reset of all game data, the
// battle after handing the selected item to an enemy).
void clear_item_selection();
// The selected entry (the made item, else the list entry), or null.
const item_t* selected_item();

// ---- selection

// With 1 <= n <= the list's entry count selects entry n (from 1), true;
// otherwise clears the selection, false.
bool DAT_SelectItem(std::int32_t n = 0);
bool DAT_SelectStorage(std::int32_t n = 0);
bool DAT_SelectDelivery(std::int32_t n = 0);
// Selects the first entry of the list interchangeable with the selected
// one (item_t::same_as), true; not found or nothing selected: clears the
// selection, false.
bool DAT_FindItem();
bool DAT_FindStorage();
bool DAT_FindDelivery();
bool DAT_HasSelectItem();
void DAT_UnselectItem();
std::int32_t DAT_GetSelectItemGroup();
// index + 1 for a list entry, else 0.
std::int32_t DAT_GetSelectItemIndex();
// "_DAT_MakeItem": a new loose entry of the record `id` (the list part of
// the selection cleared first) with the identification mode of bits 3 and
// 4 of `flags`, `level` for a unique entry or `stack` for a stackable one,
// then DAT_SetSelectItemFlags (flags); mode 2 marks it identified. False,
// with no made item, without a unit record.
bool DAT_MakeItem(std::int32_t id, std::int32_t stack, std::int32_t level, std::uint32_t flags);

// ---- reading the selected entry (0 or "" with nothing selected)

std::int32_t DAT_GetSelectItemID();
// The record's type; 11 without a record.
std::int32_t DAT_GetSelectItemType();
// Bits 0-7 and 17-31 of the flags; bit 9 the extra-append bit of a unique
// entry; bits 8, 10-16 the appends 1, 3-9 held in a used slot.
std::uint32_t DAT_GetSelectItemFlags();
std::int32_t DAT_GetSelectItemStack();
float DAT_GetSelectItemRot();
std::int32_t DAT_GetSelectItemLevel();
std::int32_t DAT_GetSelectItemOwner();
// The used append slots holding an id of 1 or more.
std::int32_t DAT_GetSelectItemAppends();
// "_DAT_GetSelectItemShortName", "_DAT_GetSelectItemLongName": the display
// names (gamedata/items/item_name.h) in UTF-8.
std::u8string DAT_GetSelectItemShortName();
std::u8string DAT_GetSelectItemLongName();

// ---- reading an item record (`id`, or selected_record_id; 0 without a
// record)

// "_DAT_GetSelectItemStaticFlags": bit 0 types 7 to 9, bit 4 known by
// default, bit 5 always cursed; for types 7 and 8 from the item's own
// passive table: bit 8 a kind-21 passive, bit 9 passive 0x24000014 under
// kind 2, bits 10-16 under kind 2 the passives of appends 3 to 9.
std::uint32_t DAT_GetSelectItemStaticFlags(std::int32_t id = 0);
// "_DAT_GetSelectItemStackInit", "...StackLimit": types 6, 10, 11 the
// record's initial stack or stack limit, other types 1.
std::int32_t DAT_GetSelectItemStackInit(std::int32_t id = 0);
std::int32_t DAT_GetSelectItemStackLimit(std::int32_t id = 0);
// "_DAT_GetSelectItemAppendsLimit": types 7 to 9 the append slots, other
// types 0.
std::int32_t DAT_GetSelectItemAppendsLimit(std::int32_t id = 0);

// ---- changing the selected entry (false with nothing selected or an entry
// of the wrong kind). A selected list entry's list drops its saved blob even
// when the change is then refused for the entry's kind.

// A stackable entry with n > 0: the stack becomes n, capped at the stack
// limit.
bool DAT_SetSelectItemStack(std::int32_t n);
// A stackable entry with x >= 0.
bool DAT_SetSelectItemRot(float x);
// A unique entry.
bool DAT_SetSelectItemLevel(std::int32_t n);
// Only bits 5, 7, 9 and 17-31 change (bit 5 not for stackables); a unique
// entry's appends are emptied and added again from bits 8, 10-16; a unique
// bag entry notifies the equipment change.
bool DAT_SetSelectItemFlags(std::uint32_t word);
// A weapon or armour is generated again for the floor `floor_id`: extra
// bit, appends and level cleared, then rolled (item_t::roll_appends) with
// the running battle's generator set, else with the script's own set
// (seeded on first use from the state 88172645463325252), the "Difficulty"
// script variable, no curse change and mode 0. False for other types or
// without a floor record.
bool DAT_SetSelectEquopmentAutoLF(battle_link_t& battle, std::int32_t floor_id);

// ---- lists

std::int32_t DAT_GetItemLimit();
std::int32_t DAT_GetStorageLimit();
void DAT_SetItemLimit(std::int32_t n = 0);
void DAT_SetStorageLimit(std::int32_t n = 0);
// "_DAT_GetItemCount": mode 0: 0; 1: the bag entries whose record has flag
// G2; 2: the bag entries other than worn uncursed unique ones; any other:
// all bag entries.
std::int32_t DAT_GetItemCount(std::int32_t mode = 0);
std::int32_t DAT_GetStorageCount();
std::int32_t DAT_GetDeliveryCount();
// Whether the list holds an entry of `id` (0: false).
bool DAT_HasItem(std::int32_t id = 0);
bool DAT_HasStorage(std::int32_t id = 0);
bool DAT_HasDelivery(std::int32_t id = 0);
// 2 with nothing selected; a list entry: can_move_one into the list (6 when
// it is in that list); a made item: 1 when it is worn, else can_add.
std::int32_t DAT_CanAddItem();
std::int32_t DAT_CanAddStorage();
std::int32_t DAT_CanAddDelivery();
// A list entry: one piece moves into the list and the selection follows it;
// a made item: all of it is added and selected, and the made item is gone.
// The limit is not looked at. False (selection cleared) with nothing
// selected.
bool DAT_AddItem();
bool DAT_AddStorage();
bool DAT_AddDelivery();
// can_erase of a list entry; 3 for a made item; 2 with nothing selected.
std::int32_t DAT_CanEraseItem();
// One piece of a list entry; true while the entry remains. Otherwise (the
// entry gone, a made item, nothing selected) the selection is cleared and
// the answer is false.
bool DAT_EraseItem();
// Removes up to n pieces of `id` from the bag (whose blob goes for any id
// but 0 and n >= 1): first from the entries that are stackable or not worn,
// the last first, a stack one piece at a time down to its last, which goes
// with the entry (an entry that held no piece goes without counting one);
// then from the remaining entries of the id, the last first, unequipping
// those that may be taken off (worn cursed ones go too). The selection is
// cleared; true when an entry was removed (pieces taken from stacks alone
// answer false).
bool erase_items_by_id(std::int32_t id, std::int32_t n);
bool DAT_EraseItem2(std::int32_t id, std::int32_t n);
// Erases every piece of each bag entry whose record has flag A1; the
// selection ends cleared.
void DAT_EraseItemDungeon();
// Unless the latest result has flag bit 9 (then nothing happens and the
// selection stays): drops the bag's blob, removes the bag entries whose
// record has flag B0, worn unique ones only with `all`; clears the
// selection.
void DAT_LostItem(bool all = false);
// A bag entry: 4 past the bag, else can_equip; 3 for another selection; 2
// with nothing selected.
std::int32_t DAT_CanEquip(std::int32_t unit = 0);
// A bag entry: equip without identifying and without a curse hook, true;
// false otherwise.
bool DAT_Equip(std::int32_t unit);
// can_unequip of a list entry; 3 for a made item; 2 with nothing selected.
std::int32_t DAT_CanUnequip();
// A worn list entry comes off (equipment change); true for any list entry,
// whose list drops its blob even when nothing was worn.
bool DAT_Unequip();
// The dry run of DAT_AllStorage on copies: 0 for mode 0 or an empty bag;
// the first code other than 0 that can_move_one gives for a piece; else 0
// when the bag copy ends empty, -1 otherwise.
std::int32_t DAT_CanAllStorage(std::int32_t mode = 0);
// Moves every piece of the bag, last entry first, into the storage, or by
// mode into a scratch list (mode 1: records without flag G2; mode 2: worn
// uncursed unique entries, whose wearer, level and appends are recorded),
// without limit checks; the scratch list then returns into the bag, and the
// recorded pieces are worn again by their units (three passes: level and
// appends, appends, level). True when the bag was empty after the walk.
// The selection is cleared.
bool DAT_AllStorage(std::int32_t mode = 0);
// Every bag entry identified, unique ones uncursed, pieces of units that
// are no entered players taken off; the claim map of an existing dungeon
// record emptied when it holds claims (no record is made); the equipment
// change. True.
bool BTL_ResetItem();

}  // namespace tavrin::data
