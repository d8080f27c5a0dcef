#pragma once

// The dungeon record's 32-bit generators as the rules draw from them, and
// the record's fields that the battle's floor changes name. A stream works
// on a copy of the generator word and writes the new state back after
// every draw, so that the record always holds the stream's position (the
// record is saved whole).
//
//   G1  mutant_stream: the floor change's chance of a monster floor
//   G2  critical_stream: critical hits; the terrain events' chance on a floor start
//   G3  condition_0_stream: the first chance of a condition grant
//   G4  condition_1_stream: the second chance of a condition grant
//   G5  duration_stream: condition durations
//   G6  facing_stream: a stumbling step's second chance and its direction
//   G7  use_roll_stream: a stumbling step's first chance; the loss of control of a use
//   G8  forget_stream: forgetting skills and perception
//   G9  break_0_stream: the first chance of breaking equipment
//   G10 break_1_stream: the second chance of breaking equipment
//   G11 placement_stream: placements on the floor
//   G12 drain_stream: drains
//   G13 instant_kill_stream: instant kills
//   G14 call_stream: calls of units
//   G15 evasion_stream: evasion
//   G16 reflect_stream: the reflect test's chance of turning an effect back
//   G17 companion_stream: companions' chances
//   G18 sweets_stream: sweets
//   G19 capture_stream: captures
//   G20 hit_sel0_stream: the first hit selection; also the item choice
//   G21 hit_other_stream: the other hit selections
//   G22 loot_stream: loot
//   G23 warp_stream: warps
//   G24 reinforcement_stream: reinforcements
//   G25 count_roll_stream: counts; the break chance of a thrown object
//   G26 reaction_stream: reactions; the alternatives of a kind-92 skill
//   G27 kotodama_stream: kotodama
//   G28 youkon_stream: youkon
//   G29 second_stream: the second chances
//   G30 reserved: no rule draws from it
//
// The second record ("dung2") keeps the use marks that acts leave and the
// step counters:
//   element 0 value P   use mark cell index (2147483647: none yet)
//   element 1 id list   the relocation id map
//   element 2 step flag use mark set (cleared at every battle step)
//   element 3 counter A first step counter
//   element 4 value Q   use mark change counter (wrapping)
//   element 5 value R   use mark facing (-1: none)
//   element 7 counter B second step counter
//   element 8 step map  companion use marks: unit record id -> {cell index,
//                       facing} (emptied at every battle step); the same
//                       map is the step's passive set, keyed by passive
//                       carrier ids (below)

#include <cstdint>
#include <optional>

#include "base/math/random.h"

namespace tavrin::data {

struct dungeon_state_t;
struct dungeon2_state_t;

class dungeon_stream_t {
public:
    // Generator `n` (1 to 30) of `dungeon`, which must outlive the stream.
    dungeon_stream_t(dungeon_state_t& dungeon, int n);

    // tavrin::chance (gamedata/state/random_helpers.h) on the stream: true for
    // p >= 1 and false for p <= 0 or NaN without a draw, else p > u for one
    // uniform draw u in [0, 1).
    bool chance(double p);
    // One uniform draw in [0, 1).
    double uniform_real();
    // One output drawn and thrown away (one step of the stream).
    void advance();
    // A uniform integer in [0, n) by rejection over the stream's 31-bit
    // outputs (Xorshift::xorshift_t<32>::uniform_below); 0 without a draw
    // for n of 0 or 1.
    std::uint32_t uniform_below(std::uint32_t n);
    // A uniform integer in [lo, hi]: lo + uniform_below(hi - lo + 1), two
    // outputs composed for the whole 32-bit range; lo without a draw when
    // hi <= lo (the battle rules' uniform_int on this stream).
    std::int32_t uniform_int(std::int32_t lo, std::int32_t hi);
    // A generator at the stream's present state, for draws made on a copy
    // (or by routines that take a generator); `store` writes one back.
    Xorshift::xorshift_t<32> copy() const { return Xorshift::xorshift_t<32>(word_); }
    void store(const Xorshift::xorshift_t<32>& generator) { word_ = generator.state(); }

private:
    std::uint32_t& word_;
};

dungeon_stream_t mutant_stream(dungeon_state_t& dungeon);
dungeon_stream_t critical_stream(dungeon_state_t& dungeon);
dungeon_stream_t condition_0_stream(dungeon_state_t& dungeon);
dungeon_stream_t condition_1_stream(dungeon_state_t& dungeon);
dungeon_stream_t duration_stream(dungeon_state_t& dungeon);
dungeon_stream_t facing_stream(dungeon_state_t& dungeon);
dungeon_stream_t use_roll_stream(dungeon_state_t& dungeon);
dungeon_stream_t forget_stream(dungeon_state_t& dungeon);
dungeon_stream_t break_0_stream(dungeon_state_t& dungeon);
dungeon_stream_t break_1_stream(dungeon_state_t& dungeon);
dungeon_stream_t placement_stream(dungeon_state_t& dungeon);
dungeon_stream_t drain_stream(dungeon_state_t& dungeon);
dungeon_stream_t instant_kill_stream(dungeon_state_t& dungeon);
dungeon_stream_t call_stream(dungeon_state_t& dungeon);
dungeon_stream_t evasion_stream(dungeon_state_t& dungeon);
dungeon_stream_t reflect_stream(dungeon_state_t& dungeon);
dungeon_stream_t companion_stream(dungeon_state_t& dungeon);
dungeon_stream_t sweets_stream(dungeon_state_t& dungeon);
dungeon_stream_t capture_stream(dungeon_state_t& dungeon);
dungeon_stream_t hit_sel0_stream(dungeon_state_t& dungeon);
dungeon_stream_t hit_other_stream(dungeon_state_t& dungeon);
dungeon_stream_t loot_stream(dungeon_state_t& dungeon);
dungeon_stream_t warp_stream(dungeon_state_t& dungeon);
dungeon_stream_t reinforcement_stream(dungeon_state_t& dungeon);
dungeon_stream_t count_roll_stream(dungeon_state_t& dungeon);
dungeon_stream_t reaction_stream(dungeon_state_t& dungeon);
dungeon_stream_t kotodama_stream(dungeon_state_t& dungeon);
dungeon_stream_t youkon_stream(dungeon_state_t& dungeon);
dungeon_stream_t second_stream(dungeon_state_t& dungeon);
// The use marks and step counters of the second record.
struct use_place_t {
    std::int32_t cell = 0;
    std::int32_t facing = -1;

