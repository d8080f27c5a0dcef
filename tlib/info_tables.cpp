/*
 * Defines the process-wide game-data tables and their lookups by id; units and skills share one
 * search, while race numbers are searched by id and version packed into one 64-bit key.
 */
#include "tlib/info_tables.h"

#include <algorithm>

#include "tlib/fld_lookup.h"

namespace tavrin::info {

constinit unit_table_t unit_table(u"btUnit");
constinit skill_table_t skill_table(u"btSkill");
constinit raceno_table_t raceno_table(u"btRaceNo");

const unitinf_t* find_unitinf(std::int32_t id) {
    return fld::find_by_id(unit_table, id);
}

const skillinf_t* find_skillinf(std::int32_t id) {
    return fld::find_by_id(skill_table, id);
}

std::int32_t find_raceno(std::int32_t id) {
    constexpr std::uint32_t wanted = racenoinf_t::current_version;
    raceno_table.ensure_loaded();
    // The unsigned cast keeps a negative id from spreading past its 32 bits; id 5 gives
    // 0x500000000.
    const std::uint64_t high = std::uint64_t{static_cast<std::uint32_t>(id)} << 32;
    // The first record after (id, 0x40001): (id, 0x40002) when it exists.
    const racenoinf_t* found = std::upper_bound(
        raceno_table.begin(), raceno_table.end(), high | (wanted - 1),
        [](std::uint64_t key, const racenoinf_t& record) { return key < record.key(); });
    // The search can stop at a later id or version, so both are checked.
    if (found == raceno_table.end() || found->id() != static_cast<std::uint32_t>(id) ||
        found->version() != wanted) {
        return 0;
    }
    return found->race_number();
}

}  // namespace tavrin::info
