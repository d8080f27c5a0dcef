/*
 * Turns a stored use mark into a warp: the filling constructors set origin, destination and linked
 * units, make_warping hands out one shared object carrying them, and unit_test, skill_test and
 * warp_filter narrow what the mover may do. The record holds its units weakly, so a query locks
 * them again and treats a dead one as no match. A warping object takes its places and links when
 * it is made, so later changes to the record's fields do not reach one that is still alive. The
 * use flags are rolled apart from the record, on a stream of the dungeon.
 */
#include "battle/rules/logic/action/relocation.h"

#include <algorithm>
#include <cstdlib>

#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/shared/warp_completion.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/rules/unit/warping.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/config.h"
#include "tlib/info_tables.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t confusion_kind = 26;
constexpr std::int32_t view_kind = 132;
constexpr std::int32_t confusion_cell = 31;
constexpr double confusion_default = 0.5;

bool warp_skill_bits(const info::skillinf_t& skill) {
    return (skill.flags_e() & 0x20u) != 0 && (skill.flags_c() & 0x02u) == 0;
}

warp_place_t place_of(const unit::unit_t& unit) {
    const auto area = unit.area();
    return {area.x0, area.y0, unit.dir};
}

}  // namespace

warp_place_t decode_cell_index(std::int32_t index, std::int32_t facing, std::int32_t width,
                               std::int32_t height) {
    // The product is taken in 64 bits so that a large width and height cannot overflow. A
    // non-positive side gives 0 cells, so each index is then out of range and the division by the
    // width below is not reached.
    const std::uint64_t cells = width > 0 && height > 0 ? static_cast<std::uint64_t>(width) *
                                                              static_cast<std::uint64_t>(height)
                                                        : 0;
    // Read as unsigned, -1 becomes 4294967295, so the one comparison refuses negative and too
    // large indices alike.
    const std::uint32_t i = static_cast<std::uint32_t>(index);
    if (i >= cells) {
        return {unset_coordinate, unset_coordinate, facing};
    }
    const std::uint32_t w = static_cast<std::uint32_t>(width);
    // On a floor 10 wide and 8 high, index 25 gives x = 5, y = 2; index 80 was already refused
    // above.
    return {static_cast<std::int32_t>(i % w), static_cast<std::int32_t>(i / w), facing};
}

warpable_t::warpable_t(data::dungeon2_state_t& dungeon) : dungeon(&dungeon) {}

warpable_t::warpable_t(data::dungeon2_state_t& dungeon, std::int32_t width, std::int32_t height,
                       const std::shared_ptr<unit::unit_t>& owner,
                       const std::shared_ptr<unit::unit_t>& mover)
    : dungeon(&dungeon) {
    if (owner != nullptr) {
        const std::optional<data::use_place_t> mark =
            data::companion_mark(dungeon, owner->record_id());
        // The owner's own cell is the fallback for an absent mark alone. A mark whose index lies
        // off the floor still counts and leaves the coordinates unset.
        destination = mark.has_value() ? decode_cell_index(mark->cell, mark->facing, width, height)
                                       : place_of(*owner);
    }
    if (mover != nullptr) {
        home = place_of(*mover);
    }
    place_owner = owner;
    partner = owner;
    unit = mover;
    free = false;
    warp = true;
}

warpable_t::warpable_t(at_use_mark_t, data::dungeon2_state_t& dungeon, std::int32_t width,
                       std::int32_t height, const std::shared_ptr<unit::object_t>& place,
                       const std::shared_ptr<unit::unit_t>& mover)
    : dungeon(&dungeon) {
    const data::use_place_t mark = data::use_mark(dungeon);
    destination = decode_cell_index(mark.cell, mark.facing, width, height);
    if (mover != nullptr) {
        home = place_of(*mover);
    }
    // The partner stays empty here, unlike in the companion form, so unit_test answers false for
    // such a record unless a partner is set afterwards.
    place_owner = place;
    unit = mover;
    free = false;
    warp = true;
}

warpable_t::~warpable_t() = default;

// A record without a warp in force yields null and registers nothing with the unit.
std::shared_ptr<warping_t> warpable_t::warping_object() {
    return warp ? make_warping() : nullptr;
}

