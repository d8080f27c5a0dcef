/*
 * Puts named operations over the plain fields of the two dungeon records. A stream wraps one
 * numbered generator state: each draw builds a xorshift from the stored word, uses it and stores
 * the new state, so the next draw continues the sequence. The remaining functions fix which field
 * holds which value, and some fields serve more than one of them. None of them calls ensure_loaded
 * or clears blob_valid, so loading the record and marking its blob stale are separate steps for
 * whoever uses them.
 */
#include "gamedata/state/dungeon_streams.h"

#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/random_helpers.h"

namespace tavrin::data {

// The number n runs from 1 to 30 and is not checked; G1 is g[0].
dungeon_stream_t::dungeon_stream_t(dungeon_state_t& dungeon, int n) : word_(dungeon.generator(n)) {}

// The result is kept in a local so that the advanced state can be stored before returning; without
// that store the next call would repeat the same draw.
bool dungeon_stream_t::chance(double p) {
    Xorshift::xorshift_t<32> generator(word_);
    const bool result = tavrin::chance(generator, p);
    word_ = generator.state();
    return result;
}

// Moves the stream on by one step and discards the value, for keeping a sequence in step when no
// result is wanted.
void dungeon_stream_t::advance() {
    Xorshift::xorshift_t<32> generator(word_);
    generator.step();
    word_ = generator.state();
}

double dungeon_stream_t::uniform_real() {
    Xorshift::xorshift_t<32> generator(word_);
    const double u = generator.uniform_real();
    word_ = generator.state();
    return u;
}

std::uint32_t dungeon_stream_t::uniform_below(std::uint32_t n) {
    Xorshift::xorshift_t<32> generator(word_);
    const std::uint32_t r = generator.uniform_below(n);
    word_ = generator.state();
    return r;
}

std::int32_t dungeon_stream_t::uniform_int(std::int32_t lo, std::int32_t hi) {
    // An empty or single-value range returns lo without a draw, so uniform_int(3, 3) leaves the
    // stream where it was. Callers that need a fixed number of draws have to allow for that.
    if (hi <= lo) {
        return lo;
    }
    Xorshift::xorshift_t<32> generator(word_);
    const std::int32_t drawn = tavrin::uniform_int(generator, lo, hi);
    word_ = generator.state();
    return drawn;
}

// The numbers in these functions select saved states. Renumbering one would make a loaded game
// continue another stream's sequence.
dungeon_stream_t mutant_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 1);
}

dungeon_stream_t critical_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 2);
}

dungeon_stream_t condition_0_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 3);
}

// G4 is one of the two states that read_dungeon moves on by the clock, so its draws after a load
// do not simply continue the saved sequence.
dungeon_stream_t condition_1_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 4);
}

// G5 is the other state moved on by the clock at load, by up to 12 steps.
dungeon_stream_t duration_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 5);
}

dungeon_stream_t facing_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 6);
}

dungeon_stream_t use_roll_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 7);
}

dungeon_stream_t forget_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 8);
}

dungeon_stream_t break_0_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 9);
}

dungeon_stream_t break_1_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 10);
}

dungeon_stream_t placement_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 11);
}

dungeon_stream_t drain_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 12);
}

dungeon_stream_t instant_kill_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 13);
}

// G14 is saved out of numerical order, after G20, but the number here still selects g[13].
dungeon_stream_t call_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 14);
}

dungeon_stream_t evasion_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 15);
}

dungeon_stream_t reflect_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 16);
}

dungeon_stream_t companion_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 17);
}

dungeon_stream_t sweets_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 18);
}

dungeon_stream_t capture_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 19);
}

dungeon_stream_t hit_sel0_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 20);
}

dungeon_stream_t hit_other_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 21);
}

dungeon_stream_t loot_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 22);
}

dungeon_stream_t warp_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 23);
}

dungeon_stream_t reinforcement_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 24);
}

dungeon_stream_t count_roll_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 25);
}

