#pragma once

// The "Battle" group of the "Other Settings" page: the switches the battles
// and item menus read (skipping near enemies, the unit information, the
// surprise stop) and the item organising mode. The page sets the group up
// when it opens, stores it when it closes and resets it with itself; the
// organising mode acts at once, the switches when the page closes.

#include <cstdint>

#include "platform/dialog/dialog_system.h"

struct ShellSettings;

namespace shell {

class DialogShell;

inline constexpr std::int32_t kBtlSkipBox = 1336;
inline constexpr std::int32_t kBtlTextBox = 1337;
inline constexpr std::int32_t kBtlReopenBox = 1338;
inline constexpr std::int32_t kBtlExclamationBox = 1358;
inline constexpr std::int32_t kBtlSortBox = 1359;
// Controls the group keeps hidden.
inline constexpr std::int32_t kBtlHiddenFirst = 1334;
inline constexpr std::int32_t kBtlHiddenSecond = 1335;
inline constexpr std::int32_t kHSceneSkipBox = 1318;

// The boxes show the switches, the organising box its four modes and the
// mode; 1334, 1335 and 1318 are hidden; the explanations are attached.
void SetUpBattleGroup(DialogShell& shell, platform::dialog::handle page, ShellSettings& values);
// The switches take their boxes and the five values are written unless
// default and absent.
void StoreBattleGroup(DialogShell& shell, platform::dialog::handle page, ShellSettings& values);
// The defaults, shown and with the five values deleted.
void ResetBattleGroup(DialogShell& shell, platform::dialog::handle page, ShellSettings& values);
// The organising box's selection changed: the mode takes it (nothing
// without a selection).
void BattleSortModeChanged(DialogShell& shell, platform::dialog::handle page,
                           ShellSettings& values);

}  // namespace shell
