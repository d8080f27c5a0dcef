#pragma once

// How the current floor layout was obtained, as the battle state document
// keeps it under "stratum": its type (1 by rank, 2 by size; others carry
// nothing more), version, rank or the two sizes, and the field's name.

#include <cstdint>
#include <string>

namespace tavrin::tdl {
class writer_t;
class node_t;
}  // namespace tavrin::tdl

namespace tavrin::battle {

struct stratum_desc_t {
    static constexpr std::int32_t by_rank = 1;
    static constexpr std::int32_t by_size = 2;

    std::int32_t type = 0;
    std::int32_t version = 0;
    std::int32_t rank = 0;  // by_rank only
    std::int16_t x = 0;     // by_size only
    std::int16_t z = 0;
    // UTF-8; empty when the layout has none.
    std::string name;

    // Appends "type", "ver", "name", then "rank" (by rank) or "x" and "z"
    // (by size) to the object open in `writer`, which the caller opened
    // and closes.
    void write(tdl::writer_t& writer) const;
    // Reads the members back from the object `saved`: a missing member or
    // one of another kind keeps 0 (the name: empty); the sizes keep their
    // low 16 bits. Anything but an object reads as all defaults.
    void read(const tdl::node_t& saved);

    friend bool operator==(const stratum_desc_t&, const stratum_desc_t&) = default;
};

}  // namespace tavrin::battle
