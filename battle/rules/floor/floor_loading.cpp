/*
 * Keeps the game data's floor variables in step with the floor being played and decides how that
 * floor is laid out. next_floor either keeps the floor, in some cases under another kind written
 * to variable 6, or hands a new record to commit_floor. prepare_stratum reads the variables into
 * the floor state, has terrain_flag_word roll the start events and answers the layout for the
 * kind. The variables link the two halves, so a commit has to come before a prepare. Rolls draw
 * from the dungeon record's streams, and a draw added or dropped shifts the later results.
 */
#include "battle/rules/floor/floor_loading.h"

#include <cmath>
#include <string>

#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/floors.h"
#include "gamedata/tables/tables.h"

namespace tavrin::battle {
namespace {

// Integer variables of the floor.
constexpr std::size_t floor_id_var = 7;
constexpr std::size_t level_var = 18;
constexpr std::size_t monster_request_var = 22;
constexpr std::size_t jump_var = 33;
constexpr std::size_t events_var = 36;

constexpr std::uint8_t kind_normal = 0;
constexpr std::uint8_t kind_monster = 1;
constexpr std::uint8_t kind_rest = 2;
constexpr std::uint8_t kind_boss = 3;
constexpr std::uint8_t kind_event = 4;
constexpr std::uint8_t kind_rescue = 5;

// Bits of the 16-bit flag word. Against a whole entry word they need a shift by 16: flag_boss_kept
// is 0x0400 here and 0x04000000 there.
constexpr std::uint32_t flag_first_event = 1u << 9;
constexpr std::uint32_t flag_boss_kept = 1u << 10;
constexpr std::uint32_t flag_races_kept = 1u << 13;

// Battle configuration cells.
constexpr std::int32_t rest_arena_x_cell = 91;
constexpr std::int32_t rest_arena_z_cell = 92;
constexpr std::int32_t rescue_arena_x_cell = 93;
constexpr std::int32_t rescue_arena_z_cell = 94;
// Five width and height pairs start here: bit b uses cells 237 + 2b and 238 + 2b, so bit 4 uses
// 245 and 246.
constexpr std::int32_t boss_arena_first_cell = 237;
constexpr std::int32_t monster_chance_cell = 85;

constexpr std::int32_t layout_version = 2;
constexpr std::int32_t generator_mode = 0;
constexpr std::int32_t open_room_mode = 1;
constexpr std::int32_t stored_layout_mode = 2;

// The record's arena size: the two 16-bit values at 16.
std::int16_t arena_width(const info::floorinf_t& record) {
    return record.layout_number_1();
}
std::int16_t arena_height(const info::floorinf_t& record) {
    return record.layout_number_2();
}

// Event `n` with chance `p`: true when it happens on this floor start;
// `word` takes bit 8 (first time), and the event in its low byte.
bool event_happens(game_link_t& game, std::int32_t n, float p, std::uint8_t kind,
                   std::uint32_t& word) {
    // A NaN chance gets past this test. The event then still happens the first time or on a boss
    // floor; otherwise it takes a draw and fails the comparison.
    if (!(p > 0.0f) && !std::isnan(p)) {
        return false;
    }
    const auto seen = static_cast<std::uint32_t>(game.int_value(events_var));
    const std::uint32_t bit = 1u << n;
    const auto mark = [&word, n] { word = (word & ~0xFFu) | static_cast<std::uint32_t>(n); };
    // The first meeting happens without a draw, however small the chance. Its bit is stored at
    // once (event 2 is 0x04), so the next call for the same event goes by the chance.
    if ((seen & bit) == 0) {
        game.set_int_value(events_var, static_cast<std::int32_t>(seen | bit));
        word |= 1u << 8;
        mark();
        return true;
    }
    // The outcome is settled here, so no draw is taken and the critical stream stays where it was.
    if (kind == kind_boss || p >= 1.0f) {
        mark();
        return true;
    }
    data::dungeon_state_t& dungeon = game.dungeon_for_change();
    if (static_cast<double>(p) > data::critical_stream(dungeon).uniform_real()) {
        mark();
        return true;
    }
    return false;
}

}  // namespace

stratum::fieldinf_t floor_terrain(const info::floorinf_t& record) {
    const std::string name(record.field_name());
    return stratum::find_fieldinf(name.c_str());
}

bool commit_floor(game_link_t& game, const info::floorinf_t& record) {
    std::uint32_t entry = record.floor_word();
    // The two steps must run in this order, as the second can turn the first back. Entry
    // 0x0003000C (boss, no bit 10) becomes 0x0202000C, a rest floor with bit 9; with a maze level
    // above 0 the next step makes it 0x0003000C again.
    if (floor_kind(entry) == kind_boss && (entry & (flag_boss_kept << 16)) == 0) {
        entry = with_floor_kind(entry, kind_rest) | (flag_first_event << 16);
    }
    if (floor_kind(entry) == kind_rest && game.maze_level() > 0) {
        entry = with_floor_kind(entry, kind_boss) & ~(flag_first_event << 16);
    }
    game.set_int_value(level_var, record.level());
    game.set_int_value(floor_id_var, record.serial());
    game.set_int_value(entry_word_var, static_cast<std::int32_t>(entry));
    // A monster request outlives the commit just for kind 1.
    if (floor_kind(entry) != kind_monster) {
        game.set_int_value(monster_request_var, 0);
    }
    return true;
}

std::uint32_t terrain_flag_word(state_t& battle) {
    game_link_t* game = battle.game();
    const floor_state_t* state = battle.floor_state.get();
    if (game == nullptr || state == nullptr) {
        return 0;
    }
    // Kind and record come from the floor state, not from the game data, so prepare_stratum has to
    // refresh that state before it calls here.
    const std::uint8_t kind = floor_kind(static_cast<std::uint32_t>(state->entry_word));
    // 1.
    if (kind == kind_rest || state->dungeon_mode == 3 || state->record == nullptr) {
        return 0;
    }
    // 2. A record always has a terrain (the default row for an unknown name).
    const stratum::fieldinf_t row = floor_terrain(*state->record);
    const terrain_view_t terrain{row};
    // 3.
    std::uint32_t word = (terrain.first_flags() & 0x08u) != 0 ? flag_first_event : 0u;
    // 4.
    if (((terrain.second_flags() & 0x40u) != 0 && kind == kind_boss) ||
        (state->record->weight_flags() & 0x04u) != 0) {
        // Leaving here skips both events: nothing is drawn and variable 36 is unchanged, so a
        // first meeting is still to come.
        return word;
    }
    // 5, 6.
    if (event_happens(*game, 2, terrain.second_chance(), kind, word)) {
        // Event 2 shuts out event 1, which is not even rolled. A first meeting without the
        // terrain's bit 9 gives 0x0502: bit 10, bit 8 and event 2.
        return word | flag_boss_kept;
    }
    if (event_happens(*game, 1, terrain.first_chance(), kind, word)) {
        // The call has already put the event in the low byte; a first meeting gives 0x0301. Bit 9
        // may be set by the terrain flag too, so it does not prove that event 1 happened.
        word |= flag_first_event;
    }
    return word;
}

std::optional<floor_layout_t> prepare_stratum(state_t& battle) {
    game_link_t* game = battle.game();
    if (game == nullptr || battle.floor_state == nullptr) {
        return std::nullopt;
    }
    floor_state_t& state = *battle.floor_state;
    // 1.
    state.entry_word = game->int_value(entry_word_var);
    // The floor state is refreshed before the steps below because terrain_flag_word reads its
    // entry word and record.
    state.floor_id = game->int_value(floor_id_var);
    state.value_18 = game->int_value(level_var);
    state.record = info::find_floorinf(state.floor_id);
    const auto entry = static_cast<std::uint32_t>(state.entry_word);
    // 2.
    if ((floor_flag_word(entry) & flag_races_kept) == 0) {
        // The mark is set here but not cleared when bit 13 is present, so an earlier true stands.
        battle.race_pending = true;
    }
    // 3.
    if (battle.terrain_flags != nullptr) {
        *battle.terrain_flags = terrain_flag_word(battle);
    }
    // 4.
    battle.reset_floor_values();
    // 5.
    if (battle.race_distributer != nullptr) {
        battle.race_distributer->entries.clear();
        battle.race_distributer->prepare();
    }
    // 6.
    const info::floorinf_t* record = state.record;
    // This test comes late: without a record the floor values have still been reset and the race
    // weights emptied, though no layout is answered.
    if (record == nullptr) {
        return std::nullopt;
    }
    // 7.
    const std::string name(record->field_name());
    const auto raw = [&](std::int32_t mode) {
        return floor_layout_t{.mode = mode,
                              .layout_id = record->generator_parameter(),
                              .name = name,
                              .version = layout_version};
    };
    // An arena leaves mode and layout_id at 0, just as raw leaves x and z at 0; the arena flag
    // tells which pair counts.
    const auto arena = [&](std::int32_t x, std::int32_t z) {
        return floor_layout_t{
            .arena = true, .x = x, .z = z, .name = name, .version = layout_version};
    };
    switch (floor_kind(entry)) {
        case kind_monster:
        case kind_event:
            return raw(stored_layout_mode);
        case kind_rest:
            return arena(config::get_int(rest_arena_x_cell, 5),
                         config::get_int(rest_arena_z_cell, 5));
        case kind_rescue:
            return arena(config::get_int(rescue_arena_x_cell, 9),
                         config::get_int(rescue_arena_z_cell, 9));
        case kind_boss: {
            const stratum::fieldinf_t row = floor_terrain(*record);
            const std::uint8_t bits = terrain_view_t{row}.arena_size_bits();
            if (bits != 0) {
                std::int32_t x = 9;
                std::int32_t z = 9;
                // The highest set bit wins, since each later one overwrites x and z. Bits 0x05
                // read cells 237 and 238, then 241 and 242, with the values so far passed as the
                // fallback and 9 by 9 at the start.
                for (std::int32_t b = 0; b < 5; ++b) {
                    if ((bits & (1u << b)) != 0) {
                        x = config::get_int(boss_arena_first_cell + 2 * b, x);
                        z = config::get_int(boss_arena_first_cell + 1 + 2 * b, z);
                    }
                }
                return arena(x, z);
            }
            // The height alone tells whether the record carries an arena size; the width is not
            // tested.
            if (arena_height(*record) == 0) {
                return raw(open_room_mode);
            }
            return arena(arena_width(*record), arena_height(*record));
        }
        default:
            // Kind 0 comes here, and so would a kind above 5. The record's size is used when bit
            // 13 is set and the height is not 0.
            if ((floor_flag_word(record->floor_word()) & flag_races_kept) != 0 &&
                arena_height(*record) != 0) {
                return arena(arena_width(*record), arena_height(*record));
            }
            return raw(generator_mode);
    }
}

bool next_floor(game_link_t& game, bool a, bool b, bool c) {
    // 1.
    const std::int32_t floor_id = game.int_value(floor_id_var);
    std::uint32_t entry = static_cast<std::uint32_t>(game.int_value(entry_word_var));
    const std::int32_t jump = game.int_value(jump_var);
    // Cleared before the first return, so a jump cannot carry over to a later move even when a
    // branch below stays on this floor and ignores it.
    game.set_int_value(jump_var, 0);
    // 2.
    data::dungeon_state_t& dungeon = game.dungeon_for_change();
    data::clear_floor_fields(dungeon);
    // 3.
    if (entry == 0) {
        return false;
    }
    const auto write_entry = [&] {
        game.set_int_value(entry_word_var, static_cast<std::int32_t>(entry));
    };
    const auto clear_request = [&] { game.set_int_value(monster_request_var, 0); };
    // 4.
    if (c) {
        // c outranks a and b. Floor id and floor number stay the same; a later move from kind 4
        // returns to kind 0 in step 6.
        entry = with_floor_kind(entry, kind_event);
        write_entry();
        return true;
    }
    const std::uint8_t kind = floor_kind(entry);
    // 5.
    if (b) {
        if (kind == kind_normal) {
            // The count check keeps the read inside a shorter variable list. A request ends the
            // condition early, so the mutant stream is not advanced for it.
            const bool requested = game.int_value_count() > monster_request_var &&
                                   game.int_value(monster_request_var) != 0;
            if (requested || data::mutant_stream(game.dungeon_for_change())
                                 .chance(config::get_double(monster_chance_cell, 0.5))) {
                entry = with_floor_kind(entry, kind_monster);
                write_entry();
                data::set_saved_floor_id(game.dungeon_for_change(), floor_id);
                return true;
            }
        } else if (kind == kind_boss) {
            // The entry word is not rewritten: the game data stays on this boss floor.
            clear_request();
            return true;
        }
    }
    // 6.
    if (kind == kind_rest && !a) {
        // The same floor goes on as a boss floor, by the change commit_floor makes for a maze
        // level: 0x0202000C becomes 0x0003000C.
        entry = with_floor_kind(entry, kind_boss) & ~(flag_first_event << 16);
        write_entry();
        clear_request();
        return true;
    }
    if (kind == kind_event) {
        entry = with_floor_kind(entry, kind_normal);
        write_entry();
        clear_request();
        return true;
    }
    // 7. Serials above the floor id, or above the jump target less one
    // (in 64 bits: a jump of INT_MIN has no target below it to wrap to).
    const std::int64_t bound = jump != 0 ? static_cast<std::int64_t>(jump) - 1 : floor_id;
    // On floor id 10 without a jump the first serial above 10 is taken. A jump to 15 gives a bound
    // of 14, so 15 itself can be found. The jump is not compared with the current floor and may
    // lead back.
    const info::floorinf_t* next = info::first_floorinf_above(bound);
    if (next == nullptr) {
        return false;
    }
    // commit_floor keeps the request for a record of kind 1, so it has to be dropped here to cover
    // that kind as well.
    clear_request();
    return commit_floor(game, *next);
}

}  // namespace tavrin::battle
