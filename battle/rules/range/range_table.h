#pragma once

// The skill range table "btRange": every range row by {footprint size,
// range id}, read once and shared by every battle until the reset of all
// game data drops it (the battle's kept values hold it).
//
// The document: a root object whose members are named by range ids in
// decimal; each holds an object whose members are named by footprint sizes
// and hold a row, either
//   [option, list]               a plain row, list 1 a copy of list 0
//   [option, north, north-east, ...]   a row per direction (more ignored)
//   []  or  [option]             a row without offsets
//   {"id": base id, "volume": base size (1), "option": option (0)}
//                                a row derived from another row
// An offset list is an array of numbers read in pairs {x, y}; a number that
// cannot be read counts as 0x80000000 and an unpaired last number is
// dropped. Names are read from their leading digits (a sign allowed,
// saturating; none gives 0); members of other types are skipped.
//
// User-interface thread only.

#include <compare>
#include <cstdint>
#include <map>
#include <memory>

#include "battle/rules/range/range_row.h"

namespace tavrin::tdl {
class node_t;
}

namespace tavrin::battle::logic {

struct range_request_t;

// Ordered by footprint size, then range id, both compared unsigned.
struct range_key_t {
    std::uint32_t size = 0;
    std::uint32_t id = 0;

    friend auto operator<=>(const range_key_t&, const range_key_t&) = default;
};

struct range_table_t {
    std::map<range_key_t, rangeinf_t> rows;
};

// The key of a range id and a footprint size.
inline range_key_t range_key(std::int32_t id, std::int32_t size) {
    return {static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(id)};
}

// Appends the offsets of one offset list (an array of numbers) to `out`;
// nothing for a value that is not an array. Integers are read as signed
// 32-bit numbers (their low bits), floats truncated and saturated, numeric
// texts parsed (saturating); null, booleans, NaN and anything else read as
// 0x80000000.
void read_offset_list(offset_list_t& out, const tdl::node_t& value);

// The table a "btRange" document describes: the plain rows, then the
// derived rows resolved in passes, each through its base row (possibly
// another derived row); derived rows whose base never appears (missing, or
// a cycle) are dropped. A root that is not an object gives an empty table.
range_table_t parse_range_table(const tdl::node_t& root);

// The table in `slot`, read from "btRange" on the first call. A missing or
// broken file leaves it empty for the rest of the run, with one error line
// in the log.
range_table_t& load_range_table(std::shared_ptr<range_table_t>& slot);

// The row for a request and the user's footprint size (edge length): the
// row of the request's id at that size, else at the next smaller size down
// to 1; then, with option bit 16, the row of id + k - 1 (k the companions in
// the party, 2 for none; unchanged for one); then, with option bit 12 and
// extensions summing to e, the row of the first id + t that exists for t
// from e down to 1. Null when no row exists or the size is below 1. Rows
// stay valid until the table is dropped; the area code fills their lazy
// lists in place.
rangeinf_t* find_range(std::shared_ptr<range_table_t>& slot, const range_request_t& request,
                       std::int32_t size);

// The same on a table already loaded, with the number of companions in the
// party given.
rangeinf_t* find_range_in(range_table_t& table, const range_request_t& request, std::int32_t size,
                          std::size_t companions);

}  // namespace tavrin::battle::logic
