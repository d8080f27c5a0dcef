// The companion walks: one walk in chain order over the companions of the
// party chain (battle/state/chain_walk.h: an outer walk erases expired
// entries, a nested one skips them), in three shapes, and the members that
// the rules call it through.

#include <algorithm>

#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/chain_walk.h"
#include "battle/state/data/state.h"

namespace tavrin::battle {
namespace {

constexpr std::int32_t group_28 = 0x24000028;
constexpr std::int32_t group_12 = 0x24000012;
constexpr std::int32_t group_21 = 0x24000021;

// `visit` (valet&, true to stop) over the companions; whether it stopped.
template <class Visit>
bool walk_valets(state_t& system, Visit&& visit) {
    // The chain can hold other kinds of unit: the cast gives null for them, and the false answer
    // lets the walk go on without calling `visit`.
    return chain_walk::walk(system, true, [&visit](unit::unit_t& unit) {
        auto* valet = dynamic_cast<unit::valet_unit_t*>(&unit);
        return valet != nullptr && visit(*valet);
    });
}

// The far edges are outside the area: with x0 = 4 and x1 = 6 the columns 4 and 5 are in and 6 is
// not.
bool contains(const unit::cell_rect_t& area, std::int32_t x, std::int32_t y) {
    return area.x0 <= x && x < area.x1 && area.y0 <= y && y < area.y1;
}

// The static cast needs no check, because the argument is already a valet.
std::shared_ptr<unit::valet_unit_t> shared_valet(unit::valet_unit_t& valet) {
    return std::static_pointer_cast<unit::valet_unit_t>(valet.shared_unit());
}

}  // namespace

// The inner answer is always false, so no visitor can end this walk early.
void state_t::for_each_valet(visitor_ref<void(unit::valet_unit_t&)> visitor) {
    walk_valets(*this, [&visitor](unit::valet_unit_t& valet) {
        visitor(valet);
        return false;
    });
}

// The walk ends at the first true answer; the companions after it are not visited.
bool state_t::any_valet(visitor_ref<bool(unit::valet_unit_t&)> visitor) {
    return walk_valets(*this, [&visitor](unit::valet_unit_t& valet) { return visitor(valet); });
}

// Each answer overwrites `found`, and the first one that is not null ends the walk. The result is
// therefore that answer, or null when every visitor call gave null.
state_t::valet_ptr state_t::any_valet_unit(visitor_ref<valet_ptr(unit::valet_unit_t&)> visitor) {
    valet_ptr found;
    walk_valets(*this, [&](unit::valet_unit_t& valet) {
        found = visitor(valet);
        return found != nullptr;
    });
    return found;
}

// `bound` goes both in and out: it ends as the order of the last valet taken, or unchanged when
// none was. Starting from 9, a valet of order 4 answered with 1 lowers it to 4, and from then on
// valets of order 4 or above are passed over without asking the visitor.
state_t::valet_ptr state_t::find_valet_below(
    std::uint32_t& bound, visitor_ref<std::int32_t(unit::valet_unit_t&)> visitor) {
    valet_ptr chosen;
    walk_valets(*this, [&](unit::valet_unit_t& valet) {
        if (valet.chain_key.order >= bound) {
            return false;
        }
        const std::int32_t answer = visitor(valet);
        // An answer of 0 ends the whole walk but keeps the valet chosen so far; 1 takes this
        // valet, and other values pass it over.
        if (answer == 0) {
            return true;
        }
        if (answer == 1) {
            bound = valet.chain_key.order;
            chosen = shared_valet(valet);
        }
        return false;
    });
    return chosen;
}

std::vector<std::array<std::int32_t, 2>> state_t::valet_cells() {
    std::vector<std::array<std::int32_t, 2>> cells;
    for_each_valet([&cells](unit::valet_unit_t& valet) {
        cells.push_back({valet.footprint.x0, valet.footprint.y0});
    });
    return cells;
}

std::vector<state_t::valet_ptr> state_t::collect_valets() {
    std::vector<valet_ptr> out;
    for_each_valet([&out](unit::valet_unit_t& valet) { out.push_back(shared_valet(valet)); });
    return out;
}

// The pointers own nothing, so they must not be kept longer than the units live; collect_valets
// gives owning ones.
std::vector<unit::valet_unit_t*> state_t::collect_valet_pointers() {
    std::vector<unit::valet_unit_t*> out;
    for_each_valet([&out](unit::valet_unit_t& valet) { out.push_back(&valet); });
    return out;
}

void state_t::collect_live_valet_ids(std::vector<std::int32_t>& out) {
    for_each_valet([&out](unit::valet_unit_t& valet) {
        // The test is on the raw HP, so 0.5 does not count as live. The serials are added behind
        // what `out` already holds, since it is not cleared here.
        if (valet.raw_hp() >= 1.0) {
            out.push_back(static_cast<std::int32_t>(valet.serial));
        }
    });
}

// The set sorts by pointer, so the chain order of the walk is lost in the result.
std::set<state_t::valet_ptr> state_t::collect_live_valet_set() {
    std::set<valet_ptr> out;
    for_each_valet([&out](unit::valet_unit_t& valet) {
        if (valet.is_alive()) {
            out.insert(shared_valet(valet));
        }
    });
    return out;
}

// Where several live valets cover the cell, the first in chain order is given.
state_t::valet_ptr state_t::valet_at(std::int32_t x, std::int32_t y) {
    return any_valet_unit([x, y](unit::valet_unit_t& valet) -> valet_ptr {
        return valet.is_alive() && contains(valet.footprint, x, y) ? shared_valet(valet) : nullptr;
    });
}

// Unlike valet_at, this does not ask whether the valet is alive, so the two can differ on the same
// cell.
bool state_t::any_valet_at(std::int32_t x, std::int32_t y) {
    return any_valet([x, y](unit::valet_unit_t& valet) { return contains(valet.footprint, x, y); });
}

// Numbering goes on from the caller's counter: with 3 and two valets they get 4 and 5, and the
// counter is left at 5. A valet already in `numbers` keeps its old number, though the counter
// still moves on for it.
void state_t::number_valets(std::int32_t& counter, std::map<valet_ptr, std::int32_t>& numbers) {
    for_each_valet([&](unit::valet_unit_t& valet) {
        const std::int32_t number = ++counter;
        numbers.emplace(shared_valet(valet), number);
    });
}

bool state_t::any_valet_with_group() {
    return any_valet([](unit::valet_unit_t& valet) { return valet.has_group(group_28); });
}

// The walk comes first, and `fallback` decides the answer when no valet has either group.
bool state_t::any_valet_with_groups(bool fallback) {
    return any_valet([](unit::valet_unit_t& valet) {
               return valet.has_group(group_12) || valet.has_group(group_21);
           }) ||
           fallback;
}

// Two units share a cell when the near corners of their footprints are equal; their sizes are not
// compared. The unit itself is left out by its address, so it may be a valet or any other kind.
std::vector<state_t::valet_ptr> state_t::collect_valets_on_cell(const unit::unit_t& unit) {
    std::vector<valet_ptr> out;
    for_each_valet([&](unit::valet_unit_t& valet) {
        if (&valet != &unit && valet.footprint.x0 == unit.footprint.x0 &&
            valet.footprint.y0 == unit.footprint.y0) {
            out.push_back(shared_valet(valet));
        }
    });
    return out;
}

bool state_t::any_other_valet_on_cell(const unit::unit_t& unit) {
    return any_valet([&unit](unit::valet_unit_t& valet) {
        return &valet != &unit && valet.footprint.x0 == unit.footprint.x0 &&
               valet.footprint.y0 == unit.footprint.y0;
    });
}

// The unit's area is widened by `margin` on each side and must overlap the valet's. For a unit on
// columns 4 to 5 (x1 exclusive) and margin 2, a valet one cell wide counts from column 2 to column
// 6. Valets free for a command are left out.
bool state_t::any_engaged_valet_near(const unit::unit_t& unit, std::int32_t margin) {
    const auto& u = unit.footprint;
    return any_valet([&u, margin](unit::valet_unit_t& valet) {
        const auto& v = valet.footprint;
        return !valet.is_free_for_command() && v.x0 < u.x1 + margin && u.x0 - margin < v.x1 &&
               v.y0 < u.y1 + margin && u.y0 - margin < v.y1;
    });
}

// The minima are lowered from the values the caller passes in, so these must start high enough;
// without valets they stay as they are. `a` is skipped for both minima. `b` is not, so if it is a
// valet of the chain, min_b falls to 0.
void state_t::nearest_valet_distances(const unit::unit_t& a, const unit::unit_t& b,
                                      std::int64_t& min_a, std::int64_t& min_b) {
    const auto squared = [](const unit::unit_t& p, const unit::unit_t& q) {
        // Widened before the subtraction, so that two far coordinates do not wrap in 32 bits. The
        // distance stays squared: offsets of 3 and 4 give 25.
        const std::int64_t dx = std::int64_t{p.footprint.x0} - q.footprint.x0;
        const std::int64_t dy = std::int64_t{p.footprint.y0} - q.footprint.y0;
        return dx * dx + dy * dy;
    };
    for_each_valet([&](unit::valet_unit_t& valet) {
        if (&valet == &a) {
            return;
        }
        min_a = std::min(min_a, squared(valet, a));
        min_b = std::min(min_b, squared(valet, b));
    });
}

}  // namespace tavrin::battle
