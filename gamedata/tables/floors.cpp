/*
 * Answers floor and difficulty queries over the loaded game-data tables, handing out pointers to
 * records instead of copies, except for the current difficulty. A floor query first resolves an id
 * to a record, then scans the table or probes nearby serials from there. The four offset queries
 * at the end work in two steps: the played floor picks an offset out of the difficulty record, and
 * floor_at_offset turns it into a floor. The binary searches rely on floors sorted by serial and
 * difficulties sorted by id. The current difficulty sits in process-wide data shared by its getter
 * and its reset.
 */
#include "gamedata/tables/floors.h"

#include <algorithm>
#include <cstdint>

#include "gamedata/common/script_variables.h"
#include "gamedata/tables/process_data.h"
#include "gamedata/tables/tables.h"
#include "tlib/fld_lookup.h"

namespace tavrin::info {
namespace {

constexpr std::int32_t stage_class = 0x25;
// The cache's value after a reset: no "Difficulty" value is taken to match
// it on purpose.
constexpr std::int32_t no_cached_value = 0x7FFFFFFF;

bool is_stage_id(std::int32_t id) noexcept {
    // Only the top byte decides: 0x25000003 gives 0x25 and is a stage id, while serial 12003 gives
    // 0 and is not.
    return (static_cast<std::uint32_t>(id) >> 24) == stage_class;
}

// The first floor of the stage in table order, or null.
const floorinf_t* first_floor_of_stage(std::int32_t stage_id) {
    floor_table_t& table = tables().floor;
    const floorinf_t* found =
        std::find_if(table.begin(), table.end(),
                     [stage_id](const floorinf_t& floor) { return floor.stage_id() == stage_id; });
    return found != table.end() ? found : nullptr;
}

}  // namespace

const floorinf_t* find_floorinf_by_serial(std::int32_t id) {
    if (is_stage_id(id)) {
        return first_floor_of_stage(id);
    }
    return find_floorinf(id);
}

std::int32_t entry_floor_serial(std::int32_t id) {
    const floorinf_t* floor = find_floorinf_by_serial(id);
    if (floor == nullptr) {
        return 0;
    }
    // A stage id has already led to the stage's first floor; only a serial, which may name a floor
    // in the middle, needs the second scan.
    if (!is_stage_id(id)) {
        floor = first_floor_of_stage(floor->stage_id());
    }
    return floor != nullptr ? floor->serial() : 0;
}

const floorinf_t* first_floorinf_above(std::int64_t bound) {
    auto& table = tables().floor;
    // The comparison runs in 64 bits, so a bound outside the 32-bit range does not wrap. With
    // serials 1001, 1002 and 2001, a bound of 1002 gives 2001.
    const floorinf_t* found =
        std::upper_bound(table.begin(), table.end(), bound,
                         [](std::int64_t b, const floorinf_t& f) { return b < f.serial(); });
    return found != table.end() ? found : nullptr;
}

std::int32_t boss_floor_serial(std::int32_t id) {
    const floorinf_t* floor = find_floorinf_by_serial(id);
    if (floor == nullptr) {
        return 0;
    }
    const std::int32_t stage_id = floor->stage_id();
    // The record pointer doubles as the table iterator, which works because it points into the
    // same table. The walk starts at the floor itself, so a boss floor finds itself and a boss
    // earlier in the table is not seen; floors of other stages are passed over without ending it.
    for (const floorinf_t* f = floor; f != tables().floor.end(); ++f) {
        if (f->stage_id() == stage_id && f->type() == floorinf_t::boss) {
            return f->serial();
        }
    }
    return 0;
}

const difficultyinf_t* find_difficultyinf(std::int32_t v) {
    difficulty_table_t& table = tables().difficulty;
    const difficultyinf_t* first = table.begin();
    const difficultyinf_t* last = table.end();
    // This must come first: the branches below return the first record or step back from the end,
    // and both need at least one record.
    if (first == last) {
        return &default_difficultyinf();
    }
    // With ids -3, -1 and 2, a value of -2 gives the record -1.
    if (v < 0) {
        const difficultyinf_t* found = fld::lower_bound_by_id(table, v);
        return found != last ? found : first;
    }
    if (v == 0) {
        const difficultyinf_t* found = fld::find_by_id(table, v);
        return found != nullptr ? found : &default_difficultyinf();
    }
    // The first record above v; the one before it is the last at most v.
    const difficultyinf_t* above = std::upper_bound(
        first, last, v,
        [](std::int32_t key, const difficultyinf_t& record) { return key < record.id(); });
    // With ids 1, 3 and 5, a value of 4 stops at 5 and steps back to 3. When even the first id is
    // above the value there is nothing to step back to, so the last record is taken.
    return above != first ? above - 1 : last - 1;
}

const difficultyinf_t* current_difficultyinf() {
    data::difficulty_cache_t& cache = data::process_data().current_difficulty;
    const std::int32_t value = GetScriptVar("Difficulty");
    if (value != cache.value) {
        // The dereference relies on find_difficultyinf never returning null. A reloaded table
        // alone does not refresh this copy; it takes a different value or a reset.
        cache.record = *find_difficultyinf(value);
        cache.value = value;
    }
    return &cache.record;
}

void reset_current_difficultyinf() {
    data::difficulty_cache_t& cache = data::process_data().current_difficulty;
    // The record is replaced too, because pointers handed out earlier refer to it and show the
    // default at once.
    cache.record = default_difficultyinf();
    cache.value = no_cached_value;
}

stage_column_t stage_column(const floorinf_t* floor) noexcept {
    return floor != nullptr ? stage_column_of(floor->stage_id()) : stage_column_t::normal;
}

std::int8_t item_floor_offset(const difficultyinf_t& difficulty, std::uint16_t floor_number,
                              stage_column_t column) noexcept {
    // Order matters, as the first match wins: with bounds 10, 20 and -1, floor 15 takes the second
    // entry and floor 30 the third.
    for (std::size_t i = 0; i < item_floor_entry_count; ++i) {
        const item_floor_entry_t entry = difficulty.item_floor_entry(i);
        if (entry.bound == 0) {
            return 0;
        }
        // The bound is sign-extended and compared unsigned: -1 is above every
        // floor number.
        const auto bound = static_cast<std::uint32_t>(static_cast<std::int32_t>(entry.bound));
        if (bound >= floor_number) {
            return entry.offsets[static_cast<std::size_t>(column)];
        }
    }
    return 0;
}

const floorinf_t* floor_at_offset(std::int32_t serial, std::int32_t offset) {
    const floorinf_t* playing = find_floorinf(serial);
    if (offset == 0) {
        return playing;
    }
    // Only serials of the same stage can be taken, so the walk starts at the
    // stage's end nearest to serial + offset (at most 1999 steps).
    const std::int64_t stage = serial / 1000;
    const std::int64_t lowest =
        std::max<std::int64_t>(stage > 0 ? stage * 1000 : stage * 1000 - 999, INT32_MIN);
    const std::int64_t highest =
        std::min<std::int64_t>(stage < 0 ? stage * 1000 : stage * 1000 + 999, INT32_MAX);
    const std::int64_t step = offset > 0 ? -1 : 1;
    // The sum is formed in 64 bits so that it cannot overflow. For serial 12005, offset 3 tries
    // 12008, 12007 and 12006, while offset -10 is clamped to 12000 and walks up. The range
    // contains the serial itself, so the stepping always reaches it and ends.
    const std::int64_t start = std::clamp(std::int64_t{serial} + offset, lowest, highest);
    for (std::int64_t s = start; s != serial; s += step) {
        if (const floorinf_t* floor = find_floorinf(static_cast<std::int32_t>(s))) {
            return floor;
        }
    }
    return playing;
}

namespace {

// The played floor's number and stage column; 0 and normal without a record.
struct playing_t {
    std::uint16_t floor_number = 0;
    stage_column_t column = stage_column_t::normal;
};

playing_t playing_floor(std::int32_t serial) {
    const floorinf_t* floor = find_floorinf(serial);
    return floor != nullptr ? playing_t{floor->floor_number(), stage_column(floor)} : playing_t{};
}

}  // namespace

// A serial without a record counts as floor number 0, which any non-zero bound matches, so the
// first entry's offset may still lead to a neighbouring floor.
const floorinf_t* item_floor(const difficultyinf_t& difficulty, std::int32_t serial) {
    const playing_t playing = playing_floor(serial);
    return floor_at_offset(serial,
                           item_floor_offset(difficulty, playing.floor_number, playing.column));
}

const floorinf_t* trap_floor(const difficultyinf_t& difficulty, std::int32_t serial) {
    return floor_at_offset(serial, difficulty.trap_floor_offset(playing_floor(serial).column));
}

const floorinf_t* youkon_floor(const difficultyinf_t& difficulty, std::int32_t serial) {
    return floor_at_offset(serial, difficulty.youkon_floor_offset(playing_floor(serial).column));
}

const floorinf_t* youriki_floor(const difficultyinf_t& difficulty, std::int32_t serial) {
    return floor_at_offset(serial, difficulty.youriki_floor_offset(playing_floor(serial).column));
}

}  // namespace tavrin::info