dungeon_stream_t reaction_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 26);
}

dungeon_stream_t kotodama_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 27);
}

dungeon_stream_t youkon_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 28);
}

dungeon_stream_t second_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 29);
}

// Before a mark is set this gives the defaults, cell 2147483647 and facing -1; use_mark_set tells
// whether the place counts.
use_place_t use_mark(const dungeon2_state_t& dungeon2) {
    return {dungeon2.value_p, dungeon2.value_r};
}

bool use_mark_set(const dungeon2_state_t& dungeon2) {
    return dungeon2.step_flag;
}

void set_use_mark(dungeon2_state_t& dungeon2, use_place_t place) {
    dungeon2.value_p = place.cell;
    dungeon2.value_r = place.facing;
    dungeon2.step_flag = true;
    // Counts every call, even one with the same place. The default has all bits set, so the first
    // call wraps it to 0; compare counts for being different, not for being larger.
    ++dungeon2.value_q;
}

std::uint32_t use_mark_changes(const dungeon2_state_t& dungeon2) {
    return dungeon2.value_q;
}

std::optional<use_place_t> companion_mark(const dungeon2_state_t& dungeon2, std::int32_t id) {
    const auto found = dungeon2.step_map.find(id);
    if (found == dungeon2.step_map.end()) {
        return std::nullopt;
    }
    // The cell is kept as unsigned bits in the shared pair type, and the cast restores its sign: a
    // cell of -1 is stored as 0xFFFFFFFF and comes back as -1.
    return use_place_t{static_cast<std::int32_t>(found->second.first), found->second.second};
}

// Replaces an earlier mark of the same id. The step map is also filled by add_counted_reward and
// searched by step_passives_hold_kind, so a new key is visible to those as well.
void set_companion_mark(dungeon2_state_t& dungeon2, std::int32_t id, use_place_t place) {
    dungeon2.step_map[id] = {static_cast<std::uint32_t>(place.cell), place.facing};
}

std::int32_t first_step_counter(const dungeon2_state_t& dungeon2) {
    return dungeon2.step_counter_a;
}

std::int32_t second_step_counter(const dungeon2_state_t& dungeon2) {
    return dungeon2.step_counter_b;
}

// Scans the list from the start, as it is not kept sorted by id, and ignores the value stored with
// each entry.
bool in_relocation_map(const dungeon2_state_t& dungeon2, std::int32_t id) {
    for (const auto& entry : dungeon2.id_list) {
        if (entry.id == id) {
            return true;
        }
    }
    return false;
}

// The field choice: the record's layout names no field; these are the
// per-floor byte and values (flag D, values K and G) and the saved floor id
// (value J), all saved in the dungeon document, and the scheduled turn
// (value L, not saved: a battle start resets it). Value C is the first
// granter pair's, which the scheduled turn would otherwise overwrite.
void clear_floor_fields(dungeon_state_t& dungeon) {
    // Afterwards called_companion is false, and next_trap_spawn_turn and ring_summon_uses are 0.
    // The saved floor id and the scheduled turn keep their values.
    dungeon.flag_d = false;
    dungeon.value_k = 0;
    dungeon.value_g = 0;
}

// Value G is otherwise unused; its saved default (-2147483648) is replaced
// by the first floor change, before any summon can read it.
std::int32_t ring_summon_uses(const dungeon_state_t& dungeon) {
    return dungeon.value_g;
}

void set_ring_summon_uses(dungeon_state_t& dungeon, std::int32_t uses) {
    dungeon.value_g = uses;
}

bool called_companion(const dungeon_state_t& dungeon) {
    return dungeon.flag_d;
}

void set_called_companion(dungeon_state_t& dungeon, bool called) {
    dungeon.flag_d = called;
}

void set_saved_floor_id(dungeon_state_t& dungeon, std::int32_t floor_id) {
    dungeon.value_j = floor_id;
}

std::int32_t saved_floor_id(const dungeon_state_t& dungeon) {
    return dungeon.value_j;
}