std::shared_ptr<warping_t> warpable_t::make_warping() {
    // 1.
    if (std::shared_ptr<warping_t> live = warping.lock()) {
        return live;
    }
    // 2.
    auto made = std::make_shared<completing_warping_t>(warping_t::home_t{home.x, home.y, home.dir});
    made->destination = {destination.x, destination.y, destination.dir};
    made->partner = partner;
    // The links are handed over as weak pointers, so the warping object does not prolong the life
    // of either unit.
    made->unit = unit;
    // 3.
    warping = made;
    // 4.
    if (std::shared_ptr<unit::unit_t> relocated = unit.lock()) {
        auto& list = relocated->warps;
        // The loop stops at the first living entry from the back; expired entries further forward
        // stay in the list, so its readers must expect them.
        while (!list.empty() && list.back().expired()) {
            list.pop_back();
        }
        // Both the record and this list refer to the object weakly. The caller's pointer is what
        // keeps it alive, and once that goes the next call makes and registers a new object.
        list.push_back(made);
    }
    return made;
}

unit::unit_t* warpable_t::linked_unit(const unit::unit_t* candidate) const {
    std::shared_ptr<unit::unit_t> linked = unit.lock();
    // The local lock ends with the return, so the raw pointer is valid just as long as someone
    // else owns the unit.
    return linked != nullptr && linked.get() == candidate ? linked.get() : nullptr;
}

bool warpable_t::unit_test(const unit::unit_t& candidate, std::int32_t listeners) const {
    // 1.
    if (linked_unit(&candidate) == nullptr || dungeon == nullptr) {
        return false;
    }
    // 2.
    const std::shared_ptr<unit::unit_t> p = partner.lock();
    if (p == nullptr || !p->is_alive()) {
        return false;
    }
    // 3.
    const logic::ai_t* ai = candidate.ai.get();
    // The partner's ally bit picks the source: the single use mark with the first step counter and
    // turn_a, or the relocation map with the second counter and turn_b. An equal counter refuses
    // the candidate; one without an ai skips that comparison.
    if ((p->side.ally & 0x01u) != 0) {
        if (!data::use_mark_set(*dungeon) ||
            (ai != nullptr && data::first_step_counter(*dungeon) == ai->turn_a)) {
            return false;
        }
    } else if (!data::in_relocation_map(*dungeon, p->record_id()) ||
               (ai != nullptr && data::second_step_counter(*dungeon) == ai->turn_b)) {
        return false;
    }
    // 4.
    const auto a = p->area();
    const auto b = candidate.area();
    // The distance is the larger of the two axis differences between the footprint origins,
    // whatever the sizes. Origins {10, 10} and {13, 8} give max(3, 2) = 3, which passes for 3
    // listeners and fails for 2.
    const std::int64_t dx = std::llabs(std::int64_t{a.x0} - b.x0);
    const std::int64_t dy = std::llabs(std::int64_t{a.y0} - b.y0);
    if (std::max(dx, dy) > listeners) {
        return false;
    }
    // 5.
    return !candidate.has_group(0x24000003) && !candidate.has_group(0x24000006) &&
           !candidate.has_group(0x24000007);
}

bool warpable_t::skill_test(const unit::unit_t&, const info::skillinf_t& skill) const {
    return free || warp_skill_bits(skill);
}

// Unlike skill_test this ignores `free`, so a fresh record filters candidates just as strictly as
// a warp does.
void warpable_t::warp_filter(std::vector<skill_candidate_t>& candidates) const {
    std::erase_if(candidates, [](const skill_candidate_t& candidate) {
        if (!candidate.entry) {
            return true;
        }
        const info::skillinf_t* skill = info::find_skillinf(candidate.entry.skill_id());
        return skill == nullptr || !warp_skill_bits(*skill);
    });
}

use_flags_t roll_use_flags(unit::unit_t& unit, const use_context_t& use) {
    // 1.
    use_flags_t flags;
    // 2.
    if ((unit.side.ally & 0x01u) != 0) {
        const info::skillinf_t* first = use.skill;
        if (first == nullptr || use.shown_skill != nullptr ||
            ((first->flags_e() & 0x80u) == 0 && (first->flags_b() & 0x40u) == 0)) {
            // Leaving here comes before the confusion roll, so a refused use draws nothing from
            // the stream.
            return flags;
        }
    }
    // 3.
    if (unit.has_passive(confusion_kind) && unit.system != nullptr &&
        unit.system->game() != nullptr) {
        data::dungeon_state_t& dungeon = unit.system->game()->dungeon_for_change();
        const double x = config::get_double(confusion_cell, confusion_default);
        data::dungeon_stream_t stream = data::use_roll_stream(dungeon);
        flags.confused = stream.chance(x);
    }
    // 4.
    if (unit.has_passive(view_kind)) {
        flags.view = true;
    }
    return flags;
}

}  // namespace tavrin::battle::logic
