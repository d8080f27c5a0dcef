// The battle's bodies that the player's class answers with: finding
// the player (its dynamic type test needs the class), the first party
// member, and the run of adjacent party members. They sit with the class,
// below the registry and the party chain that call them too.

#include <algorithm>
#include <cstdlib>

#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/chain_walk.h"
#include "battle/state/data/state.h"

namespace tavrin::battle {

std::shared_ptr<unit::player_unit_t> state_t::get_player() {
    if (std::shared_ptr<unit::player_unit_t> cached = player_cache.lock()) {
        return cached;
    }
    std::shared_ptr<unit::player_unit_t> found;
    for (const auto& [serial, unit] : units) {
        if (unit != nullptr && (unit->side.ally & unit::side_t::ally_player) != 0) {
            found = std::dynamic_pointer_cast<unit::player_unit_t>(unit);
            break;
        }
    }
    player_cache = found;
    return found;
}

state_t::unit_ptr state_t::first_chain_unit(bool live) {
    unit_ptr found;
    chain_walk::walk(*this, false, [&found, live](unit::unit_t& unit) {
        if (!live || unit.is_alive()) {
            found = unit.shared_unit();
            return true;
        }
        return false;
    });
    return found;
}

}  // namespace tavrin::battle

namespace tavrin::battle::unit {

namespace {

bool apart(const unit_t& a, const unit_t& b) {
    return std::abs(static_cast<std::int64_t>(a.x) - b.x) > 1 ||
           std::abs(static_cast<std::int64_t>(a.y) - b.y) > 1;
}

}  // namespace

has_unit_chain_t::chain_t party_chain_through(const unit_t& unit) {
    has_unit_chain_t::chain_t out;
    if (unit.battle_state == nullptr) {
        return out;
    }
    state_t& battle = *unit.battle_state;
    std::vector<std::shared_ptr<unit_t>> members;
    members.reserve(battle.chain_map.size() + 1);
    const std::shared_ptr<unit_t> player = battle.get_player();
    if (player != nullptr && player->is_alive()) {
        members.push_back(player);
    }
    chain_walk::walk(battle, true, [&members, &player](unit_t& member) {
        if (member.is_alive() && &member != player.get()) {
            members.push_back(member.shared_unit());
        }
        return false;
    });
    auto at = std::find_if(members.begin(), members.end(),
                           [&unit](const auto& member) { return member.get() == &unit; });
    if (at == members.end()) {
        return out;
    }
    // Backward: cut before the first member that stands apart.
    for (auto c = at; c != members.begin(); --c) {
        if (apart(**c, **std::prev(c))) {
            const auto offset = at - c;
            at = members.erase(members.begin(), c) + offset;
            break;
        }
    }
    // Forward from the unit's new place.
    for (auto c = at; std::next(c) != members.end(); ++c) {
        if (apart(**c, **std::next(c))) {
            members.erase(std::next(c), members.end());
            break;
        }
    }
    out.index = static_cast<std::int32_t>(at - members.begin());
    out.units = std::move(members);
    return out;
}

}  // namespace tavrin::battle::unit
