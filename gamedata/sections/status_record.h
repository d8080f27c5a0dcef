#pragma once

// The status record of the saved game state: the player's HP, MP, fullness,
// DP and lasting conditions, and the battle state of every valet. It lives on
// the heap (gamedata/state/saved_state.h) and loads from its own blob on first use.
//
// Status document: element 0 the player array [HP (real), MP, fullness,
// DP (real), condition ids, condition variants, condition values], then one
// array [valet unit id, valet state (binary: the valet state's document)] per
// valet in ascending id order. Valet state document: [HP (real), condition
// ids, condition variants, condition values, value]. Condition entries are
// listed in the table's iteration order and rebuilt by position; a missing
// variant or value reads as 0.

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <map>

#include "gamedata/sections/lazy_section.h"
#include "gamedata/unit_tables/condition_table.h"

namespace tavrin::data {

// The battle state of one valet, a lazy part with its own blob.
struct valet_state_t {
    double hp = DBL_MAX;  // the largest value means full
    condition_table_t conditions;
    std::int32_t value = 0;
    section_parts_t parts;

    // Loads the state from its blob when it is stale.
    void ensure_loaded();
    // The blob, serialised first when stale.
    const blob_t& blob();
};

struct status_state_t {
    double hp = DBL_MAX;  // the largest value means full
    std::int32_t mp = 2147483647;
    std::int32_t fullness = 2147483647;
    float dp = 0.0f;
    condition_table_t conditions;
    std::map<std::int32_t, valet_state_t> valets;
    // Unsaved caches of the player unit; the equipment-change notification
    // resets them.
    std::int32_t cached_sight_radius = 0;    // 0: not computed
    std::int32_t cached_passive_mask = -1;   // -1: not computed
    std::int32_t cached_passive_choice = 0;  // 0: not computed
    section_parts_t parts;

    // Loads the record from its blob when it is stale (the defaults first).
    void ensure_loaded();
    // The blob, serialised first when stale; valet states with a stale blob
    // are serialised first, since the document embeds their blobs.
    const blob_t& blob();
    // The fullness clamped to [0, max(battle configuration cell 3, 0)]; a
    // missing cell counts as 1.
    std::int32_t hunger() const;
    // Puts the three caches back to "not computed".
    void reset_caches();
    // Whether the three caches are all "not computed".
    bool caches_reset() const {
        return cached_sight_radius == 0 && cached_passive_mask == -1 && cached_passive_choice == 0;
    }
};

// A condition table's saved form: three arrays (ids, variants, values) at
// `first`, `first` + 1 and `first` + 2 of `root`; the writer puts the three
// into the open container. The reader inserts into `table`.
void read_conditions(condition_table_t& table, const tdl::node_t& root, std::size_t first);
void write_conditions(const condition_table_t& table, tdl::writer_t& writer);

// The documents' readers and writers.
void read_status(status_state_t& status, const tdl::node_t& root);
void write_status(status_state_t& status, tdl::writer_t& writer);
void read_valet_state(valet_state_t& valet, const tdl::node_t& root);
void write_valet_state(const valet_state_t& valet, tdl::writer_t& writer);

}  // namespace tavrin::data