    friend bool operator==(const use_place_t&, const use_place_t&) = default;
};
// The single use mark (the player character's and the bogey's) and whether
// it is set.
use_place_t use_mark(const dungeon2_state_t& dungeon2);
bool use_mark_set(const dungeon2_state_t& dungeon2);
// {cell, facing, set}; the change counter advances (wrapping).
void set_use_mark(dungeon2_state_t& dungeon2, use_place_t place);
std::uint32_t use_mark_changes(const dungeon2_state_t& dungeon2);
// A companion's use mark by its unit record id; null without one.
std::optional<use_place_t> companion_mark(const dungeon2_state_t& dungeon2, std::int32_t id);
void set_companion_mark(dungeon2_state_t& dungeon2, std::int32_t id, use_place_t place);
std::int32_t first_step_counter(const dungeon2_state_t& dungeon2);
std::int32_t second_step_counter(const dungeon2_state_t& dungeon2);
// Whether the relocation id map holds `id`.
bool in_relocation_map(const dungeon2_state_t& dungeon2, std::int32_t id);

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
// The ring summon's use counter (value G, saved; a floor change sets it
// to 0) and the called-companion byte (flag D, which the floor change
// clears).
std::int32_t ring_summon_uses(const dungeon_state_t& dungeon);
void set_ring_summon_uses(dungeon_state_t& dungeon, std::int32_t uses);
bool called_companion(const dungeon_state_t& dungeon);
void set_called_companion(dungeon_state_t& dungeon, bool called);
// The floor id kept when a normal floor turns into a monster floor.
void set_saved_floor_id(dungeon_state_t& dungeon, std::int32_t floor_id);
std::int32_t saved_floor_id(const dungeon_state_t& dungeon);
// The turn number the turn rules schedule; a battle start sets it to 0.
void set_scheduled_turn(dungeon_state_t& dungeon, std::int32_t turn);
std::int32_t scheduled_turn(const dungeon_state_t& dungeon);

// The defeat rewards. The reward list of the second record is its queue,
// read in pairs {reward id, cell index}; the counted reward map is the
// second record's step map, keyed by the running base (the first record's
// value J) plus the count, holding {cell index, count}; the drop counter of
// a reward object is the first record's value I. The first record's pair
// map holds the companions' saved places alone.
void add_reward(dungeon2_state_t& dungeon2, std::int32_t id, std::int32_t cell);
void add_counted_reward(const dungeon_state_t& dungeon, dungeon2_state_t& dungeon2,
                        std::int32_t count, std::int32_t cell);
void set_drop_counter(dungeon_state_t& dungeon, std::int32_t value);
std::int32_t drop_counter(const dungeon_state_t& dungeon);

// The second record's passive set is its step map: each key names a passive
// carrier whose rows of "btPassive" the step holds (the map empties at every
// battle step). Whether one of those rows is of `kind`; keys without rows
// count for nothing. The companion use marks share the map: their keys are
// unit record ids, which carry no passive rows, so a mark never reads as a
// held passive, and a carrier key is never asked for as a companion's mark.
bool step_passives_hold_kind(const dungeon2_state_t& dungeon2, std::int32_t kind);

// The record's flag byte is the low byte of its floor-start flags; its bit
// of value 2 reveals every enemy of the floor to the player (the reveal
// mode 2 of the perception passes).
bool enemies_revealed(const dungeon_state_t& dungeon);

// The turn-end fields. The record's layout names none; the field choice:
// the next trap-spawn turn is value K (0 none; a floor change clears it),
// the last seen hunger value H, the per-turn flag flag E and the per-turn list the second record's
// work list (both not saved: they live one turn).
std::int32_t next_trap_spawn_turn(const dungeon_state_t& dungeon);
void set_next_trap_spawn_turn(dungeon_state_t& dungeon, std::int32_t turn);
std::int32_t last_seen_hunger(const dungeon_state_t& dungeon);
void set_last_seen_hunger(dungeon_state_t& dungeon, std::int32_t hunger);
// The marker-display bit: bit 0 of the marker flags (the floor-start
// flags, whose bit 1 is `enemies_revealed`).
bool marker_display(const dungeon_state_t& dungeon);
// Whether the per-turn list or flag is set; clear_per_turn empties both.
bool per_turn_pending(const dungeon_state_t& dungeon, const dungeon2_state_t& dungeon2);
void clear_per_turn(dungeon_state_t& dungeon, dungeon2_state_t& dungeon2);

}  // namespace tavrin::data
