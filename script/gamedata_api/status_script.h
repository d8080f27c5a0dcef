#pragma once

// The player status operations and the shortcuts of the script API: the
// reset of the player and the valets between expeditions, a test status
// with chosen levels and HP, the active-valet set, the two rows of shortcut
// entries, and five script globals that the script host sets and that do
// nothing. The script bindings publish the operations under the same names
// (those the script calls with a leading underscore, "_BTL_SetShortcut",
// lack it here).
//
// User-interface thread only.

#include <cstdint>

struct lua_State;

namespace tavrin::data {

// "_BTL_SetShortcut": player 10 sets row 0, 20 row 1, 0 both rows; the slot
// (0 to 9, taken unsigned) takes {0, 0} for id 0, {id, 0} for a plain
// number (high byte 0), {id, param} for the kinds 16, 18 and 20, and
// {id, the level of a new entry} for an item id (kinds 2 to 8) with a unit
// record. False, with nothing changed, for any other player, slot or id.
bool BTL_SetShortcut(std::int32_t player, std::int32_t slot, std::int32_t id, std::int32_t param);

// "_BTL_ResetStatus": banks the experience of the player and the valets
// into "bexp", drops the valets with the command flag, discards the status
// record (equipment change), then with `reset` puts the player and every
// valet back to level 1, without it brings each back to the larger of its
// experience and its banked one (player level cap); empties the active
// valets. True.
bool BTL_ResetStatus(bool reset);

// "_BTL_TestStatus": the player at `player_level` with HP = the HP stat at
// that level x `player_hp_rate` (at least 1), the given MP, fullness and DP;
// every valet at `valet_level` with HP = its maximum HP (the HP stat at its
// level after its passives; 1 without a unit record) x `valet_hp_rate` (at
// least 1), or full for a rate of 1 or more. The three numbers after DP are
// taken and ignored.
void BTL_TestStatus(std::int32_t player_level, double player_hp_rate, std::int32_t mp, double dp,
                    double ignored_1, double ignored_2, double ignored_3, std::int32_t fullness,
                    std::int32_t valet_level, double valet_hp_rate);

// Empties the active-valet set ("avalet") and marks it changed.
void BTL_ResetActiveValets();

// Sets the script globals BTL_ResetDisableZako and BTL_GetCannotImportItems
// (nothing), BTL_GetZakoLevel and _BTL_GetDungeonReminiscences (0, 0) and
// _BTL_GetReminiscenceNumbers (a new empty table) in `state`.
void register_status_globals(lua_State* state);
// Adds register_status_globals to the script host's extension registrars.
void install_status_globals();

}  // namespace tavrin::data
