#pragma once

// The dungeon record and the second dungeon record of the saved game state:
// the random generators and floor values of the current expedition, and the
// battle's per-step bookkeeping with its reservations. Both live on the heap
// (gamedata/state/saved_state.h); the battle subsystems give most fields their
// meaning, this header fixes their types, defaults and saved forms.
//
// Dungeon document: one flat array of 53 elements (see dungeon_record.cpp for
// the order); the claim map is element 1, a document of its own. Second
// dungeon record: an inline array of ten elements, written without a blob.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/math/random.h"
#include "gamedata/sections/lazy_section.h"
#include "gamedata/sections/level_exp.h"
#include "gamedata/sections/reserve.h"

namespace tavrin::data {

// One step of the seed sequence on {x, y, z, w}: x := rotl(x - 1, 1);
// y := y + 1; z := z - 1; w := rotr(w + 1, 1); then a word that became 0 is
// replaced by the xor of the other three, or by 123456789, 362436069,
// 521288629 or 88675123 (x, y, z, w) when that is 0 too. Returns x.
std::uint32_t next_derived_seed(RandomState128& state);

// The two-byte state of a claimed id.
struct claim_state_t {
    std::uint8_t state = 0;
    std::uint8_t flag = 0;
    friend bool operator==(const claim_state_t&, const claim_state_t&) = default;
};

using claim_map_t = std::map<std::int32_t, claim_state_t>;

// Claim map document: a flat array of pairs [id, state] in ascending id
// order; the state byte is stored negated when the flag is set. Reading: an
// integer second value gives the state as its absolute value (low byte) and
// the flag as "negative"; a boolean (older documents) gives state 2 for true
// and 1 for false with the flag set; other pairs are skipped.
extern const section_codec_t<claim_map_t> claim_map_codec;

// {first, second} of the pair map and the step map; a new entry holds
// {all bits set, -1}.
struct pair_value_t {
    std::uint32_t first = 0xFFFFFFFFu;
    std::int32_t second = -1;
    friend bool operator==(const pair_value_t&, const pair_value_t&) = default;
};

// A companion command the script side leaves for the battle: the next
// computer unit's step calls a companion drawn from the call id's unit list
// (the replaced unit id's entries left out) onto the cell (an x of
// 0x80000000 lets the spawn choose the cell), with the level record.
struct companion_command_record_t {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t word = 0;
    level_exp_t level;
    std::int32_t replaced_id = 0;
    std::int32_t call_id = 0;

    friend bool operator==(const companion_command_record_t&,
                           const companion_command_record_t&) = default;
};

struct dungeon_state_t {
    std::uint32_t value_a = 0;
    std::int32_t value_b = 4;
    lazy_section_t<claim_map_t> claim_map{u"dungeon", claim_map_codec};
    bool flag_a = true;
    std::int32_t value_c = 0;
    std::uint32_t value_d = 0;
    std::int32_t value_e = 0;
    std::uint32_t value_f = 0;
    std::int32_t value_g = -2147483647 - 1;
    std::int32_t value_h = -2147483647 - 1;
    bool flag_b = true;  // not saved
    std::map<std::int32_t, pair_value_t> pair_map;
    bool flag_c = false;
    std::int32_t value_i = 0;
    std::int32_t value_j = 0;
    bool flag_d = false;
    std::int32_t value_k = 0;
    std::int32_t music_number = 0;
    std::unique_ptr<std::array<std::int32_t, 8>> extra;
    // The pending companion command, or none. Not saved: the document's
    // element 31 stays null, so stored documents of every age read alike.
    std::unique_ptr<companion_command_record_t> companion_command;
    double real_value = 0.0;
    std::int32_t value_l = 0;  // not saved
    std::int32_t fullness_bonus = 0;
    bool flag_e = false;  // not saved
    std::uint32_t floor_start_flags = 0;
    // G1 to G30: the states of the expedition's 32-bit generators.
    std::array<std::uint32_t, 30> g{};
    // The floor cell indices the battle rules keep marked (the skill aim
    // 0x220000FB reads them), ascending. Not in the saved form yet.
    std::set<std::int32_t> marked_cells;
    section_parts_t parts;

    // The generator state Gn, n from 1 to 30.
    std::uint32_t& generator(int n) { return g[static_cast<std::size_t>(n - 1)]; }
    std::uint32_t generator(int n) const { return g[static_cast<std::size_t>(n - 1)]; }

    // The fixed defaults, and G1 to G30 drawn in order by next_derived_seed
    // from {x, y, z, w} = integer variables 8 to 11.
    void set_defaults();
    // Loads the record from its blob when it is stale (the defaults first).
    void ensure_loaded();
    // The blob, serialised first when stale.
    const blob_t& blob();

    // Marks `id` as taken: 1 when it newly did, else 0. Id 0 gives 0. When
    // the record and its claim map are loaded and the id's state already is
    // {2, flag set}, nothing is touched; otherwise the record is loaded, its
    // and the claim map's blobs are marked stale, the id is inserted when
    // absent, and a state other than {2, flag set} becomes {2, 1}.
    std::int32_t claim(std::int32_t id);
    // The state of `id`; {0, 0} for id 0 or an id not in the map.
    claim_state_t claim_state(std::int32_t id);
};

void read_dungeon(dungeon_state_t& dungeon, const tdl::node_t& root);
void write_dungeon(dungeon_state_t& dungeon, tdl::writer_t& writer);

struct dungeon2_state_t {
    std::int32_t value_p = 2147483647;
    std::uint32_t value_q = 0xFFFFFFFFu;
    std::int32_t value_r = -1;
    bool step_flag = false;
    std::int32_t step_counter_a = 0;
    std::int32_t step_counter_b = 0;
    std::map<std::int32_t, pair_value_t> step_map;
    struct id_value_t {
        std::int32_t id = 0;
        std::uint32_t value = 0;
        friend bool operator==(const id_value_t&, const id_value_t&) = default;
    };
    std::vector<id_value_t> id_list;
    std::deque<std::uint32_t> queue;
    std::vector<std::uint32_t> work_list;  // not saved
    reservations_t reservations;
    // The units captured while a battle step ran, in capture order, for the
    // capture presentation after the step: the captured unit's id and the
    // cell index of the centre of its footprint. Not saved: the record's
    // saved array has no element for it, so stored files of every age read
    // alike.
    struct capture_entry_t {
        std::int32_t unit_id = 0;
        std::int32_t cell = 0;
        friend bool operator==(const capture_entry_t&, const capture_entry_t&) = default;
    };
    std::vector<capture_entry_t> capture_list;
};

// The inline array of the second dungeon record: read at once from the
// loaded document (fields missing there keep their defaults), written as a
// nested array of ten elements.
void read_dungeon2(dungeon2_state_t& dungeon2, const tdl::node_t& array);
void write_dungeon2(const dungeon2_state_t& dungeon2, tdl::writer_t& writer);

}  // namespace tavrin::data
