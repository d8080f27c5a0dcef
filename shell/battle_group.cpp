/*
 * Keeps four switches and a sorting mode in step between ShellSettings, the boxes of a settings
 * page and the stored entries. The switches are read back from their boxes in StoreBattleGroup,
 * while BattleSortModeChanged copies the mode as soon as it is picked, so StoreBattleGroup writes
 * the mode without looking at its box. ResetBattleGroup puts the defaults into the values and the
 * boxes and deletes the entries.
 */
#include "shell/battle_group.h"
#include "platform/window.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "base/store/registry.h"
#include "base/text/localized_text.h"
#include "shell/dialog_framework.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_utilities.h"
#include "shell/sound_pages.h"

namespace shell {

namespace {

using platform::dialog::dialog_system;
using platform::dialog::handle;

struct BattleSwitch {
    std::int32_t control;
    const char16_t* name;
    std::int32_t ShellSettings::*value;
    std::int32_t default_value;
};
// A row here is enough to have a switch shown, stored and reset, since those loops go through the
// table; its explanation is listed separately in BattleExplanations.
constexpr BattleSwitch kBattleSwitches[] = {
    {kBtlSkipBox, u"BtlSkipEnable", &ShellSettings::BtlSkipEnable, 0},
    {kBtlTextBox, u"BtlTextVisible", &ShellSettings::BtlTextVisible, 1},
    {kBtlReopenBox, u"BtlReopen", &ShellSettings::BtlReopen, 1},
    {kBtlExclamationBox, u"BtlExclamation", &ShellSettings::BtlExclamation, 1},
};
// The mode is the entry's position in the list, counted from 0: 2 selects the third entry, whose
// name is text 17 + 2 = 19.
constexpr std::int32_t kDefaultSortMode = 2;
// The modes' names: option texts 17 to 20.
constexpr std::uint32_t kFirstModeText = 17;
constexpr int kModeCount = 4;

const char16_t* BattleOptionText(std::uint32_t id) {
    const char16_t* text = LocalizedTextTable::get(TextTable::app, id);
    return text ? text : u"";
}

// The group's explanations, made on first use and kept with their own
// copies of the texts.
const ExplanationTable& BattleExplanations() {
    struct Table {
        std::vector<std::u16string> texts;
        ExplanationTable table;
    };
    static const Table kept = [] {
        const std::pair<std::int32_t, std::u16string> pairs[] = {
            {kBtlSkipBox, BattleOptionText(10)},
            {kBtlTextBox, BattleOptionText(11)},
            {kBtlReopenBox, BattleOptionText(15)},
            {kBtlSortBox, BattleOptionText(14)},
            {kBtlExclamationBox, BattleOptionText(16)},
            {kExplanationEndControl, ApplicationText(kExplanationEndText)},
        };
        Table t;
        t.texts.reserve(std::size(pairs));
        for (const auto& [id, text] : pairs)
            t.texts.push_back(text);
        // The pointers are taken once texts is full, because growing the vector could move the
        // strings and leave earlier pointers stale.
        for (std::size_t i = 0; i < std::size(pairs); ++i)
            t.table.emplace_back(pairs[i].first, t.texts[i].c_str());
        // Returning moves the vector's buffer at most, so table still points into texts; a copied
        // Table would point at the strings of its source.
        return t;
    }();
    return kept.table;
}

// Any value but 0 shows as checked, and StoreBattleGroup reads a checked box back as 1, so a value
// of 5 becomes 1 once the page is stored.
void ShowBattleValues(dialog_system& system, handle page, const ShellSettings& values) {
    for (const BattleSwitch& s : kBattleSwitches)
        system.check_button(page, s.control, values.*s.value != 0 ? BST_CHECKED : BST_UNCHECKED);
    if (const handle sort = system.item(page, kBtlSortBox))
        system.combo_select(sort, values.BtlSortMode);
}

}  // namespace

void SetUpBattleGroup(DialogShell& shell, handle page, ShellSettings& values) {
    dialog_system* system = shell.system();
    if (!system)
        return;
    if (const handle sort = system->item(page, kBtlSortBox)) {
        // Emptied first, so that a second set-up does not list the four modes twice.
        system->combo_reset(sort);
        for (int i = 0; i < kModeCount; ++i)
            system->combo_add(sort,
                              BattleOptionText(kFirstModeText + static_cast<std::uint32_t>(i)));
    }
    // Comes after the list is filled, since a mode can only be selected among entries that exist.
    ShowBattleValues(*system, page, values);
    for (std::int32_t id : {kBtlHiddenFirst, kBtlHiddenSecond}) {
        const handle h = system->item(page, id);
        system->enable(h, false);
        system->show(h, false);
    }
    system->show(system->item(page, kHSceneSkipBox), false);
    AttachExplanations(shell, page, BattleExplanations());
}

void StoreBattleGroup(DialogShell& shell, handle page, ShellSettings& values) {
    dialog_system* system = shell.system();
    if (!system)
        return;
    for (const BattleSwitch& s : kBattleSwitches) {
        // Mend: a switch whose box the layout lacks keeps its stored value.
        if (system->item(page, s.control))
            values.*s.value = system->is_checked(page, s.control) == BST_CHECKED ? 1 : 0;
        RegWriteDwordUnlessDefault({static_cast<std::uint32_t>(values.*s.value),
                                    static_cast<std::uint32_t>(s.default_value)},
                                   kMainSection, s.name);
    }
    RegWriteDwordUnlessDefault({static_cast<std::uint32_t>(values.BtlSortMode),
                                static_cast<std::uint32_t>(kDefaultSortMode)},
                               kMainSection, u"BtlSortMode");
}

// The values and the stored entries are reset even with no dialog system open; only the display
// depends on it.
void ResetBattleGroup(DialogShell& shell, handle page, ShellSettings& values) {
    for (const BattleSwitch& s : kBattleSwitches)
        values.*s.value = s.default_value;
    values.BtlSortMode = kDefaultSortMode;
    if (dialog_system* system = shell.system())
        ShowBattleValues(*system, page, values);
    for (const BattleSwitch& s : kBattleSwitches)
        RegDeleteSetting(kMainSection, s.name);
    RegDeleteSetting(kMainSection, u"BtlSortMode");
}

void BattleSortModeChanged(DialogShell& shell, handle page, ShellSettings& values) {
    dialog_system* system = shell.system();
    if (!system)
        return;
    const int selected = system->combo_selection(system->item(page, kBtlSortBox));
    // A negative result means no selection; taking it would make StoreBattleGroup cast it to a
    // huge unsigned number.
    if (selected >= 0)
        values.BtlSortMode = selected;
}

}  // namespace shell
