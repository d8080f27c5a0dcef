#pragma once

// The reset of all game data: the clean state that a new game, the end of
// the scenario and the loading of a saved game all begin from. Every saved
// section is dirty with its reset value, no status, dungeon or second
// dungeon record exists, the mode values are zero, and every cache built
// from data files is dropped so that its next use reads the file again.
//
// reset_all first moves reset_generation, then runs, in this order:
//   1 hook mode_processes (the camp's, then the battle's process body)
//   2 hook hide_operation_guide; the battle blob emptied; hook
//     operation_guide_queue
//   3 the latest result {-1, 0, 0, false}, dirty
//   4 the equipment-change notification
//   5 the dungeon record, the second dungeon record, the status record
//     destroyed
//   6 the per-key random streams and the cached seed pair forgotten
//   7 reset_sections
//   8 the tables "btUnit", "btGrow", "btLevel", "btSkill", "btMaster",
//     "btShop", "btExchange", the floor table, "btPassive", "btCondition",
//     "btDifficulty" invalidated; the current-difficulty cache {the default
//     record, 2147483647}; "btCapture", "btDeviltry", "btRemover" and the
//     nine drop tables invalidated
//   9 hook deviltry_cache (the battle's deviltry record of the party)
//  10 "btExpansion" invalidated
//  11 the parameter document dropped
//  12 the storage settings asked of the script again on their next use
//  13 the mode values zero, the mode-set flag set
//  14 the sound-buffer cache and the spoken voice lines emptied under the
//     cache lock, "btVoice" invalidated
//  15 the battle text store emptied and marked for loading; "btImage",
//     "btChCode", "btRoom" invalidated; hook current_fieldinf; "btField"
//     invalidated and its default record forgotten; "btSingly", "btEffect",
//     "btActor" invalidated
//  16 hooks range_table, act_lookup_map and motion_table; the cells of
//     "btConfig" freed; the build-up cost table emptied
// Untouched: "btRaceNo", "btConfigL", the valet level cap, the key bindings
// and the named script variables.
//
// reset_sections runs, in this order:
//   1 "ivalue", "fvalue", "svalue" emptied
//   2 the per-unit random states emptied
//   3 "items", "strage", "delivery" emptied with their kind's limit
//   4 "notimport", "build" emptied
//   5 hook item_selection (the script's item selection and made item)
//   6 "shortcut" all {0, 0}
//   7 "bexp", "kill", "dvalet", "avalet", "cvalet", "vyriki", "ryriki",
//     "exist" emptied
//   8 "pc" {1, 1, 0}
//   9 the global and per-unit passive tables released (the data revision
//     kept)
//  10 "rdrp": generator A, then B, seeded from fresh random identifiers,
//     flags false, counts 0
//  11 integer variable 13 := 1, then 5 := 2
//  12 integer variable 14 := the answer of "SpiritInit", at least 1 (1
//     without a script engine or a number)
// Every section ends loaded with its blob stale (dirty).
//
// The hooks are the steps that belong to the folders above the game data;
// each folder installs its own. A hook not installed is logged once per
// run and skipped. User-interface thread only.

#include <cstdint>

#include "gamedata/tables/reset_hooks.h"

namespace tavrin::data {

// Installs (or with an empty step removes) the step at its place.
void set_reset_hook(reset_hook_t which, reset_step_t step);
// The hook's name as the log line gives it ("mode_processes", ...).
const char16_t* reset_hook_name(reset_hook_t which);

void reset_all();
void reset_sections();

// Moves at every reset_all (wrapping). Caches that point into the rows of
// the game-data tables keep the value they were built under and drop
// themselves once it has moved, since the reset frees those rows.
std::uint32_t reset_generation();

}  // namespace tavrin::data