// Value L is not part of the document, so a record loaded from its blob starts with 0 here.
void set_scheduled_turn(dungeon_state_t& dungeon, std::int32_t turn) {
    dungeon.value_l = turn;
}

std::int32_t scheduled_turn(const dungeon_state_t& dungeon) {
    return dungeon.value_l;
}

// The granter pairs are values C/D (0x24000001) and E/F (0x24000007).
void set_hold_granter(dungeon_state_t& dungeon, granter_pair_t pair) {
    dungeon.value_c = pair.record_id;
    dungeon.value_d = pair.sides;
}

granter_pair_t hold_granter(const dungeon_state_t& dungeon) {
    return {dungeon.value_c, dungeon.value_d};
}

void set_hug_granter(dungeon_state_t& dungeon, granter_pair_t pair) {
    dungeon.value_e = pair.record_id;
    dungeon.value_f = pair.sides;
}

granter_pair_t hug_granter(const dungeon_state_t& dungeon) {
    return {dungeon.value_e, dungeon.value_f};
}

// One reward takes two consecutive queue words, first the id and then the cell, so a consumer must
// remove both together to stay aligned.
void add_reward(dungeon2_state_t& dungeon2, std::int32_t id, std::int32_t cell) {
    dungeon2.queue.push_back(static_cast<std::uint32_t>(id));
    dungeon2.queue.push_back(static_cast<std::uint32_t>(cell));
}

void add_counted_reward(const dungeon_state_t& dungeon, dungeon2_state_t& dungeon2,
                        std::int32_t count, std::int32_t cell) {
    // Mended: the key wraps as unsigned arithmetic instead of overflowing.
    const auto key = static_cast<std::int32_t>(static_cast<std::uint32_t>(dungeon.value_j) +
                                               static_cast<std::uint32_t>(count));
    // With a saved floor id of 100 and a count of 3, the entry goes under key 103 as {cell, 3}.
    // Here the second half is a count, where a companion mark keeps a facing. An existing entry
    // under that key is overwritten, not added to.
    dungeon2.step_map[key] = {static_cast<std::uint32_t>(cell), count};
}

void set_drop_counter(dungeon_state_t& dungeon, std::int32_t value) {
    dungeon.value_i = value;
}

std::int32_t drop_counter(const dungeon_state_t& dungeon) {
    return dungeon.value_i;
}

// Bit 1 of the flags, independent of bit 0 that marker_display tests; a value of 0x03 makes both
// true.
bool enemies_revealed(const dungeon_state_t& dungeon) {
    return (dungeon.floor_start_flags & 0x02u) != 0;
}

std::int32_t next_trap_spawn_turn(const dungeon_state_t& dungeon) {
    return dungeon.value_k;
}

void set_next_trap_spawn_turn(dungeon_state_t& dungeon, std::int32_t turn) {
    dungeon.value_k = turn;
}

// Returns the default of -2147483648 until a value has been set or loaded.
std::int32_t last_seen_hunger(const dungeon_state_t& dungeon) {
    return dungeon.value_h;
}

void set_last_seen_hunger(dungeon_state_t& dungeon, std::int32_t hunger) {
    dungeon.value_h = hunger;
}

bool marker_display(const dungeon_state_t& dungeon) {
    return (dungeon.floor_start_flags & 0x01u) != 0;
}

// Pending work can come from either record, the work list in the second or flag E in the first.
// Both are left out of the saved form.
bool per_turn_pending(const dungeon_state_t& dungeon, const dungeon2_state_t& dungeon2) {
    return !dungeon2.work_list.empty() || dungeon.flag_e;
}

void clear_per_turn(dungeon_state_t& dungeon, dungeon2_state_t& dungeon2) {
    // Both sources must be cleared together, or per_turn_pending would go on returning true.
    dungeon2.work_list.clear();
    dungeon.flag_e = false;
}

}  // namespace tavrin::data
