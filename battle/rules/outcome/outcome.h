#pragma once

// Which floor cells one use of a skill covers and which units it reaches:
// the skill outcome record, a list of placements {rectangle aimed at, cells
// covered there, units found on them}. No hit is rolled here.
//
// A skill names two shapes of the range table: its aim range (where it may
// be aimed, around the user) and its spread range (what one aimed cell
// covers, around that cell). Reserved ids stand for shapes the computation
// builds itself:
//   aim    0x220000F0 every open cell, F5 the same without the user's cells,
//          FB the dungeon record's marked cells, F8 the party's cells, FA
//          the player's cell and the party's, FC the live party members
//          without passive 131, FD the centre of the floor objects named by
//          kind-164 rows
//   spread 0x220000F0/FD the whole area at once, F9 around the party's
//          cells, F6/F7 one cell drawn from the seed, F2 the extreme cell,
//          0/F1 one placement per target, others one per aimed cell
//
// Cells are {x, y} pairs like the areas' (battle/rules/shared/area.h); a cell with
// a coordinate 0x80000000 is unset: its distances are NaN, so it is never
// the nearest or the farthest. Squared distances are floats measured from
// the centre of the user's footprint.
//
// Shared state touched: the treatment stack (a scope held for the call in
// the nearest-target mode), the xorshift128 state handed in (ties of the
// extreme-cell pick; the plain entry points hand in the process-wide one)
// and the order of the floor-object list (refreshed by the kind-163 filter).
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/horizontal.h"
#include "base/math/random.h"
#include "battle/rules/outcome/skill_seed.h"
#include "battle/rules/range/range_request.h"
#include "battle/rules/shared/area.h"

struct D3DXVECTOR3;

namespace tavrin::info {
struct skillinf_t;
struct passiveinf_t;
}  // namespace tavrin::info

namespace tavrin::stratum {
class implement_t;
}

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

namespace outcome_id {
inline constexpr std::int32_t all_open = static_cast<std::int32_t>(0x220000F0u);
inline constexpr std::int32_t per_target = static_cast<std::int32_t>(0x220000F1u);
inline constexpr std::int32_t extreme = static_cast<std::int32_t>(0x220000F2u);
inline constexpr std::int32_t all_but_user = static_cast<std::int32_t>(0x220000F5u);
inline constexpr std::int32_t seeded_any = static_cast<std::int32_t>(0x220000F6u);
inline constexpr std::int32_t seeded_target = static_cast<std::int32_t>(0x220000F7u);
inline constexpr std::int32_t party_cells = static_cast<std::int32_t>(0x220000F8u);
inline constexpr std::int32_t around_party = static_cast<std::int32_t>(0x220000F9u);
inline constexpr std::int32_t player_and_party = static_cast<std::int32_t>(0x220000FAu);
inline constexpr std::int32_t marked_cells = static_cast<std::int32_t>(0x220000FBu);
inline constexpr std::int32_t live_party = static_cast<std::int32_t>(0x220000FCu);
inline constexpr std::int32_t object_centre = static_cast<std::int32_t>(0x220000FDu);
// The aim id that stands for the user's basic-attack range.
inline constexpr std::int32_t basic_attack = static_cast<std::int32_t>(0x22FFFFFFu);
}  // namespace outcome_id

// Range-row option bits read here.
namespace outcome_option {
inline constexpr std::uint32_t everyone = 0x2;
inline constexpr std::uint32_t nearest_target = 0x100;
inline constexpr std::uint32_t farthest_cell = 0x2000;
inline constexpr std::uint32_t first_obstacle = 0x4000;
}  // namespace outcome_option

using cell_rect_t = h_rect_t<std::int32_t>;
using outcome_target_t = std::shared_ptr<unit::unit_t>;
using outcome_targets_t = std::vector<outcome_target_t>;

struct outcome_entry_t {
    // A target's footprint, one cell, or the aim rectangle.
    cell_rect_t rect{};
    // The cells the effect covers in this placement.
    area_t cells;
    // The units reached, in collection order.
    outcome_targets_t targets;
};

// One owner; a copy copies the placements and cells element by element and
// the flags, a move leaves the source's vectors empty.
struct skill_outcome_t {
    skill_outcome_t() = default;
    skill_outcome_t(const skill_outcome_t&) = default;
    skill_outcome_t& operator=(const skill_outcome_t&) = default;
    skill_outcome_t(skill_outcome_t&& other) noexcept;
    skill_outcome_t& operator=(skill_outcome_t&& other) noexcept;
    ~skill_outcome_t() = default;

    std::vector<outcome_entry_t> entries;
    // The aim area as finally narrowed.
    area_t cells;
    // The aim row had option bit 8.
    bool nearest_target = false;
    // The aim row had option bit 14.
    bool first_obstacle = false;
    // The aim area does not depend on the facing.
    bool direction_free = false;
};

// What the helpers share with one computation.
struct outcome_context_t {
    outcome_context_t(unit::unit_t& user, const info::skillinf_t& skill, RandomState128& ties)
        : user(user), skill(skill), ties(ties) {}

