#pragma once

// The range previews of the skill and bag menus: which cells a skill would
// reach (orange point marks), where it would aim (yellow point marks), which
// units it would hit (pulsing boxes) and, for a line skill used from the
// bag, the arrow in the player's facing. The marks are overlays of the floor
// implementation (field/floor/overlay_port.h) and the arrow is a node of the
// presentation; the menu keeps them alive by holding the returned holder.
//
// Cells are {x, y}; every list handed out is in row order (by y, then x)
// without duplicates unless said otherwise. Previews change nothing in the
// battle: the units hidden for one preview stand on their cells again when
// it returns, also when it throws.
//
// User-interface thread only; nothing else may touch unit cells while a
// preview runs.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/math/d3dx_math.h"
#include "base/math/horizontal.h"
#include "battle/rules/outcome/outcome.h"
#include "battle/rules/outcome/skill_seed.h"
#include "battle/rules/range/range_request.h"
#include "battle/rules/shared/area.h"
#include "gamedata/io/game_io.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::stratum {
class overlay_port_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle {

class system_t;

// The colours of the marks (ARGB).
namespace preview_colour {
inline constexpr std::uint32_t reach = 0xFFFF8000u;
inline constexpr std::uint32_t aim = 0xFFFFFF00u;
}  // namespace preview_colour

// What the player can see: the room of its cell (-1 outside rooms) and its
// sight.
struct preview_view_t {
    std::int32_t room = -1;
    std::int32_t radius = 0;
    bool unlimited = false;
};

// The player's view as previews use it: only when the room of the player's
// cell is -1 or its sight is unlimited; otherwise (and without a player)
// none, and every unit counts as seen.
std::optional<preview_view_t> preview_view_of(system_t& system);

// Whether the player sees `unit` under `view`: unlimited sight sees every
// unit, else the room and range test of the perception rules.
bool preview_sees(const unit::unit_t& player, const unit::unit_t& unit, const preview_view_t& view);

// A unit moved off the grid for a preview and the top-left cell it stood on.
struct hidden_unit_t {
    std::shared_ptr<unit::unit_t> unit;
    horizontal_t<std::int32_t> cell{};
};

// Where hidden units stand: this cell in both axes, ends this plus the size.
inline constexpr std::int32_t off_grid_cell = 0x4FFF6;

// The hiding pass (needs a player and a view, else hides nothing): the
// candidates are, with bit 0x20 of byte 82, the units whose party byte is
// 0, else, with bit 0x08 of byte 83, the units whose party byte has bit 0
// clear; every candidate the player does not see, in serial order, is
// moved off the grid.
std::vector<hidden_unit_t> hide_unseen_units(system_t& system, const info::skillinf_t& skill,
                                             const preview_view_t* view);
// Each unit back on its cell, its footprint's ends the cell plus its size.
void restore_hidden_units(const std::vector<hidden_unit_t>& hidden);
// Hides, runs `body`, restores: on every exit, also when `body` throws.
void with_unseen_units_hidden(system_t& system, const info::skillinf_t& skill,
                              const preview_view_t* view, const std::function<void()>& body);

// One skill outcome a preview asks for, used by the player: the record, its
// range request, line flag, facing and seed, computed with empty placements
// allowed, no view override, as a preview; with `plain` the plain preview
// outcome of the record in the facing (request, flag and seed unused).
struct preview_outcome_call_t {
    const info::skillinf_t* skill = nullptr;
    logic::range_request_t request;
    bool in_line = false;
    std::int32_t facing = 0;
    logic::skill_seed_t seed;
    bool plain = false;
};
using preview_outcome_fn =
    std::function<logic::skill_outcome_t(const preview_outcome_call_t&, unit::unit_t& user)>;
// The battle's own computation of a call.
logic::skill_outcome_t computed_preview_outcome(const preview_outcome_call_t& call,
                                                unit::unit_t& user);

// What a preview marks.
struct preview_cells_t {
    // The range cells that are not aim cells, then a formation's placement
    // cells that are not aim cells (appended, so not sorted with the rest).
    logic::area_t reach;
    logic::area_t aim;
    // The footprints of the units hit, then a formation's placement cells.
    logic::area_t targets;
    // Some reach cell, or else some aim cell, lies more than one row below
    // the player.
    bool extends_below = false;
};

// The cells of the preview of `skill` used by the player in its facing:
// `item_skill` is the used item's own skill record (may be null), `item_flag`
// sends the range to the reach list instead of the aim list, `view` (may be
// null) limits the targets to the units seen; `outcome` computes the
// outcomes. None without a player.
std::optional<preview_cells_t> range_preview_cells(
    system_t& system, const info::skillinf_t& skill, const info::skillinf_t* item_skill,
    bool item_flag, const preview_view_t* view,
    const preview_outcome_fn& outcome = computed_preview_outcome);

// The holder's array: {the whole grid, reach marks, aim marks, target boxes}.
using preview_overlays_t = std::array<std::shared_ptr<void>, 4>;

// The marks of `cells` through `port` (null: no overlay, the caller logged
// that) on the battle's floor. The holder is the array, or null when no
// overlay was made.
camp::range_preview_t build_range_preview(system_t& system, stratum::overlay_port_t* port,
                                          const preview_cells_t& cells);

// The line arrow of a type-1 skill for the player; none for another type or
// without a player or a floor.
struct line_arrow_t {
    D3DXVECTOR3 start{};
    D3DXVECTOR3 end{};
    float arc = 0.0f;
    // The player faces south-east, south or south-west.
    bool faces_below = false;
};
std::optional<line_arrow_t> line_arrow(system_t& system, const info::skillinf_t& skill);

// The line step on a finished preview: the arrow made through the battle's
// facade; when it exists the holder becomes {previous holder, arrow}; facing
// below sets extends_below.
void add_line_arrow(system_t& system, const info::skillinf_t& skill,
                    camp::range_preview_t& preview);

}  // namespace tavrin::battle
