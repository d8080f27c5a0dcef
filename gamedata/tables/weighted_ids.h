#pragma once

// A weighted candidate list of ids, from which the battle draws in
// proportion to the weights: the merged drop lists (gamedata/tables/drops.h) and
// the deliverable candidates of the parameter document (gamedata/tables/params.h).

#include <cstdint>
#include <vector>

namespace tavrin::info {

struct weighted_id_t {
    double weight = 0.0;
    std::int32_t id = 0;

    friend bool operator==(const weighted_id_t&, const weighted_id_t&) = default;
};

// The entries in the order they were added, and the sum of their weights.
struct weighted_ids_t {
    std::vector<weighted_id_t> entries;
    double total = 0.0;

    void add(double weight, std::int32_t id) {
        entries.push_back({weight, id});
        total += weight;
    }
};

}  // namespace tavrin::info
