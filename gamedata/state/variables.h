#pragma once

// The script variables of the saved game state: numbered integers, reals and
// strings (sections "ivalue", "fvalue" and "svalue"), the operations the
// script API publishes on them, and the random states derived from the seed
// variables.
//
// Variable n is element n of its vector; a variable beyond the end reads as
// 0, 0.0 or the empty string. A set to the current value does nothing (the
// section stays clean). Otherwise the blob is marked stale and: inside the
// vector, a zero (0, 0.0, "") stored into the last element removes it and
// every zero before it at the end, any other value is stored in place;
// beyond the end, a zero stores nothing and another value extends the vector
// with zeros and appends it.
//
// Variable numbers at or above max_variable_count are refused by every set
// (one log line) and read as 0.

#include <cstdint>
#include <string_view>
#include <utility>

#include "base/string.h"
#include "gamedata/state/saved_state.h"

namespace tavrin::data {

// The fixed integer variables.
enum int_var : std::uint32_t {
    active_player_var = 0,  // unit id of the active player (10, 20 or 30)
    money_var = 3,
    youkon_var = 4,
    battle_view_var = 5,  // 1, 2 or 3 (0 counts as 2); 2 after the reset
    floor_move_var = 6,   // the floor-move code, its move kind in bits 16-23
    floor_id_var = 7,     // the floor record to play
    seed_var_0 = 8,       // 8 to 11: the seed words of the current expedition
    seed_var_1 = 9,
    seed_var_2 = 10,
    seed_var_3 = 11,
    battle_value_12_var = 12,
    reward_items_var = 13,  // 1 after the reset
    max_mp_var = 14,        // from "SpiritInit" after the reset
    passive_group_var = 15,
    passive_unit_var = 16,
    unlock_bits_var = 17,  // bits 12-30: purchased storage extensions
    floor_value_var = 18,
    battle_value_19_var = 19,
    battle_value_20_var = 20,
    battle_value_21_var = 21,
    floor_flag_var = 22,
    item_random_var = 23,  // state of the 32-bit generator of item appends
    sacrifice_var = 25,
    player_logic_var = 32,  // 0 after the reset
    next_floor_var = 33,    // an explicit next floor id plus one; 0 for none
    chance_events_var = 36,
    battle_value_37_var = 37,
    battle_value_40_var = 40,
};

// Sets refuse variable numbers from here on.
inline constexpr std::uint32_t max_variable_count = 1048576;

// Integer variables. A change of variable 0, 15 or 16 notifies the
// equipment change. set_int_value returns false for a refused number.
std::int32_t get_int_value(std::uint32_t n);
bool set_int_value(std::uint32_t n, std::int32_t v);

// Real variables: compared as doubles, so -0.0 equals 0.0 and a NaN never
// equals the current value (it is always stored). No notification.
double get_real_value(std::uint32_t n);
bool set_real_value(std::uint32_t n, double v);

// String variables, narrow text in the ANSI code page; compared byte by
// byte, an empty text clears the variable.
basic_string_t<char> get_string_value(std::uint32_t n);
bool set_string_value(std::uint32_t n, const basic_string_t<char>& s);

// The script operations. Variable numbers and values come as script
// numbers, truncated toward zero; a negative, NaN or too large variable
// number reads as 0 and is refused by the sets. DAT_SetSigned's value: NaN
// and values outside the signed range give -2147483648. DAT_GetUnsigned reads
// the bits of the integer as unsigned; DAT_SetUnsigned stores the bits of the
// value converted to unsigned ((-1, 0) gives 0; NaN, -1 and below, 4294967296
// and above give 4294967295).
// Strings are UTF-8 at the script's side: DAT_GetString converts from the
// ANSI code page; DAT_SetString converts to it, and a text that does not
// convert is logged and leaves the variable as it was.
double DAT_GetSigned(double n);
double DAT_GetUnsigned(double n);
void DAT_SetSigned(double n, double v);
void DAT_SetUnsigned(double n, double v);
double DAT_GetReal(double n);
void DAT_SetReal(double n, double v);
basic_string_t<char8_t> DAT_GetString(double n);
void DAT_SetString(double n, std::u8string_view text);

// The cached seed pair {A, B}: on first use after the random states are
// forgotten, A = variable 11 and B = variable 10, {362436069, 123456789} when
// both are 0. Later changes of the variables do not update it.
std::pair<std::uint32_t, std::uint32_t> cached_seed_pair();

// The random stream of `key`: made when absent, with the generator
// {low = value ^ variable 11, high = variable 10}, or {value ^ 362436069,
// 123456789} when that would be {0, 0}. Returns the stream and whether it
// was made.
std::pair<random_stream_t*, bool> random_stream_for(std::int32_t key, std::int32_t value);

// The per-unit random states that the battle's units keep; not saved.
std::unordered_map<std::uint64_t, std::uint64_t>& unit_random_states();

// The battle rules' shared 64-bit generator: on first use after the random
// states are forgotten, xorshift_t<64>(A, B) of cached_seed_pair (A the low
// word). Not saved.
Xorshift::xorshift_t<64>& shared_xorshift();

// Empties the per-key random streams and forgets the cached seed pair and
// the shared generator.
void forget_random_streams();

// The start of a new expedition: four outputs of the own xorshift128 state
// (seeded once from a fresh random identifier) become variables 8 to 11
// through the set operation; the per-unit random states are cleared and the
// dungeon and second dungeon records dropped.
void reset_expedition_seeds();

}  // namespace tavrin::data
