#pragma once

// Small records the battle's unit decisions keep while they weigh their
// candidates: the best candidate so far, a map of integer pairs by key and
// the lookup in a record's ordered id map.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace tavrin::battle::logic {

// A candidate: its two values, whether one was set and how many times.
struct candidate_t {
    std::int32_t first = 0;
    std::int32_t second = 0;
    bool found = false;
    std::int32_t count = 0;

    // Stores both values, sets the flag, counts the set; answers `second`.
    std::int32_t set(std::int32_t new_first, std::int32_t new_second) {
        first = new_first;
        second = new_second;
        found = true;
        ++count;
        return second;
    }
};

// Key -> a pair of integers.
struct pair_map_t {
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> entries;

    // Stores the pair under the key, replacing an older one.
    void put(std::int32_t key, std::pair<std::int32_t, std::int32_t> value) {
        entries.insert_or_assign(key, value);
    }
};

// A record with an ordered map from id to a kept value.
struct id_map_record_t {
    std::map<std::int32_t, std::int32_t> ids;
};

// The value kept for `id` in the record's id map, or nothing.
inline std::optional<std::int32_t> find_in_id_map(const id_map_record_t& record, std::int32_t id) {
    const auto found = record.ids.find(id);
    if (found == record.ids.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace tavrin::battle::logic
