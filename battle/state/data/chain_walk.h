#pragma once

// The walk protocol over the battle's party chain: every walk raises the
// walk depth while it runs (restored however it ends, a throwing visitor
// included); a walk entered at depth 0 (an outer walk) may erase expired
// entries, a nested one only skips them.

#include <cstdint>
#include <iterator>
#include <map>
#include <memory>

#include "battle/state/data/chain_key.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::chain_walk {

class depth_guard_t {
public:
    explicit depth_guard_t(std::int32_t& depth) : depth_(depth), outer_(depth == 0) { ++depth_; }
    ~depth_guard_t() { --depth_; }
    depth_guard_t(const depth_guard_t&) = delete;
    depth_guard_t& operator=(const depth_guard_t&) = delete;

    bool outer() const { return outer_; }

private:
    std::int32_t& depth_;
    bool outer_;
};

using chain_iterator = std::map<chain_key_t, std::weak_ptr<unit::unit_t>>::iterator;

// Calls `visit` (unit&, returning true to stop) with each entry that locks,
// in chain order; with `prune`, an outer walk erases expired entries. The
// visit holds a strong reference for its duration. Whether a visit
// stopped the walk.
template <class Visit>
bool walk(state_t& state, bool prune, Visit&& visit) {
    depth_guard_t guard(state.walk_depth);
    auto& chain = state.chain_map;
    for (auto it = chain.begin(); it != chain.end();) {
        const std::shared_ptr<unit::unit_t> unit = it->second.lock();
        if (unit == nullptr) {
            it = prune && guard.outer() ? chain.erase(it) : std::next(it);
            continue;
        }
        if (visit(*unit)) {
            return true;
        }
        ++it;
    }
    return false;
}

}  // namespace tavrin::battle::chain_walk
