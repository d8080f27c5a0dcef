#pragma once

// One row of the skill range table: the cells a range covers around its
// user, as offsets from the top-left cell of the user's footprint (x grows
// to the east, y to the south), with the row's option bits.
//
// Option bits read by the range and area rules:
//   0x1      in a derived row: the base row's own footprint dropped
//   0x2      targets must be perceived and reached in line
//   0x100, 0x200, 0x400, 0x800, 0x8000   area rules on the floor
//   0x1000   the range grows with the user's range-extension passives
//   0x2000, 0x4000   modes of the outcome computation
//   0x10000  the range id follows the number of companions in the party
//   0x20000  odd facings mirror the north-east shape instead of turning it
//
// User-interface thread only: the per-facing lists and caches are filled in
// place on first use, unsynchronised.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tavrin::battle::logic {

struct offset_t {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const offset_t&, const offset_t&) = default;
};

using offset_list_t = std::vector<offset_t>;

// Stands in an offset list that a filter has emptied.
inline constexpr offset_t no_cell_offset{-32768, -32768};
// A number of an offset list that could not be read.
inline constexpr std::int32_t unset_coordinate = static_cast<std::int32_t>(0x80000000u);

namespace range_option {
inline constexpr std::uint32_t drop_footprint = 0x1;
inline constexpr std::uint32_t perceive_in_line = 0x2;
inline constexpr std::uint32_t extensions = 0x1000;
inline constexpr std::uint32_t companions = 0x10000;
inline constexpr std::uint32_t mirror_odd = 0x20000;
}  // namespace range_option

struct rangeinf_t {
    struct offsets_t {
        offsets_t() = default;
        // Copies the eight facing lists (when present) and the two lists.
        offsets_t(const offsets_t& other);
        offsets_t& operator=(const offsets_t& other);
        offsets_t(offsets_t&&) noexcept = default;
        offsets_t& operator=(offsets_t&&) noexcept = default;
        ~offsets_t() = default;

        // The per-facing lists of a row given per direction, null otherwise:
        // entry 0 the north shape and entry 1 the north-east shape as read;
        // entries 2 to 7 are filled on first use.
        std::unique_ptr<std::array<offset_list_t, 8>> directional;
        // Without directions: list 0 the shape, list 1 a copy of it. With
        // directions: caches of the union over the facings, filled on first
        // use.
        std::array<offset_list_t, 2> lists;
    };

    // Copies of the key.
    std::int32_t id = 0;
    std::int32_t size = 0;
    std::uint32_t option = 0;
    // Rows may share one object.
    std::shared_ptr<offsets_t> offsets;
    // The in-line subset of the offsets, made on first use; null until then.
    std::shared_ptr<offsets_t> line_offsets;
};

// A new offsets object with both plain lists empty and, when `directional`,
// its eight facing lists allocated and empty.
std::shared_ptr<rangeinf_t::offsets_t> make_offsets(bool directional);

// A copy of `base`; with option bit 0, every offset inside the base's own
// footprint (0 <= x < size and 0 <= y < size) is removed from each list,
// keeping the order of the rest.
std::shared_ptr<rangeinf_t::offsets_t> derive_offsets(const rangeinf_t::offsets_t& base,
                                                      std::uint32_t option, std::int32_t size);

}  // namespace tavrin::battle::logic
