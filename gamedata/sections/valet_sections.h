#pragma once

// The two sections of the saved game state that hold the valets' own
// records: the valet records ("dvalet") and the growth kept for a race
// ("build"), with their documents.
//
// Valet document: seven arrays, one per column, each with one element per
// valet in ascending unit-id order: unit id, level, best level, experience,
// youkon of kinds 1, 2 and 3. Youkon of kind 0 and the command flag are not
// stored. Reading walks column 0: an element that is 0 or not an integer is
// skipped; every other id takes its valet record (made with the defaults,
// the command flag from the unit record, when the id has none yet) and the
// k-th accepted id takes the k-th element of columns 1 to 6, each replacing
// the default when present and readable.
//
// Build document: an object; each key is a race number as decimal text,
// each value [youriki value, youriki rank, youkon 1, youkon 2, youkon 3,
// best experience]. Reading skips a key that is not a number or is 0 and a
// value that is not an array; missing elements read as 0.

#include <array>
#include <cstdint>
#include <map>

#include "gamedata/sections/lazy_section.h"
#include "gamedata/sections/level_exp.h"

namespace tavrin::data {

struct valet_record_t {
    std::int32_t unit_id = 0;  // equal to the map key
    // Youkon of kinds 0 to 3.
    std::array<std::int32_t, 4> youkon{};
    // Bit 2 of the unit record's flags F, taken at creation: 0 or 1.
    std::uint8_t command = 0;
    level_exp_t level;

    friend bool operator==(const valet_record_t&, const valet_record_t&) = default;
};

// Unit id -> valet record.
using valet_map_t = std::map<std::int32_t, valet_record_t>;

// The growth stored for a race, handed to the next valet of that race.
struct build_record_t {
    std::int32_t best_exp = 0;
    std::int32_t youriki = 0;
    std::int32_t youriki_rank = 0;
    // Youkon of kinds 1, 2 and 3.
    std::array<std::int32_t, 3> youkon{};

    friend bool operator==(const build_record_t&, const build_record_t&) = default;
};

// Race number -> build record.
using build_map_t = std::map<std::int32_t, build_record_t>;

extern const section_codec_t<valet_map_t> valet_map_codec;
extern const section_codec_t<build_map_t> build_map_codec;

// A valet record with its defaults for a unit: level {1, 1, 0}, no youkon,
// the command flag from the unit record (0 without one).
valet_record_t make_valet_record(std::int32_t unit_id);

}  // namespace tavrin::data
