/*
 * Works out which ids can drop at a level by merging two tables: a rank table picked by difficulty
 * and a dungeon table picked by the stored mode and maze rank. The mode values live in the process
 * data and are read anew for each list, so a list reflects the last set_dungeon_mode call.
 * merged_walk does the merging for both kinds of list: the step lists filter its records with
 * listed_at, the weighted ones with interpolated_rate. The other functions map records and ids to
 * categories and display names.
 */
#include "gamedata/tables/drops.h"

#include <algorithm>
#include <unordered_set>

#include "gamedata/common/script_variables.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/process_data.h"
#include "platform/format.h"
#include "tlib/fld_lookup.h"
#include "tlib/info_tables.h"

namespace tavrin::data {

void set_dungeon_mode(std::int32_t mode, std::int32_t maze_rank, std::int32_t maze_parameter,
                      bool special_flag) {
    mode_values_t& values = process_data().mode_values;
    values.mode = mode;
    // The rank ends up in 0 to 3, and at least 1 for a mode other than 0: mode 1 with rank 0
    // stores 1, mode 0 with rank -2 stores 0, and rank 7 stores 3.
    if (maze_rank > 3) {
        maze_rank = 3;
    } else {
        maze_rank = std::max(maze_rank, mode != 0 ? 1 : 0);
    }
    values.maze_rank = maze_rank;
    values.maze_parameter = maze_parameter;
    values.special_flag = special_flag;
    values.mode_set = true;
}

void reset_dungeon_mode() {
    // Going through the setter leaves mode_set true, so a reset counts as a mode that has been
    // set.
    set_dungeon_mode(0, 0, 0, false);
}

const mode_values_t& mode_values() {
    return process_data().mode_values;
}

}  // namespace tavrin::data

std::int32_t DAT_GetMazeRank() {
    return tavrin::data::mode_values().maze_rank;
}

bool DAT_IsMazeLike() {
    // Holds for every non-zero mode stored by set_dungeon_mode, which raises its rank to at least
    // 1, and also for mode 0 when a positive rank was given.
    return tavrin::data::mode_values().maze_rank > 0;
}

