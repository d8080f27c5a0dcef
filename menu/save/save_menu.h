#pragma once

// The save and load items of the main window's menu: one save item (command
// 40400 + slot) and one load item (40200 + slot) for each of the 111 slots,
// their texts and states kept up to date from the slot table. The menu bar
// itself is the shell's; here it is a model of its two popups: the save
// popup and the load popup, each opening two submenus (slots 0-99, then the
// autosaves and the suspend save 100-110).

#include <cstdint>
#include <string>
#include <vector>

#include "menu/save/save_format.h"

class SaveFlow;
class WindowMenu;

// One menu item.
struct SaveMenuItem {
    std::int32_t command_id = 0;
    std::u16string text;
    bool is_default = false;  // MFS_DEFAULT: the newest save of its kind
    bool greyed = false;      // MFS_GRAYED: disabled

    bool operator==(const SaveMenuItem&) const = default;
};

// A popup of the menu bar: its items that open submenus, each with the
// submenu's items.
struct SaveMenuPopup {
    std::vector<std::vector<SaveMenuItem>> submenus;
};

struct SaveMenuModel {
    std::vector<SaveMenuPopup> popups;

    // The item with the command id, or null.
    SaveMenuItem* Find(std::int32_t command_id);
    const SaveMenuItem* Find(std::int32_t command_id) const;
};

// The menu as the shell builds it: the save popup, then the load popup, each
// with the submenus of slots 0-99 and 100-110; every item with its command
// id and no text.
SaveMenuModel MakeSaveMenuModel();

// The valid slot of [first, end) with the newest time (of equal times the
// lower slot); -1 when none is valid.
std::int32_t FindNewestSlot(const SaveSlotTable& table, std::int32_t first, std::int32_t end);

// The text of a slot's items: for a valid slot "%s %s %s" of the file time
// as local date and time (short forms of the default locale and time zone)
// and the title, at most 1024 characters; for an empty slot text 6 of the
// save and load texts ("No data").
std::u16string SaveMenuItemText(const SaveSlotInfo& slot);

// Sets the slot's two items: the text, the default mark when `newest`, the
// save item greyed for slots 100-110 and the load item greyed for an empty
// slot.
void SetSaveMenuItem(SaveMenuModel& menu, const SaveSlotTable& table, std::int32_t slot,
                     bool newest);

// Every item marked default in the popup's submenus is replaced by an item
// with the same command id, no text and no state.
void ClearMenuDefaults(SaveMenuPopup& popup);

// Brings the menu up to date: the slot table read when not yet loaded (also
// without a menu), the defaults cleared in the first two popups, every
// slot's items set (the newest normal slot and the newest autosave marked).
// A given menu is remembered; null uses the remembered one (no menu is
// touched without one). The close-bitmap item 41003 is not touched: the
// system information has no flag for it here.
void UpdateSaveMenu(SaveFlow& flow, SaveMenuModel* menu);

// Copies the model's slot items onto the menu bar's items of the same
// command ids: the text (an "&" of a title doubled, so that it shows rather
// than marking an access key) and the grey state. The bar has no default
// mark, so the newest save is not set apart there. Items the bar lacks (the
// save items of slots 100-110) are skipped.
void ApplySaveMenuModel(const SaveMenuModel& model, WindowMenu& menu);

// The local date and time of a FILETIME as the save menus show them:
// "DATE TIME" in the default locale's short forms.
std::u16string FormatSaveTime(std::uint64_t file_time);
