#pragma once

// The order key of the party chain: where a party member stands in the
// line. Keys with the tail flag come after every key without it; within
// each group they sort by the order number, compared unsigned.

#include <cstdint>
#include <tuple>

namespace tavrin::battle {

struct chain_key_t {
    std::uint32_t order = 0;
    bool tail = false;

    friend constexpr bool operator==(const chain_key_t&, const chain_key_t&) = default;
    friend constexpr bool operator<(const chain_key_t& a, const chain_key_t& b) {
        return std::tie(a.tail, a.order) < std::tie(b.tail, b.order);
    }
    friend constexpr bool operator>(const chain_key_t& a, const chain_key_t& b) { return b < a; }
    friend constexpr bool operator<=(const chain_key_t& a, const chain_key_t& b) {
        return !(b < a);
    }
};

// The key of units outside the party (enemies; a companion the key map
// does not know).
inline constexpr chain_key_t outside_chain_key{0x7FFFFFFFu, false};
// The key of the player: before every companion.
inline constexpr chain_key_t player_chain_key{0xFFFFFFFFu, false};

}  // namespace tavrin::battle