namespace tavrin::info {
namespace {

// A drop table with the name of its record type.
struct table_choice_t {
    // Kept beside its type name so that BTL_GetDropInfName reports the same choice that the lists
    // are built from.
    dropped_table_t* table;
    const char* record_type;
};

table_choice_t dungeon_choice() {
    game_tables_t& t = tables();
    const data::mode_values_t& m = data::mode_values();
    const bool rank_1_to_3 = m.maze_rank >= 1 && m.maze_rank <= 3;
    if (m.mode == 1 && m.maze_rank == 1) {
        return {&t.dropped_kaeraz1, "droppedinf_kaeraz1_t"};
    }
    // Rank 1 has already returned above, so this takes ranks 2 and 3.
    if (m.mode == 1 && rank_1_to_3) {
        return {&t.dropped_kaeraz2, "droppedinf_kaeraz2_t"};
    }
    if (m.mode == 3 && rank_1_to_3) {
        return {&t.dropped_kodoku1, "droppedinf_kodoku1_t"};
    }
    // Modes 0 and 2 share this table at any rank; a mode outside 0 to 3 ends here too.
    return {&t.dropped, "droppedinf_nml_dungeon_t"};
}

table_choice_t rank_choice(std::int32_t d) {
    game_tables_t& t = tables();
    if (d == 0) {
        return {&t.dropped_normal, "droppedinf_normal_t"};
    }
    // +1 takes the easy table as -1 does.
    if (d == 1 || d == -1) {
        return {&t.dropped_easy, "droppedinf_easy_t"};
    }
    if (d < -1) {
        return {&t.dropped_veryeasy, "droppedinf_veryeasy_t"};
    }
    // Only values of 2 and above are left at this point.
    return {&t.dropped_nightmare, "droppedinf_nightmare_t"};
}

// Whether a rank record's mode flags let it take part under the mode values.
bool allowed(std::uint8_t flags, const data::mode_values_t& m) {
    const bool rank_1_to_3 = m.maze_rank >= 1 && m.maze_rank <= 3;
    // Flags can be combined: 0x21 lets a record take part in modes 0 and 2 and in mode 1 at rank 2
    // or 3, but not in mode 1 at rank 1.
    switch (m.mode) {
        case 0:
        case 2:
            return (flags & droppedinf_t::modes_0_and_2) != 0;
        case 1:
            if (m.maze_rank == 1) {
                return (flags & droppedinf_t::mode_1_rank_1) != 0;
            }
            return rank_1_to_3 && (flags & droppedinf_t::mode_1_rank_2_3) != 0;
        case 3:
            return rank_1_to_3 && (flags & droppedinf_t::mode_3_rank_1_3) != 0;
        default:
            // With an unknown mode no rank record takes part, so the merged lists consist of
            // dungeon records alone.
            return false;
    }
}

std::uint32_t high_byte(std::int32_t id) noexcept {
    // Shifting as unsigned gives 0 to 255 for negative ids too, where a signed shift would give a
    // negative number.
    return static_cast<std::uint32_t>(id) >> 24;
}

// The merged walk: `take(record)` for each record of class `c` in walk order.
template <class Take>
void merged_walk(drop_class_t c, std::int32_t d, Take&& take) {
    dropped_table_t& rank = rank_table(d);
    dropped_table_t& dungeon = dungeon_table();
    const data::mode_values_t& m = data::mode_values();
    std::unordered_set<std::int32_t> seen;
    seen.reserve(rank.size());
    for (const droppedinf_t& record : rank) {
        if (!allowed(record.mode_flags(), m)) {
            // Skipped before its id is noted, so a rank record that may not take part leaves the
            // dungeon record of the same id visible.
            continue;
        }
        if (is_of_class(record.id(), c)) {
            take(record);
        }
        // A taking-part record hides the dungeon record of its id even when
        // it adds nothing at this level.
        seen.insert(record.id());
    }
    for (const droppedinf_t& record : dungeon) {
        // Only rank ids are in `seen`; records that share an id within one table are not filtered
        // against each other.
        if (!seen.contains(record.id()) && is_of_class(record.id(), c)) {
            take(record);
        }
    }
}

std::size_t room_for(std::int32_t d) {
    // An upper bound for any merged list, as the walk passes each record on at most once;
    // reserving it avoids regrowth during the walk.
    return rank_table(d).size() + dungeon_table().size();
}

}  // namespace

std::u16string mode_name(std::int32_t mode) {
    switch (mode) {
        case 0:
            return u"Normal";
        case 1:
            return u"Kaerazu";
        case 2:
            return u"_rouge";
        case 3:
            return u"Kodoku";
        default:
            return platform::format(u"%d", mode);
    }
}

dropped_table_t& dungeon_table() {
    return *dungeon_choice().table;
}

dropped_table_t& rank_table(std::int32_t d) {
    return *rank_choice(d).table;
}

// The table is chosen anew on each call, so begin, end and count belong together only while the
// mode values stay unchanged.
const droppedinf_t* dungeon_drop_table() {
    return dungeon_table().begin();
}
const droppedinf_t* dungeon_drop_table_end() {
    return dungeon_table().end();
}
std::size_t dungeon_drop_count() {
    return dungeon_table().size();
}
const droppedinf_t* find_dungeon_drop(std::int32_t id) {
    return fld::find_by_id(dungeon_table(), id);
}
const droppedinf_t* rank_drop_table(std::int32_t d) {
    // Pair this with the end and count of the same `d`; another difficulty can mean another table.
    return rank_table(d).begin();
}
const droppedinf_t* rank_drop_table_end(std::int32_t d) {
    return rank_table(d).end();
}
std::size_t rank_drop_count(std::int32_t d) {
    return rank_table(d).size();
}
const droppedinf_t* find_rank_drop(std::int32_t id, std::int32_t d) {
    // Neither mode flags nor class are tested, so a record found here may still be absent from the
    // merged lists.
    return fld::find_by_id(rank_table(d), id);
}

bool is_of_class(std::int32_t id, drop_class_t c) noexcept {
    const std::uint32_t high = high_byte(id);
    switch (c) {
        case drop_class_t::traps:
            return high == 0x01;
        case drop_class_t::objects_a:
            return high == 0x26;
        case drop_class_t::objects_b:
            return high == 0x29;
        case drop_class_t::objects_c:
            return high == 0x2A;
        case drop_class_t::items:
            // The sign test is needed because a negative id has a high byte of 0x80 or more and
            // would pass the other tests; negative ids thus belong to no class. 0x02000001 is an
            // item, 0x26000001 is not.
            return id >= 0 && high != 0x00 && high != 0x01 && high != 0x26 && high != 0x29 &&
                   high != 0x2A;
        case drop_class_t::numbers:
            return high == 0x00;
    }
    return false;
}

drop_class_t object_class(std::int32_t selector) noexcept {
    if (selector == 0) {
        return drop_class_t::objects_a;
    }
    return selector < 0 ? drop_class_t::objects_b : drop_class_t::objects_c;
}

double interpolated_rate(const droppedinf_t& record, std::int32_t level) {
    for (std::size_t i = 0; i < droppedinf_t::rate_window_count; ++i) {
        const rate_window_t w = record.rate_window(i);
        // The first window that holds the level decides, even if its rate is 0; the second is then
        // not consulted.
        if (w.from > level || level > w.to) {
            continue;
        }
        // A window of a single level would divide by zero; it takes its end rate instead.
        const double t = w.from == w.to ? 1.0
                                        : static_cast<double>(level - w.from) /
                                              static_cast<double>(w.to - w.from);
        // For a window from 5 to 15 with rates 20 to 60, level 10 gives t = 0.5 and a rate of 40,
        // returned as 0.4.
        const double rate = w.rate_from + (static_cast<double>(w.rate_to) - w.rate_from) * t;
        return std::max(0.0, rate / 100.0);
    }
    return 0.0;
}

bool listed_at(const droppedinf_t& record, std::int32_t level) {
    const std::int64_t from = record.from();
    if (from > level || level > record.to()) {
        return false;
    }
    const std::int64_t step = record.step();
    // Step 0 would divide by zero: the record is listed at its first level.
    if (step == 0) {
        return level == from;
    }
    // A window from 3 to 12 with step 4 lists levels 3, 7 and 11. A negative step gives the same
    // levels, since only a zero remainder counts.
    return (level - from) % step == 0;
}

std::vector<std::int32_t> merged_step_list(drop_class_t c, std::int32_t d, std::int32_t level) {
    std::vector<std::int32_t> ids;
    ids.reserve(room_for(d));
    // Ids come out in walk order, rank records before dungeon records, so the list as a whole is
    // not sorted by id.
    merged_walk(c, d, [&](const droppedinf_t& record) {
        if (listed_at(record, level)) {
            ids.push_back(record.id());
        }
    });
    return ids;
}

weighted_ids_t merged_weighted_list(drop_class_t c, std::int32_t d, std::int32_t level) {
    weighted_ids_t list;
    list.entries.reserve(room_for(d));
    merged_walk(c, d, [&](const droppedinf_t& record) {
        const double w = interpolated_rate(record, level);
        // Records without a window at this level, or with a rate of 0 or less, are left out, so
        // each weight handed to the list is positive and the list may be empty.
        if (w > 0.0) {
            list.add(w, record.id());
        }
    });
    return list;
}

std::vector<std::int32_t> rank_drops(std::int32_t d, std::int32_t level) {
    // Despite the name this draws on both tables, restricted to ids with the high byte 0x01.
    return merged_step_list(drop_class_t::traps, d, level);
}
std::vector<std::int32_t> drops_by_sign(std::int32_t selector, std::int32_t d, std::int32_t level) {
    return merged_step_list(object_class(selector), d, level);
}
std::vector<std::int32_t> item_drops(std::int32_t d, std::int32_t level) {
    return merged_step_list(drop_class_t::items, d, level);
}
std::vector<std::int32_t> number_drops(std::int32_t d, std::int32_t level) {
    return merged_step_list(drop_class_t::numbers, d, level);
}
weighted_ids_t floor_drop_list_ex(std::int32_t d, std::int32_t level) {
    // Traps here, items in floor_drop_list; the class is the only difference between the two.
    return merged_weighted_list(drop_class_t::traps, d, level);
}
weighted_ids_t floor_drop_list(std::int32_t d, std::int32_t level) {
    return merged_weighted_list(drop_class_t::items, d, level);
}
weighted_ids_t number_drop_list(std::int32_t d, std::int32_t level) {
    return merged_weighted_list(drop_class_t::numbers, d, level);
}
weighted_ids_t merged_drops(std::int32_t selector, std::int32_t d, std::int32_t level) {
    return merged_weighted_list(object_class(selector), d, level);
}

std::int32_t bounded_value_at(std::int32_t key, std::span<const bound_value_t> table,
                              std::int32_t def) {
    const std::size_t count = std::min(table.size(), bound_table_size);
    for (std::size_t i = 0; i < count; ++i) {
        // A bound of 0 ends the table and must be tested before the comparison, or a key of 0 or
        // less would match the end entry.
        if (table[i].bound == 0) {
            break;
        }
        // Bounds must ascend, as the first one not below the key wins: with bounds 10 and 20, key
        // 10 takes the first value, 15 the second and 25 the default.
        if (table[i].bound >= key) {
            return table[i].value;
        }
    }
    return def;
}

std::int32_t item_category(const unitinf_t& record) {
    const auto appearance = static_cast<std::uint32_t>(record.appearance_id());
    const auto class_bits = static_cast<std::uint32_t>(record.class_bits());
    switch (record.kind()) {
        case 6:
            return 6;
        case unitinf_t::kind_weapon:
            // The lowest set bit wins: class bits 0x0C give category 3. A weapon with none of the
            // five bits set falls through to the appearance tests.
            for (std::int32_t bit = 0; bit < 5; ++bit) {
                if ((class_bits & (1u << bit)) != 0) {
                    return bit + 1;
                }
            }
            break;
        case unitinf_t::kind_armour:
            return 7;
        case unitinf_t::kind_accessory:
            return 8;
        default:
            break;
    }
    if (appearance >= 0x21000020u && appearance <= 0x21000024u) {
        // Gives the same categories 1 to 5 as the weapon bits: 0x21000022 becomes 3.
        return static_cast<std::int32_t>(appearance - 0x21000020u) + 1;
    }
    switch (appearance) {
        case 0x21000030u:
            return 7;
        case 0x21000040u:
        case 0x21000080u:
        case 0x21000081u:
            return 8;
        case 0x21000050u:
            return 6;
        default:
            break;
    }
    if (appearance >= 0x21000060u && appearance <= 0x21000063u) {
        // Continues after the fixed categories with 9 to 12, so 0x21000062 becomes 11; 13 remains
        // for whatever matched nothing.
        return static_cast<std::int32_t>(appearance - 0x21000060u) + 9;
    }
    return 13;
}

basic_string_t<char16_t> id_hex_name(std::int32_t id) {
    return basic_string_t<char16_t>(platform::format(u"0x%08x", id));
}

basic_string_t<char16_t> id_name(std::int32_t id) {
    const bool object = is_of_class(id, drop_class_t::objects_a) ||
                        is_of_class(id, drop_class_t::objects_b) ||
                        is_of_class(id, drop_class_t::objects_c);
    // Object texts are keyed without the high byte: 0x26000005 and 0x29000005 both look up 5. When
    // there is no text, the fallback shows the full id.
    const std::int32_t key = object ? (id & 0x00FFFFFF) : id;
    if (const bttext::text_t* text = bttext::find(1, key)) {
        return text->wide();
    }
    return id_hex_name(id);
}

basic_string_t<char16_t> restriction_name(std::int32_t restriction_class) {
    const std::int32_t c = restriction_class;
    if (c < -1 || c > 41) {
        return id_hex_name(c);
    }
    switch (c) {
        case -1:
            return basic_string_t<char16_t>(u"seal");
        case 0:
            return basic_string_t<char16_t>(u"none");
        case 1:
            return basic_string_t<char16_t>(u"weapon_not_use");
        case 2:
            return basic_string_t<char16_t>(u"protect_not_use");
        case 3:
            return id_hex_name(c);
        default:
            break;
    }
    std::int32_t group = 279;
    std::int32_t index = 0;
    if (c <= 30) {
        // Classes 4 to 30 form three runs of nine: the remainder picks group 267 to 275, the
        // quotient the index. Class 15 gives 11 % 9 = 2 and 11 / 9 = 1, hence group 269, index 5.
        // Classes 31 to 41 keep group 279 and index 0.
        group = 267 + (c - 4) % 9;
        static constexpr std::int32_t indexes[] = {0, 5, 10};
        index = indexes[(c - 4) / 9];
    }
    if (const bttext::text_t* text = bttext::find_indexed(group, c, index)) {
        return text->wide();
    }
    return id_hex_name(c);
}

}  // namespace tavrin::info

std::string BTL_GetDropInfName() {
    // The difficulty comes from the script variable, not from a caller, so the name matches a list
    // only if that list was built with the same value. Mode 0 at difficulty 0 gives
    // "droppedinf_nml_dungeon_t+droppedinf_normal_t".
    const std::int32_t difficulty = GetScriptVar("Difficulty");
    return platform::format("%s+%s", tavrin::info::dungeon_choice().record_type,
                            tavrin::info::rank_choice(difficulty).record_type);
}
