#pragma once

// Guarded lookups of the floor and field data with fixed fallbacks, so that
// callers never see a missing record: the cell record at a grid position
// (tlib/floor_cells.h), the floor-field record of a terrain by name, and the
// path form of a terrain name.

#include <cstddef>
#include <cstdint>

#include "base/string.h"
#include "tlib/fld_record.h"
#include "tlib/fld_table.h"
#include "tlib/floor_cells.h"

namespace tavrin::stratum {

// A 44-byte record of the floor-field table "btField", sorted by name.
struct fieldinf_t : fld::record_bytes_t<44> {
    static constexpr std::size_t kNameOffset = 4;
    static constexpr std::size_t kNameBytes = 16;
    static constexpr std::size_t kValueOffset = 20;

    // The upper-case name: up to 16 bytes, ended by a NUL or by the field.
    const char* name() const noexcept { return reinterpret_cast<const char*>(bytes + kNameOffset); }
    std::size_t name_length() const noexcept;
    // The double at byte 20; NaN means "as the default record".
    double value() const noexcept;
    void set_value(double v) noexcept;

    // By name, byte by byte (strcmp order).
    struct fld_less {
        bool operator()(const fieldinf_t& a, const fieldinf_t& b) const noexcept;
    };
};
static_assert(sizeof(fieldinf_t) == 44);

using field_table_t = fld_t<fieldinf_t, fieldinf_t::fld_less>;
extern field_table_t field_table;

// A copy of the record named `name` (any case; null or empty: the default
// record). A record whose value is NaN takes the default record's value.
// An unknown name, or one longer than 255 bytes, gives the default record.
fieldinf_t find_fieldinf(const char* name);

// The record with the empty name, remembered once found; while the table has
// none, a record of zeros (and the next call searches again).
const fieldinf_t* default_fieldinf();
// Forgets the remembered default record (the reset of all game data).
void forget_default_fieldinf();

// The path form of a terrain name: its folder, a backslash and its file
// name ("a\b" stays "a\b"); a name without a folder is used as both
// ("abc" gives "abc\abc"). The folder is cut to 259 bytes and the result to
// 32,767. Null or "" gives the empty string.
basic_string_t<char> terrain_path(const char* text);

}  // namespace tavrin::stratum
