// The decision code's tests of the call family (0 usable, 2 not).

#include <algorithm>
#include <cstdint>

#include "battle/rules/logic/action/calls/call_actions.h"
#include "battle/rules/logic/action/calls/call_shared.h"
#include "battle/rules/logic/action/calls/scatter.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/drops.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t usable = 0;
constexpr std::int32_t not_usable = 2;

// v against one uniform draw of the user's decision state: usable when v
// is at least 1 or above the draw; v of 0 or less (or NaN) never draws.
// Mended: a user without a decision state is never usable when a draw is
// needed.
std::int32_t weight_test(unit::unit_t& user, double v) {
    // A certain result makes no draw, so the stored stream stays where it was.
    if (v >= 1.0) {
        return usable;
    }
    // Written as a negated comparison so that NaN ends here too. The type test guards the
    // dereference of ai_of below.
    if (!(v > 0.0) || dynamic_cast<unit::npc_unit_t*>(&user) == nullptr) {
        return not_usable;
    }
    // Draws from the stored stream itself, so the test moves the numbers a later use will copy.
    // With v = 0.25, a draw of 0.2 is usable and one of 0.25 is not.
    return v > call_test_stream(*ai_of(user)).uniform_real() ? usable : not_usable;
}

}  // namespace

std::int32_t e_summon_usability(unit::unit_t& user, unit::unit_t&, const info::skillinf_t& row,
                                std::int32_t) {
    const std::int32_t limit = row.i32_at(44);
    // A user outside a battle has no units to count, and the row stays usable.
    if (limit == 0x7FFFFFFF || user.system == nullptr) {
        return usable;
    }
    std::int64_t count = 0;
    for (const auto& [serial, u] : user.system->units) {
        if (u != nullptr && u->side.foe != 0 && call_living_unit(*u)) {
            ++count;
        }
    }
    // The limit itself still passes: with a limit of 3, three living units allow the summon and
    // four refuse it.
    return count > limit ? not_usable : usable;
}

std::int32_t y_summon_usability(unit::unit_t& user, unit::unit_t&, const info::skillinf_t& row,
                                std::int32_t) {
    if (user.system == nullptr || user.system->game() == nullptr ||
        user.system->game()->mode_state().special_flag) {
        return not_usable;
    }
    const data::dungeon_state_t& dungeon = user.system->game()->dungeon();
    // The use counter comes before the companion test, so a called companion cannot allow a second
    // ring summon.
    if (data::ring_summon_uses(dungeon) >= 1) {
        return not_usable;
    }
    if (data::called_companion(dungeon)) {
        return usable;
    }
    const double max_hp = user.max_hp();
    // The divisor is held to at least 1, so a maximum of 0 cannot divide by zero; HP above the
    // maximum counts as full.
    const double r = std::min(user.raw_hp(), max_hp) / std::max(1.0, max_hp);
    double v = 0.0;
    // With a maximum of 100, 30 HP reads offset 56, 50 HP reads offset 52, and 67 HP or more is
    // refused without a draw.
    if (r < 1.0 / 3.0) {
        v = row.f32_at(56);
    } else if (r < 2.0 / 3.0) {
        v = row.f32_at(52);
    } else {
        return not_usable;
    }
    return weight_test(user, v);
}

std::int32_t z_summon_usability(unit::unit_t& user, unit::unit_t&, const info::skillinf_t& row,
                                std::int32_t) {
    if (user.system == nullptr) {
        return not_usable;
    }
    std::int32_t c = 0;
    for (const auto& [serial, u] : user.system->units) {
        // Only bit 0 of the side counts here, while the kind-41 test accepts any nonzero value.
        if (u != nullptr && (u->side.foe & 0x01) != 0 && call_living_unit(*u)) {
            ++c;
        }
    }
    const double a = row.f32_at(52);
    const double b = row.f32_at(56);
    // With no such unit alive, a weight of 1 or more at offset 56 decides at once, before the
    // ceiling is read.
    if (c <= 0 && b >= 1.0) {
        return usable;
    }
    if (c > row.u8_at(37)) {
        return not_usable;
    }
    const std::int32_t full = row.u8_at(39);
    // t falls from 1 with no units to 0 at `full` units, so v runs from b to a. With a = 0.2, b =
    // 0.8, full = 4 and c = 1, t is 0.75 and v is 0.65. Above `full`, t turns negative and v goes
    // beyond a. A `full` of 0 leaves v at b for every count.
    const double t = full == 0 ? 1.0 : 1.0 - static_cast<double>(c) / full;
    const double v = a == b ? a : a + (b - a) * t;
    return weight_test(user, v);
}

// Counts living enemy-side units of the one record named at offset 32, without the record flag
// test of call_living_unit. A count equal to offset 44 is still usable.
std::int32_t take_bomb_usability(unit::unit_t& user, unit::unit_t&, const info::skillinf_t& row,
                                 std::int32_t) {
    if (user.system == nullptr) {
        return usable;
    }
    std::int64_t count = 0;
    for (const auto& [serial, u] : user.system->units) {
        if (u != nullptr && u->side.foe != 0 && u->raw_hp() >= 1.0 &&
            u->record_id() == row.i32_at(32)) {
            ++count;
        }
    }
    return count > row.i32_at(44) ? not_usable : usable;
}

std::int32_t scatter_foot_usability(unit::unit_t& user, unit::unit_t&, const info::skillinf_t& row,
                                    std::int32_t) {
    if (user.system == nullptr || user.system->lowers == nullptr) {
        return usable;
    }
    // Floor objects are matched by record id alone; neither side nor HP plays a part.
    std::int64_t count = 0;
    for (const lower_list_t::entry_t& entry : user.system->lowers->entries()) {
        if (entry.object != nullptr && entry.object->record != nullptr &&
            entry.object->record->id() == row.i32_at(32)) {
            ++count;
        }
    }
    return count > row.i32_at(44) ? not_usable : usable;
}

}  // namespace tavrin::battle::logic
