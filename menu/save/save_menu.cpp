/*
 * Turns the slot table into the texts, default marks and grey states of the save and load menu
 * items, and copies the result onto the window's menu bar. UpdateSaveMenu reads the flow's table
 * into a SaveMenuModel, and ApplySaveMenuModel then carries the model over to a WindowMenu. Items
 * are matched by command id, a base number plus the slot. The model has to be built first, since
 * an update changes the items it finds and adds none, and the bar shows a change only once the
 * model is applied again.
 */
#include "menu/save/save_menu.h"

#include <unicode/udat.h>

#include <algorithm>

#include "app/window_menu.h"
#include "base/slot_commands.h"
#include "base/text/localized_text.h"
#include "menu/save/save_flow.h"

namespace {

constexpr std::size_t kItemTextLimit = 1024;
constexpr std::uint32_t kNoDataText = 6;

// One field of a date format, formatted in the default locale and zone:
// the short date with no time, or the short time with no date.
std::u16string FormatWith(UDateFormatStyle time_style, UDateFormatStyle date_style, UDate when) {
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* format =
        udat_open(time_style, date_style, nullptr, nullptr, -1, nullptr, 0, &status);
    if (U_FAILURE(status) || !format)
        return {};
    // A result of exactly 128 units fills the buffer without a terminator, which ICU reports as a
    // warning, so it gets past the check and is cut to 127. A longer one is an overflow error and
    // gives an empty string.
    UChar buffer[128];
    status = U_ZERO_ERROR;
    const int32_t length = udat_format(format, when, buffer, 128, nullptr, &status);
    udat_close(format);
    if (U_FAILURE(status) || length <= 0)
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(buffer),
                          static_cast<std::size_t>(std::min<int32_t>(length, 127)));
}

// `end` is exclusive. The command id is the base plus the slot itself, not the position in the
// submenu: the autosave submenu starts at base + 100.
std::vector<SaveMenuItem> Items(std::int32_t first_command, std::int32_t first, std::int32_t end) {
    std::vector<SaveMenuItem> items;
    for (std::int32_t slot = first; slot < end; ++slot)
        items.push_back({first_command + slot, u"", false, false});
    return items;
}

}  // namespace

// The pointer leads into a submenu's vector, so it holds only until that vector is changed in size
// or replaced.
SaveMenuItem* SaveMenuModel::Find(std::int32_t command_id) {
    for (SaveMenuPopup& popup : popups)
        for (std::vector<SaveMenuItem>& submenu : popup.submenus)
            for (SaveMenuItem& item : submenu)
                if (item.command_id == command_id)
                    return &item;
    return nullptr;
}

const SaveMenuItem* SaveMenuModel::Find(std::int32_t command_id) const {
    // The cast only shares the search; nothing is written through it.
    return const_cast<SaveMenuModel*>(this)->Find(command_id);
}

SaveMenuModel MakeSaveMenuModel() {
    SaveMenuModel menu;
    // The save popup comes first. The two id ranges, 40400 to 40510 and 40200 to 40310, do not
    // overlap, so Find can search both popups by id alone.
    for (const std::int32_t first_command : {kSaveSlotCommandFirst, kLoadSlotCommandFirst}) {
        SaveMenuPopup popup;
        popup.submenus.push_back(Items(first_command, 0, kNormalSlotCount));
        popup.submenus.push_back(Items(first_command, kFirstAutoSaveSlot, kSaveSlotCount));
        menu.popups.push_back(std::move(popup));
    }
    return menu;
}

std::int32_t FindNewestSlot(const SaveSlotTable& table, std::int32_t first, std::int32_t end) {
    std::int32_t newest = -1;
    // The clamped range keeps the index inside the table whatever the caller passes.
    for (std::int32_t slot = std::max(first, 0); slot < std::min(end, kSaveSlotCount); ++slot) {
        const SaveSlotInfo& entry = table.slots[slot];
        // The first valid slot is taken without comparing times, so index -1 is not read. The
        // strict comparison keeps the earlier slot: with equal times in slots 3 and 7, 3 stays.
        if (entry.valid && (newest < 0 || entry.time > table.slots[newest].time))
            newest = slot;
    }
    return newest;
}

