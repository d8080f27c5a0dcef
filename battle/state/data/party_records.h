#pragma once

// The party's records that the battle's state keeps beside its units: a
// unit's place in the formation and the player's cached passive flags.

#include <cstdint>

namespace tavrin::battle {

// A unit's place in the formation: {rank, flag}.
struct formation_entry_t {
    std::int32_t rank = 0;
    bool flag = false;

    friend bool operator==(const formation_entry_t&, const formation_entry_t&) = default;
};

// The cached pair of the player's passive kinds 152 and 153.
struct player_passive_flags_t {
    bool kind152 = false;
    bool kind153 = false;
};

}  // namespace tavrin::battle
