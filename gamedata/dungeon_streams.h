#pragma once

// The dungeon record's 32-bit generators as the rules draw from them, and
// the record's fields that the battle's floor changes name. A stream works
// on a copy of the generator word and writes the new state back after
// every draw, so that the record always holds the stream's position (the
// record is saved whole).
//
//   G1  mutant_stream: the floor change's chance of a monster floor
//   G2  critical_stream: the terrain events' chance on a floor start
//   G5  duration_stream: the duration a granted condition draws
//   G6  facing_stream: a stumbling step's second chance and its direction
//   G7  use_roll_stream: a stumbling step's first chance
//   G16 reflect_stream: the reflect test's chance of turning an effect back

#include <cstdint>

#include "base/math/random.h"

namespace tavrin::data {

struct dungeon_state_t;
struct dungeon2_state_t;

class dungeon_stream_t {
public:
    // Generator `n` (1 to 30) of `dungeon`, which must outlive the stream.
    dungeon_stream_t(dungeon_state_t& dungeon, int n);

    // tavrin::chance (gamedata/random_helpers.h) on the stream: true for
    // p >= 1 and false for p <= 0 or NaN without a draw, else p > u for one
    // uniform draw u in [0, 1).
    bool chance(double p);
    // One uniform draw in [0, 1).
    double uniform_real();
    // A uniform integer in [0, n) by rejection over the stream's 31-bit
    // outputs (Xorshift::xorshift_t<32>::uniform_below); 0 without a draw
    // for n of 0 or 1.
    std::uint32_t uniform_below(std::uint32_t n);
    // A uniform integer in [lo, hi]: lo + uniform_below(hi - lo + 1), two
    // outputs composed for the whole 32-bit range; lo without a draw when
    // hi <= lo (the battle rules' uniform_int on this stream).
    std::int32_t uniform_int(std::int32_t lo, std::int32_t hi);

private:
    std::uint32_t& word_;
};

dungeon_stream_t mutant_stream(dungeon_state_t& dungeon);
dungeon_stream_t critical_stream(dungeon_state_t& dungeon);
dungeon_stream_t duration_stream(dungeon_state_t& dungeon);
dungeon_stream_t facing_stream(dungeon_state_t& dungeon);
dungeon_stream_t use_roll_stream(dungeon_state_t& dungeon);
dungeon_stream_t reflect_stream(dungeon_state_t& dungeon);

// Who last gave the player a condition of the two kinds that remember
// their giver (0x24000001 and 0x24000007): the giver's unit record id and
// its four side bytes as one word ({0, 0} for a condition given by no
// unit). Saved in the dungeon document as values C/D and E/F.
struct granter_pair_t {
    std::int32_t record_id = 0;
    std::uint32_t sides = 0;

    friend bool operator==(const granter_pair_t&, const granter_pair_t&) = default;
};
void set_hold_granter(dungeon_state_t& dungeon, granter_pair_t pair);
granter_pair_t hold_granter(const dungeon_state_t& dungeon);
void set_hug_granter(dungeon_state_t& dungeon, granter_pair_t pair);
granter_pair_t hug_granter(const dungeon_state_t& dungeon);

// The record's per-floor fields: a byte and a 32-bit value that a floor
// change clears.
void clear_floor_fields(dungeon_state_t& dungeon);
// The floor id kept when a normal floor turns into a monster floor.
void set_saved_floor_id(dungeon_state_t& dungeon, std::int32_t floor_id);
std::int32_t saved_floor_id(const dungeon_state_t& dungeon);
// The turn number the turn rules schedule; a battle start sets it to 0.
void set_scheduled_turn(dungeon_state_t& dungeon, std::int32_t turn);
std::int32_t scheduled_turn(const dungeon_state_t& dungeon);

// The second record's passive set is its step map: each key names a passive
// carrier whose rows of "btPassive" the step holds (the map empties at every
// battle step). Whether one of those rows is of `kind`; keys without rows
// count for nothing.
bool step_passives_hold_kind(const dungeon2_state_t& dungeon2, std::int32_t kind);

}  // namespace tavrin::data
