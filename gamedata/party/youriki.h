#pragma once

// The two growth currencies of the valets. Youkon: the player's pool
// (integer variable 4, capped by configuration cell 187) and each valet's
// four amounts (kinds 1 to 3 share the cap of cell 188). Youriki: a value
// per valet ("vyriki", capped by the largest rank threshold) that unlocks
// ranks ("ryriki", capped by the valet's rank limit), bought with money.
//
// Setters clamp to their range and report the change, new minus old. A
// youriki value or rank that becomes 0 is erased from its map. Youkon
// operations give 0 and change nothing for the id 0 and non-valets; youriki
// operations for the id 0. Youkon kinds are 0 to 3 for changes and 0 to 4
// (4: the sum of kinds 1 to 3) for reads; other kinds answer 0.
//
// Configuration cells: 187 youkon cap (999), 188 valets' shared youkon cap
// (50), 189 price of one valet youkon point in player youkon (0), 198 the
// number of youriki ranks N (0), 197 + 2r the youriki needed for rank r and
// 198 + 2r its money price (0).

#include <array>
#include <cstdint>

#include "gamedata/sections/valet_sections.h"

namespace tavrin::info {
struct unitinf_t;
}

namespace tavrin::data {

// The player's youkon: cell 187, at least 0.
std::int32_t youkon_limit();
std::int32_t youkon();
// Stores the value clamped to 0..youkon_limit().
std::int32_t set_youkon(std::int32_t value);
// set_youkon (youkon + delta); a delta of 0 changes nothing.
std::int32_t add_youkon(std::int32_t delta);

std::int32_t valet_youkon(std::int32_t id, std::int32_t kind);
// The four amounts, or four zeros.
std::array<std::int32_t, 4> valet_info(std::int32_t id);
// The room of a kind: youkon[kind] + cell 188 - (youkon 1 + 2 + 3), what the
// kind may reach while the others stay; kind 4 answers cell 188.
std::int32_t valet_youkon_limit(const valet_record_t& valet, std::int32_t kind);
std::int32_t valet_youkon_limit(std::int32_t id, std::int32_t kind);
// Stores the value (old + delta) clamped to 0..room; a delta of 0 changes
// nothing.
std::int32_t set_valet_youkon(std::int32_t id, std::int32_t kind, std::int32_t value);
std::int32_t add_valet_youkon(std::int32_t id, std::int32_t kind, std::int32_t delta);
// The player youkon that setting the kind to `target` (clamped to 0..room)
// costs: cell 189 per point raised, 0 for no rise.
std::int32_t youkon_set_cost(const valet_record_t& valet, std::int32_t kind, std::int32_t target);
std::int32_t youkon_set_cost(std::int32_t id, std::int32_t kind, std::int32_t target);
// The set cost of old + delta; 0 for a delta of 0.
std::int32_t youkon_add_cost(std::int32_t id, std::int32_t kind, std::int32_t delta);
// After a change of a spoofer valet's youkon: every other spoofer valet
// takes its kinds 1 to 3, each at least 0 and at most its room.
void spread_valet_youkon(std::int32_t id);

// The youriki cap: the largest of cells 199, 201, ..., 197 + 2N (cells past
// the table's end count 0); 0 when N is 0 or less.
std::int32_t valet_youriki_limit();
// Cell 197 + 2 rank; 0 for a rank of 0 or less or above N.
std::int32_t youriki_rank_threshold(std::int32_t rank);

std::int32_t valet_youriki(std::int32_t id);
// Stores the value clamped to 0..youriki cap unless it equals `current`;
// reports value - current.
std::int32_t set_valet_youriki_value(std::int32_t id, std::int32_t current, std::int32_t value);
std::int32_t set_valet_youriki(std::int32_t id, std::int32_t value);
std::int32_t add_valet_youriki(std::int32_t id, std::int32_t delta);

// The smaller of the largest rank bound of the unit's master entries and
// cell 198; 0 without a master record.
std::int32_t valet_youriki_rank_limit(std::int32_t id);
std::int32_t valet_youriki_rank(std::int32_t id);
// As the value operations, capped by the rank limit.
std::int32_t store_valet_youriki_rank(std::int32_t id, std::int32_t current, std::int32_t rank);
std::int32_t set_valet_youriki_rank(std::int32_t id, std::int32_t rank);
std::int32_t add_valet_youriki_rank(std::int32_t id, std::int32_t delta);
// For a rank of 1 to 15: the skill of the first non-empty rank-bound master
// entry of the unit whose rank is `rank`; 0 otherwise.
std::int32_t valet_youriki_rank_skill(std::int32_t id, std::int32_t rank);

struct youriki_quote_t {
    // 0 nothing to buy or not affordable; 1 the target as asked; -1 the
    // target clamped to the rank limit.
    std::int32_t state = 0;
    std::int32_t price = 0;
    std::int32_t youriki_needed = 0;
    std::int32_t target = 0;
    friend bool operator==(const youriki_quote_t&, const youriki_quote_t&) = default;
};
// The quote of raising the valet's rank from `current` to `target`.
youriki_quote_t youriki_rank_quote(std::int32_t id, std::int32_t current, std::int32_t target);
// From the stored rank by `count` ranks / to `target`.
youriki_quote_t youriki_rank_quote_by(std::int32_t id, std::int32_t count);
youriki_quote_t youriki_rank_quote_to(std::int32_t id, std::int32_t target);

struct youriki_raise_t {
    std::int32_t done = 0;
    bool ok = false;
    friend bool operator==(const youriki_raise_t&, const youriki_raise_t&) = default;
};
// Buys `count` ranks (or up to the rank limit) when the valet's youriki and
// the money suffice: the rank is set, spread to the spoofer family and paid.
youriki_raise_t raise_youriki_rank(std::int32_t id, std::int32_t count);

// For a spoofer unit: every other spoofer valet takes its youriki value and
// rank, each clamped to its own caps.
void spread_valet_youriki(const info::unitinf_t& unit);

// True for the id 0 and for a unit whose flags F lack bit 2; false with the
// bit or without a unit record.
bool youriki_active(std::int32_t id);
// Whether any valet with a non-zero id has a level at or above the valet
// level cap.
bool youriki_check();

}  // namespace tavrin::data