    unit::unit_t& user;
    const info::skillinf_t& skill;
    // Ties of the extreme-cell pick draw from it.
    RandomState128& ties;
    bool view_override = false;
    bool in_line = false;
    bool allow_empty = false;
    area_t area;
    cell_rect_t rect{};
    bool chosen = false;
    std::int32_t request_id = 0;
    // Z: the spread offsets, laid around an aimed cell.
    offset_list_t spread;
    // U: the kind-59 offsets, laid around the user's origin.
    offset_list_t user_offsets;
    skill_outcome_t record;
};

// The float squared distance from a cell to a point; NaN for an unset cell.
float squared_distance(const offset_t& cell, const horizontal_t<float>& point);

// The cells of a rectangle (exclusive ends), y outer, x inner.
area_t rect_cells(const cell_rect_t& rect);

// The units of the battle, by serial, with raw HP of at least 1.0 that the
// user perceives (kind 3 when `everyone` or the override is set and the
// skill's view mode m is not 0, else m) and whose footprint the cells reach
// (in line with the context's flag). With the override and m = 2 the user
// is left out and kind 3 is used.
outcome_targets_t collect_targets(const outcome_context_t& context, const area_t& cells,
                                  bool everyone);

// The aim rectangle when `chosen`; the one area cell; else the nearest
// (farthest in the nearest-target and first-obstacle modes) area cells
// from the user's centre, one of several drawn from the context's ties
// (next value mod count); `rect` when no cell has a distance.
cell_rect_t pick_extreme_cell(outcome_context_t& context);

// Reduces `cells` (two or more) to the one at an index drawn below their
// count from a copy of `seed` advanced 4 steps.
void seeded_pick(area_t& cells, std::uint64_t seed);

// `cells` already holds c + z for z in Z: adds the user's origin + u for u
// in U, the user's hug partner's cell, then sorts by (y, x) uniquely.
void placement_cells(const outcome_context_t& context, area_t& cells, const offset_t& aimed);
// The same without the partner cell.
void rect_placement_cells(const outcome_context_t& context, area_t& cells, const cell_rect_t& rect);

void add_entry(skill_outcome_t& record, const cell_rect_t& rect, const area_t& cells,
               outcome_targets_t&& targets);
void add_rect_entry(skill_outcome_t& record, const cell_rect_t& rect, outcome_targets_t&& targets);
void add_empty_entry(skill_outcome_t& record, const cell_rect_t& rect);
// One placement per target in order, a held unit and its holder (whose
// footprint holds the held unit's origin) merged into one at the holder's
// footprint, [held, holder].
void add_target_entries(outcome_context_t& context, outcome_targets_t&& targets);
// At most one placement for the aimed cell.
void add_cell_entry(outcome_context_t& context, const offset_t& aimed);

// Kind 163 (p1 = key, p3 = 1): keeps the area cells on which some floor
// object's current record id is p2; refreshes the floor-object list first.
void keep_object_cells(state_t& battle, const info::passiveinf_t& row, std::int32_t key,
                       area_t& area);
// Kind 164 (p1 = key, p3 = 1): appends (x + 0.5, 0, y + 0.5) of every
// floor object whose record id is p2, in list order.
void add_object_points(state_t& battle, const info::passiveinf_t& row, std::int32_t key,
                       std::vector<D3DXVECTOR3>& points);
// Appends the target's footprint cells (y outer, x inner) found in the
// sorted area.
void add_footprint_cells(const area_t& area, area_t& out, const unit::unit_t& target);
// Whether the cell goes: a wall, or on one of the eight lines from the
// origin with a wall strictly between.
bool wall_filter(const stratum::implement_t* floor, const offset_t& origin, const offset_t& cell);
// The kind-59 offsets of a player character for the skill (first matching
// row with a non-empty shape); empty otherwise.
offset_list_t kind59_user_offsets(const outcome_context_t& context, std::int32_t facing);

// The outcome of one use. `request` with range id 0 is derived from the
// skill. `ties` breaks ties of the extreme-cell pick.
skill_outcome_t compute_outcome(const info::skillinf_t& skill, const range_request_t& request,
                                bool in_line, unit::unit_t& user, std::int32_t facing,
                                bool allow_empty, bool view_override, bool preview,
                                skill_seed_t seed, RandomState128& ties);
// The same with the process-wide xorshift128 state.
skill_outcome_t compute_outcome(const info::skillinf_t& skill, const range_request_t& request,
                                bool in_line, unit::unit_t& user, std::int32_t facing,
                                bool allow_empty, bool view_override, bool preview,
                                skill_seed_t seed);

// The computer players' dry run: no request, the skill's line bit, no
// preview, a copy of `seed`.
skill_outcome_t compute_outcome_with_seed(const info::skillinf_t& skill, const skill_seed_t& seed,
                                          unit::unit_t& user, std::int32_t facing, bool allow_empty,
                                          bool view_override);
skill_outcome_t compute_outcome_with_seed(const info::skillinf_t& skill, const skill_seed_t& seed,
                                          unit::unit_t& user, std::int32_t facing, bool allow_empty,
                                          bool view_override, RandomState128& ties);

// What the player is shown: spreads F6, F7 and FD folded into F0, the fixed
// seed (0 for spread 0), allow_empty, no override, preview.
skill_outcome_t preview_skill_outcome(const info::skillinf_t& skill, unit::unit_t& user,
                                      std::int32_t facing);
skill_outcome_t preview_skill_outcome(const info::skillinf_t& skill, unit::unit_t& user,
                                      std::int32_t facing, RandomState128& ties);

}  // namespace tavrin::battle::logic
