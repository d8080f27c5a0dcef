#pragma once

// Guarded lookups of the floor and field data with fixed fallbacks, so that
// callers never see a missing record: the cell record at a grid position
// (tlib/floor_cells.h), the floor-field record of a terrain by name, and the
// path form of a terrain name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/string.h"
#include "tlib/fld_record.h"
#include "tlib/fld_table.h"
#include "tlib/floor_cells.h"

namespace tavrin::stratum {

// A 44-byte record of the floor-field table "btField", sorted by name:
//   0   the terrain value (32-bit; what the script's terrain query returns)
//   4   the name, 16 narrow bytes, NUL-padded, upper case once loaded
//   20  three 32-bit words
//   32  two floats (NaN: unset, the default record's pair stands in)
//   40  one 32-bit word: border flags (bits 0x04, 0x10) and, in its byte 42,
//       the stop switches
// The floor reads the record by that layout. The older lookup of terrain
// values reads bytes 20 to 27 as one double instead (value()); both readings
// are kept, each for its own callers.
struct fieldinf_t : fld::record_bytes_t<44> {
    static constexpr std::size_t kNameOffset = 4;
    static constexpr std::size_t kNameBytes = 16;
    static constexpr std::size_t kValueOffset = 20;
    static constexpr std::size_t kWordsOffset = 20;
    static constexpr std::size_t kPairOffset = 32;
    static constexpr std::size_t kFlagWordOffset = 40;
    // A record with this terrain value is filed under the name ":".
    static constexpr std::uint32_t kColonTerrain = 0x2DFFFFFF;

    std::uint32_t terrain() const noexcept { return u32_at(0); }
    // The upper-case name: up to 16 bytes, ended by a NUL or by the field.
    const char* name() const noexcept { return reinterpret_cast<const char*>(bytes + kNameOffset); }
    std::size_t name_length() const noexcept;
    // Word i (0 to 2) of the three at byte 20.
    std::int32_t word(std::size_t i) const noexcept { return i32_at(kWordsOffset + 4 * i); }
    // Float i (0 or 1) of the pair at byte 32.
    float pair(std::size_t i) const noexcept { return f32_at(kPairOffset + 4 * i); }
    std::uint32_t flag_word() const noexcept { return u32_at(kFlagWordOffset); }
    // The double at byte 20; NaN means "as the default record".
    double value() const noexcept;
    void set_value(double v) noexcept;

    // By name, byte by byte (strcmp order).
    struct fld_less {
        bool operator()(const fieldinf_t& a, const fieldinf_t& b) const noexcept;
    };
    // The load step, on every record before the sort: a record whose terrain
    // value is kColonTerrain gets the name ":" (':' and a NUL, the bytes
    // after them kept); every other name is upper-cased in place, ASCII
    // letters only (the C locale), up to its NUL or the end of its field.
    struct presort_t {
        void operator()(fieldinf_t* first, fieldinf_t* last) const noexcept;
    };
};
static_assert(sizeof(fieldinf_t) == 44);

using field_table_t = fld_t<fieldinf_t, fieldinf_t::fld_less, fieldinf_t::presort_t>;
extern field_table_t field_table;

// A copy of the record named `name` (any case; null or empty: the default
// record). A record whose value() is NaN takes the default record's value()
// (bytes 20 to 27). An unknown name, or one longer than 255 bytes, gives the
// default record.
fieldinf_t find_fieldinf(const char* name);

// The same lookup as the floor reads it: the words at 20 to 28 stay the
// record's own, and a pair at 32 holding a NaN is replaced by the default
// record's pair (both floats).
fieldinf_t find_field_row(const char* name);

// The record with the empty name, remembered once found; while the table has
// none, a record of zeros (and the next call searches again).
const fieldinf_t* default_fieldinf();
// Forgets the remembered default record (the reset of all game data).
void forget_default_fieldinf();

// A path split into its file name (the text after the last separator) and
// its folder (the text before it without the trailing backslash; the whole
// path when it has no folder), and the two joined again as
// "folder\name". Stage files live that way: a field of one name lives in
// the folder of that name, so "abc" joins to "abc\abc" and "a\b" stays.
// The folder is cut to 259 bytes and the joined text to 32,767 (the buffers
// of the stored form), with one log line when either is cut.
struct split_path_t {
    std::string name;
    std::string folder;
    std::string joined;
};
split_path_t split_path(std::string_view path);

// split_path's joined text; null or "" gives the empty string.
basic_string_t<char> terrain_path(const char* text);

}  // namespace tavrin::stratum
