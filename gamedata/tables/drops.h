#pragma once

// The drop tables and the queries by game mode and difficulty.
//
// Which traps, items and floor objects appear on a floor depends on the
// stage's game mode and maze rank (the mode values), on the difficulty value
// and on the floor level. Nine tables of drop records (gamedata/tables/
// drop_records.h) hold the candidates: four dungeon tables chosen by the
// mode values and five rank tables chosen by the difficulty value.
//
// A merged query walks the rank table of the difficulty value, taking the
// records whose mode flags allow the current mode and rank, then the current
// dungeon table, skipping every id that a taking-part rank record carried
// (whether or not it was listed). Dungeon records are not mode-filtered.
// Each query lists the ids of one class, either as a step list (the levels
// from, from + step, ... to) or as a weighted list (interpolated_rate).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/string.h"
#include "gamedata/tables/drop_records.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/process_data.h"
#include "gamedata/tables/tables.h"
#include "gamedata/tables/weighted_ids.h"

namespace tavrin::data {

// The mode values (gamedata/tables/process_data.h): mode ("style") 0 to 3, maze
// rank 0 to 3, a parameter kept with the rank, the special flag (stored and
// saved as given) and the mode-set flag (false until the first reset or mode
// change).

// Sets the mode values: the rank is lowered to 3, and raised to at least 1
// when the mode is not 0 (to at least 0 when it is); the mode-set flag is
// set.
void set_dungeon_mode(std::int32_t mode, std::int32_t maze_rank, std::int32_t maze_parameter,
                      bool special_flag);
// The reset of all game data and the release of the battle: mode, rank and
// parameter 0, the special flag clear, the mode-set flag set.
void reset_dungeon_mode();
const mode_values_t& mode_values();

}  // namespace tavrin::data

// The script calls on the maze rank: its value, and whether it is above 0.
std::int32_t DAT_GetMazeRank();
bool DAT_IsMazeLike();

// The record types of the tables the drop queries use now, as
// "DUNGEON+RANK": the dungeon table's by the mode values
// ("droppedinf_kaeraz1_t", "droppedinf_kaeraz2_t", "droppedinf_kodoku1_t",
// "droppedinf_nml_dungeon_t") and the rank table's by the "Difficulty"
// script variable ("droppedinf_normal_t", "droppedinf_easy_t",
// "droppedinf_veryeasy_t", "droppedinf_nightmare_t").
std::string BTL_GetDropInfName();

namespace tavrin::info {

// The name of a mode: "Normal", "Kaerazu", "_rouge", "Kodoku", or the number
// in decimal for any other mode.
std::u16string mode_name(std::int32_t mode);

// The dungeon table of the current mode values: "btDroppedkaeraz1" for mode
// 1 at rank 1, "btDroppedkaeraz2" for mode 1 at rank 2 or 3,
// "btDroppedkodoku1" for mode 3 at rank 1 to 3, "btDropped" otherwise.
dropped_table_t& dungeon_table();
// The rank table of difficulty value d: "btDroppednormal" for 0,
// "btDroppedeasy" for 1 and -1, "btDroppedveryeasy" below -1 and
// "btDroppednightmare" above 1 ("btDroppedhard" is never chosen).
dropped_table_t& rank_table(std::int32_t d);

// The chosen table's records as [first, end), their count and the exact
// lookup by id (the first of several, or null).
const droppedinf_t* dungeon_drop_table();
const droppedinf_t* dungeon_drop_table_end();
std::size_t dungeon_drop_count();
const droppedinf_t* find_dungeon_drop(std::int32_t id);
const droppedinf_t* rank_drop_table(std::int32_t d);
const droppedinf_t* rank_drop_table_end(std::int32_t d);
std::size_t rank_drop_count(std::int32_t d);
const droppedinf_t* find_rank_drop(std::int32_t id, std::int32_t d);

// The id classes of the queries (by the id's high byte).
enum class drop_class_t {
    traps,      // 0x01
    objects_a,  // 0x26
    objects_b,  // 0x29
    objects_c,  // 0x2A
    items,      // non-negative, none of 0x00, 0x01, 0x26, 0x29, 0x2A
    numbers,    // 0x00 (0 to 0x00FFFFFF)
};
bool is_of_class(std::int32_t id, drop_class_t c) noexcept;
// The object class of a selector: A for 0, B for a negative, C for a
// positive one.
drop_class_t object_class(std::int32_t selector) noexcept;

// The rate of a record at `level`: the first rate window (1, then 2) with
// from <= level <= to, interpolated linearly from its rate at from to its
// rate at to (the rate at to when from equals to), in percent; as a fraction,
// at least 0. 0 when no window holds the level.
double interpolated_rate(const droppedinf_t& record, std::int32_t level);

// Whether the record is listed at `level` in a step list: from <= level <=
// to and (level - from) a multiple of the step. A step of 0 cannot step
// through the window: such a record is listed at `from` only.
bool listed_at(const droppedinf_t& record, std::int32_t level);

// The merged query of a class as a step list (ids in walk order) or a
// weighted list (the ids with a positive rate at the level).
std::vector<std::int32_t> merged_step_list(drop_class_t c, std::int32_t d, std::int32_t level);
weighted_ids_t merged_weighted_list(drop_class_t c, std::int32_t d, std::int32_t level);

// The step lists of traps, of the objects of a selector, of items and of
// numbers.
std::vector<std::int32_t> rank_drops(std::int32_t d, std::int32_t level);
std::vector<std::int32_t> drops_by_sign(std::int32_t selector, std::int32_t d, std::int32_t level);
std::vector<std::int32_t> item_drops(std::int32_t d, std::int32_t level);
std::vector<std::int32_t> number_drops(std::int32_t d, std::int32_t level);
// The weighted lists of traps, items, numbers and the objects of a selector.
weighted_ids_t floor_drop_list_ex(std::int32_t d, std::int32_t level);
weighted_ids_t floor_drop_list(std::int32_t d, std::int32_t level);
weighted_ids_t number_drop_list(std::int32_t d, std::int32_t level);
weighted_ids_t merged_drops(std::int32_t selector, std::int32_t d, std::int32_t level);

// The value of the first of up to six pairs whose bound is at least `key`;
// a zero bound ends the table; `def` when no pair qualifies.
std::int32_t bounded_value_at(std::int32_t key, std::span<const bound_value_t> table,
                              std::int32_t def);

// The category (1 to 13) of an item's unit record, by its kind, the class
// bits of a weapon and its appearance id, to spread initial floor items.
std::int32_t item_category(const unitinf_t& record);

// Names for the debug display.
// The id as "0x%08x".
basic_string_t<char16_t> id_hex_name(std::int32_t id);
// The battle text of group 1 under the id (objects A, B and C under their
// low 24 bits), its wide form made once and kept with the text; the hex name
// without a text.
basic_string_t<char16_t> id_name(std::int32_t id);
// The name of a restriction class -1 to 41:
//   -1 "seal", 0 "none", 1 "weapon_not_use", 2 "protect_not_use",
//   3 the hex name,
//   4 to 12: the single text of groups 267 to 275 under the class,
//   13 to 21: string 5 of the list of groups 267 to 275 under the class,
//   22 to 30: string 10 of the list of groups 267 to 275 under the class,
//   31 to 41: the single text of group 279 under the class,
// each the hex name when the text is missing; any other class the hex name.
basic_string_t<char16_t> restriction_name(std::int32_t restriction_class);

}  // namespace tavrin::info
