// The party chain: the player and the companions in line order, with the
// indexes by serial and member id, and every walk over it
// (battle/state/chain_walk.h gives the walk protocol).

#include <algorithm>
#include <iterator>

#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/chain_walk.h"
#include "battle/state/data/state.h"

namespace tavrin::battle {
namespace {

// Keeps the party's line in chain_map, an ordered map of weak references that owns no unit. A
// unit's place is recorded in the map key, in its own chain_key and in key_map, and whatever
// changes one must update the others. Registration appends units and normalization rebuilds the
// line after keys have changed, while the queries step along it in key order and skip units that
// are gone. Code here that iterates the map directly holds a depth guard on walk_depth.
constexpr std::int32_t passive_devil_valet = 131;

using chain_map_t = std::map<chain_key_t, std::weak_ptr<unit::unit_t>>;

// The entry of `unit`: under its own key when that entry locks to it,
// otherwise the first entry that does; end() when it is not in the chain.
chain_map_t::iterator find_entry(chain_map_t& chain, const unit::unit_t& unit) {
    // The unit's own key is only a hint: it may have been changed since the entry was made, or
    // name another unit's entry, so the locked pointer is compared before the slower scan is
    // tried.
    const auto own = chain.find(unit.chain_key);
    if (own != chain.end() && own->second.lock().get() == &unit) {
        return own;
    }
    return std::find_if(chain.begin(), chain.end(),
                        [&unit](const auto& entry) { return entry.second.lock().get() == &unit; });
}

// With live false a dead unit qualifies too.
bool qualifies(const unit::unit_t& unit, bool live) {
    return !live || unit.is_alive();
}

}  // namespace

// Registering a unit that is already in the line keeps its place and only refreshes the indexes. A
// new unit keeps its own key if that is free, otherwise it goes behind the greatest key.
void state_t::register_in_party_chain(const unit_ptr& unit) {
    if (unit == nullptr) {
        return;
    }
    chain_walk::depth_guard_t guard(walk_depth);
    if (find_entry(chain_map, *unit) == chain_map.end()) {
        chain_key_t key = unit->chain_key;
        if (chain_map.contains(key)) {
            if (std::prev(chain_map.end())->first.order == 0xFFFFFFFFu) {
                // The next order would wrap to 0 and sort first (or meet a
                // key already taken and lose the unit): the line is numbered
                // again from 0, in its order, before the unit joins it.
                chain_map_t renumbered;
                std::uint32_t order = 0;
                for (const auto& [old_key, member] : chain_map) {
                    const chain_key_t new_key{order++, old_key.tail};
                    // An entry whose unit is gone still takes a number, but there is no unit or
                    // serial to update for it.
                    if (const unit_ptr locked = member.lock()) {
                        locked->chain_key = new_key;
                        key_map[static_cast<std::int32_t>(locked->serial)] = new_key;
                    }
                    renumbered.emplace(new_key, member);
                }
                chain_map = std::move(renumbered);
            }
            // With orders 0, 1, 2 in the line and key 1 already taken, the newcomer gets order 3
            // and the tail flag of the last entry.
            const chain_key_t greatest = std::prev(chain_map.end())->first;
            key = {greatest.order + 1, greatest.tail};
        }
        unit->chain_key = key;
        chain_map.emplace(key, unit);
    }
    const auto serial = static_cast<std::int32_t>(unit->serial);
    key_map[serial] = unit->chain_key;
    chain_serials[serial] = unit;
    // Member id 0 is not indexed, so units without an id do not overwrite one another.
    if (unit->member_id != 0) {
        member_map[unit->member_id] = unit;
    }
}

void state_t::normalize_party_chain() {
    chain_walk::depth_guard_t guard(walk_depth);
    std::vector<unit_ptr> members;
    for (const auto& [key, member] : chain_map) {
        if (unit_ptr locked = member.lock()) {
            members.push_back(std::move(locked));
        }
    }
    // Only a strict fall counts, so a line whose keys are equal or rising is left as it is,
    // including any entries of units that are gone.
    const auto falls = [](const unit_ptr& a, const unit_ptr& b) {
        return b->chain_key < a->chain_key;
    };
    if (members.size() < 2 ||
        std::adjacent_find(members.begin(), members.end(), falls) == members.end()) {
        return;
    }
    // The stable sort keeps units with equal keys in their former line order; the pass below then
    // separates those keys.
    std::stable_sort(members.begin(), members.end(), [](const unit_ptr& a, const unit_ptr& b) {
        return a->chain_key < b->chain_key;
    });
    // A predecessor at the greatest order would make its follower wrap to 0:
    // the whole line is numbered from 0 instead (tail flags kept).
    bool wraps = false;
    for (std::size_t i = 1; i < members.size(); ++i) {
        const chain_key_t before = members[i - 1]->chain_key;
        if (members[i]->chain_key <= before && before.order == 0xFFFFFFFFu) {
            wraps = true;
            break;
        }
    }
    chain_map_t new_chain;
    std::map<std::int32_t, chain_key_t> new_keys;
    for (std::size_t i = 0; i < members.size(); ++i) {
        unit::unit_t& member = *members[i];
        if (wraps) {
            // The previous member already has its new key here, so once one member has the tail
            // flag, all those behind it get it too.
            const bool tail =
                i > 0 && members[i - 1]->chain_key.tail ? true : member.chain_key.tail;
            member.chain_key = {static_cast<std::uint32_t>(i), tail};
        } else if (i > 0) {
            const chain_key_t before = members[i - 1]->chain_key;
            // Each key is compared with the one just assigned, so a bump can carry on down the
            // line: with equal tail flags, sorted orders 2, 2, 3, 5 become 2, 3, 4, 5.
            if (member.chain_key <= before) {
                member.chain_key = {before.order + 1, before.tail};
            }
        }
        new_chain.emplace(member.chain_key, members[i]);
        new_keys[static_cast<std::int32_t>(member.serial)] = member.chain_key;
    }
    chain_map = std::move(new_chain);
    // Replacing the whole index also drops the serials of units no longer in the line.
    key_map = std::move(new_keys);
}

bool state_t::any_chain_unit(bool live) {
    return chain_walk::walk(*this, true,
                            [live](unit::unit_t& unit) { return qualifies(unit, live); });
}

std::int32_t state_t::live_chain_count() {
    std::int32_t count = 0;
    chain_walk::walk(*this, true, [&count](unit::unit_t& unit) {
        count += unit.is_alive() ? 1 : 0;
        // Returning false keeps the walk going, so the count covers the whole line instead of
        // stopping at the first live unit.
        return false;
    });
    return count;
}

std::vector<state_t::unit_ptr> state_t::chain_units(bool live) {
    std::vector<unit_ptr> out;
    chain_walk::walk(*this, true, [&out, live](unit::unit_t& unit) {
        // Units with passive 131 are left out here but are counted by live_chain_count, so the two
        // results can differ in size.
        if (qualifies(unit, live) && !unit.has_passive(passive_devil_valet)) {
            out.push_back(unit.shared_unit());
        }
        return false;
    });
    return out;
}

// A unit outside the chain and the last one in it both give null; the search does not wrap round
// to the front.
state_t::unit_ptr state_t::next_chain_unit(const unit::unit_t& unit, bool live) {
    chain_walk::depth_guard_t guard(walk_depth);
    auto it = find_entry(chain_map, unit);
    if (it == chain_map.end()) {
        return nullptr;
    }
    for (++it; it != chain_map.end(); ++it) {
        unit_ptr next = it->second.lock();
        if (next != nullptr && qualifies(*next, live)) {
            return next;
        }
    }
    return nullptr;
}

// Looks backwards along the line first. If nothing qualifies there, or the unit is not in the
// chain, the player is the fallback, so asking for the player's own predecessor can return the
// player.
state_t::unit_ptr state_t::previous_chain_unit(const unit::unit_t& unit, bool player_live,
                                               bool members_live, bool prefer_held) {
    {
        chain_walk::depth_guard_t guard(walk_depth);
        auto it = find_entry(chain_map, unit);
        if (it != chain_map.end() && it != chain_map.begin()) {
            // The step back comes before the lock, so the unit itself is not tested while the
            // first entry still is.
            do {
                --it;
                unit_ptr before = it->second.lock();
                if (before != nullptr && qualifies(*before, members_live)) {
                    return before;
                }
            } while (it != chain_map.begin());
        }
    }
    unit_ptr player = get_player();
    if (player == nullptr || (player_live && !player->is_alive())) {
        return nullptr;
    }
    // The player test above comes first: with no usable player the result is null even if a held
    // unit exists. A held unit is returned without regard to either live flag.
    if (prefer_held) {
        if (unit_ptr held = held_act_unit.lock()) {
            return held;
        }
    }
    return player;
}

state_t::unit_ptr state_t::last_live_chain_unit() {
    {
        chain_walk::depth_guard_t guard(walk_depth);
        // Walking in reverse makes the first live unit found the last in line order; the player is
        // asked for only when the chain has none.
        for (auto it = chain_map.rbegin(); it != chain_map.rend(); ++it) {
            unit_ptr unit = it->second.lock();
            if (unit != nullptr && unit->is_alive()) {
                return unit;
            }
        }
    }
    unit_ptr player = get_player();
    return player != nullptr && player->is_alive() ? player : nullptr;
}

}  // namespace tavrin::battle
