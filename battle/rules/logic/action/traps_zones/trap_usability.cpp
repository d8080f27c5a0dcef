// The decision-code tests of the ring traps (kind 59) and of the usage rate
// (kind 65).

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/string.h"
#include "battle/rules/logic/action/execute/act_callbacks.h"
#include "battle/rules/logic/action/traps_zones/trap_zone_actions.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/params.h"
#include "tlib/skill_record.h"
#include "tlib/tdl_node.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t usability_worth = 0;
constexpr std::int32_t usability_not = 1;
constexpr std::int32_t usability_never = 2;
// Byte 71 bit 2 of a trap's record: the kind-59 test watches it.
constexpr std::uint8_t watched_trap_bit = 0x04;
constexpr std::uint32_t usage_para_flag = 0x00800000u;

// H: some watched trap lies on the floor and every one is still hidden.
bool watched_traps_hidden(const state_t& system) {
    // Without a floor object list the answer is the same as for a floor with no watched trap.
    if (system.lowers == nullptr) {
        return false;
    }
    bool any = false;
    for (const lower_list_t::entry_t& entry : system.lowers->entries()) {
        // The cast gives null for an empty entry as well as for an object that is no trap, so both
        // drop out in the next test.
        const auto* trap = dynamic_cast<const unit::ltrap_t*>(entry.object.get());
        if (trap == nullptr || trap->record == nullptr ||
            (trap->record->u8_at(71) & watched_trap_bit) == 0) {
            continue;
        }
        if (!trap->hidden) {
            // One revealed watched trap settles the answer, whatever the rest of the list holds.
            return false;
        }
        any = true;
    }
    return any;
}

// The member `key` of an object node, or null.
const tdl::node_t* usage_member(const tdl::node_t& node, const char* key) {
    const tdl::object_t* object = node.object();
    if (object == nullptr) {
        return nullptr;
    }
    const auto found = object->find(basic_string_t<char>(key));
    return found != object->end() ? &found->second : nullptr;
}

// The value of `key` for the input `input()` (asked only when the key is
// there), or `def`.
template <class Input>
double usage_value(const tdl::node_t& usage, const char* key, double def, Input input) {
    if (usage_member(usage, key) == nullptr) {
        return def;
    }
    const std::uint32_t value = input();
    // Inputs are unsigned but the index is signed; capping at 0x7FFFFFFF keeps a huge value from
    // turning into a negative index.
    const auto index = static_cast<std::int32_t>(std::min<std::uint32_t>(value, 0x7FFFFFFFu));
    return info::para_number_at(usage, key, index, def);
}

}  // namespace

std::int32_t ring_trap_usability(unit::unit_t& acting, unit::unit_t&, const info::skillinf_t& row,
                                 std::int32_t) {
    // Neither the target nor the mode plays a part. A unit without a battle system counts as "not
    // hidden", as does a floor without watched traps: row word 0 then answers 2, a non-zero word
    // 0.
    const bool hidden = acting.system != nullptr && watched_traps_hidden(*acting.system);
    if (row.i16_at(32) == 0) {
        return hidden ? usability_worth : usability_never;
    }
    return hidden ? usability_never : usability_worth;
}

std::int32_t usage_rate_usability(unit::unit_t& acting, unit::unit_t&, const info::skillinf_t& row,
                                  std::int32_t mode) {
    // 1.
    if (mode != 0) {
        // A non-zero mode is answered before anything is looked up or drawn, so the decision
        // stream does not move.
        return mode == 1 ? usability_worth : usability_not;
    }
    // 2.
    const std::int32_t id = row.i32_at(32) != 0 ? row.i32_at(32) : row.id();
    // The row's int 32 names the parameter record when it is set, else the row's own id does. The
    // flag bit is cleared for the lookup: 0x00800005 looks up 0x00000005.
    const tdl::node_t& para = info::find_para(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(id) & ~usage_para_flag));
    const tdl::node_t* usage = usage_member(para, "usage-rate");
    // A row without usable rates is always worth using; this too returns before the stream moves.
    if (usage == nullptr || !usage->is_object()) {
        return usability_worth;
    }
    // 3. Only computer-controlled units have the decision stream; the
    // decision code runs this test for no other unit.
    auto* npc = dynamic_cast<unit::npc_unit_t*>(&acting);
    ai_t* ai = npc != nullptr ? ai_of(*npc) : nullptr;
    if (ai == nullptr) {
        return usability_worth;
    }
    // The state is copied before the stored stream steps. The stream therefore advances exactly
    // once per evaluation from here on, however many of the tests below run and whichever of them
    // returns.
    const Xorshift::xorshift_t<64> state = ai->stream[0];
    ai->stream[0].step();
    const auto chance_from_state = [&state](double p) {
        // Each test starts from the same saved state instead of carrying on the sequence. The
        // results are therefore not independent draws, and adding or reordering tests does not
        // change what another one draws.
        Xorshift::xorshift_t<64> fresh = state;
        return tavrin::chance(fresh, p);
    };
    // 4.
    const double life = info::para_number(*usage, "life", 0.0);
    // A missing or zero "life" switches this test off. Otherwise the ratio must be below the limit
    // to go on: with a limit of 0.5, 60 of 100 gives 0.6 and the answer is 1. The divisor is at
    // least 1, so a maximum of 0 cannot divide by zero.
    if (life > 0.0) {
        const double max_hp = acting.max_hp();
        if (acting.clamp_to_hp(max_hp) / std::max(max_hp, 1.0) >= life) {
            return usability_not;
        }
    }
    // 5.
    const double a =
        usage_value(*usage, "distance", 1.0, [&acting] { return player_distance(acting); });
    // 6.
    const double b = usage_value(*usage, "friendly-unit", 0.0,
                                 [&acting] { return friendly_unit_count(acting); });
    // A rate of 0, the default without the key, skips the test altogether. With b = 0.4 and a =
    // 0.5 the chance tested is 0.2.
    if (b > 0.0 && chance_from_state(b * a)) {
        return usability_worth;
    }
    // 7, 8.
    const double c = usage_value(*usage, "trap", 0.0, [&acting] {
        return acting.system != nullptr ? trap_count(*acting.system) : 0u;
    });
    if (c > 0.0 && !chance_from_state(c * a)) {
        return usability_worth;
    }
    const double d = usage_value(*usage, "ignited-trap", 0.0, [&acting] {
        return acting.system != nullptr ? ignited_trap_count(*acting.system) : 0u;
    });
    if (d > 0.0 && chance_from_state(d * a)) {
        return usability_worth;
    }
    return usability_not;
}

}  // namespace tavrin::battle::logic