std::u16string FormatSaveTime(std::uint64_t file_time) {
    // 100 ns units from 1601 to 1970.
    constexpr std::int64_t kUnixEpoch = 116444736000000000ll;
    // UDate counts milliseconds from 1970, hence the division of the 100 ns units by 10000. A file
    // time of 116444736010000000 is 10000000 units past the epoch, which gives 1000, one second
    // into 1970.
    const UDate when =
        static_cast<double>((static_cast<std::int64_t>(file_time) - kUnixEpoch) / 10000);
    return FormatWith(UDAT_NONE, UDAT_SHORT, when) + u" " + FormatWith(UDAT_SHORT, UDAT_NONE, when);
}

std::u16string SaveMenuItemText(const SaveSlotInfo& slot) {
    if (!slot.valid) {
        const char16_t* text = LocalizedTextTable::get(TextTable::saveload, kNoDataText);
        return text ? text : u"";
    }
    std::u16string text = FormatSaveTime(slot.time);
    text += u' ';
    text += slot.header.Title();
    // The date and time stand in front, so a cut takes the end of the title.
    if (text.size() > kItemTextLimit)
        text.resize(kItemTextLimit);
    return text;
}

void SetSaveMenuItem(SaveMenuModel& menu, const SaveSlotTable& table, std::int32_t slot,
                     bool newest) {
    if (!IsSaveSlot(slot))
        return;
    const SaveSlotInfo& entry = table.slots[slot];
    const std::u16string text = SaveMenuItemText(entry);
    if (SaveMenuItem* save = menu.Find(kSaveSlotCommandFirst + slot)) {
        save->text = text;
        save->is_default = newest;
        save->greyed = slot >= kFirstAutoSaveSlot;
    }
    if (SaveMenuItem* load = menu.Find(kLoadSlotCommandFirst + slot)) {
        load->text = text;
        load->is_default = newest;
        load->greyed = !entry.valid;
    }
}

void ClearMenuDefaults(SaveMenuPopup& popup) {
    // The text goes along with the mark, so a cleared item stays blank until SetSaveMenuItem fills
    // it again, as UpdateSaveMenu does for each slot.
    for (std::vector<SaveMenuItem>& submenu : popup.submenus)
        for (SaveMenuItem& item : submenu)
            if (item.is_default)
                item = SaveMenuItem{item.command_id, u"", false, false};
}

void UpdateSaveMenu(SaveFlow& flow, SaveMenuModel* menu) {
    if (menu)
        flow.menu = menu;
    // The slot table loads on first use also when no main menu was opened
    // yet: the save and load windows read it through here.
    flow.RefreshSaveSlots(false);
    SaveMenuModel* target = flow.menu;
    if (!target)
        return;
    const SaveSlotTable& table = flow.Table();
    const std::int32_t newest_normal = FindNewestSlot(table, 0, kNormalSlotCount);
    // The range ends before the suspend slot, so that save is not marked as the newest even when
    // it is. A result of -1 equals no slot and marks nothing.
    const std::int32_t newest_auto = FindNewestSlot(table, kFirstAutoSaveSlot, kSuspendSlot);
    for (std::size_t i = 0; i < target->popups.size() && i < 2; ++i)
        ClearMenuDefaults(target->popups[i]);
    for (std::int32_t slot = 0; slot < kNormalSlotCount; ++slot)
        SetSaveMenuItem(*target, table, slot, slot == newest_normal);
    for (std::int32_t slot = kFirstAutoSaveSlot; slot < kSaveSlotCount; ++slot)
        SetSaveMenuItem(*target, table, slot, slot == newest_auto);
}

void ApplySaveMenuModel(const SaveMenuModel& model, WindowMenu& menu) {
    for (const SaveMenuPopup& popup : model.popups) {
        for (const std::vector<SaveMenuItem>& submenu : popup.submenus) {
            for (const SaveMenuItem& item : submenu) {
                WindowMenuItem* target = menu.Find(static_cast<std::uint32_t>(item.command_id));
                if (target == nullptr)
                    continue;
                std::u16string text;
                text.reserve(item.text.size());
                for (const char16_t c : item.text) {
                    text += c;
                    if (c == u'&')
                        text += u'&';
                }
                target->text = std::move(text);
                target->grayed = item.greyed;
            }
        }
    }
}
