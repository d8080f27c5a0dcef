/*
 * Reads, sets and prices two growth currencies. Player youkon and money are integer variables, a
 * valet's youkon sits in its record, and youriki values and ranks in the saved maps vyriki and
 * ryriki. The add functions form old + delta in 64 bits and go through the setters' clamped store,
 * which returns the change. Buying ranks runs from a quote through the rank store and the spread
 * over the spoofer valets to the payment. Setting valet youkon neither charges the pool nor
 * spreads; youkon_set_cost and spread_valet_youkon are separate calls.
 */
#include "gamedata/party/youriki.h"

#include <algorithm>
#include <limits>

#include "gamedata/common/saturate.h"
#include "gamedata/party/valets.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"

namespace tavrin::data {
namespace {

constexpr std::int32_t rank_count_cell = 198;

// A configuration cell by a wide id; ids outside the cell range read 0.
std::int32_t cell_or_zero(std::int64_t id) {
    // Ids arrive as 197 + 2r in 64 bits and are tested before the narrowing cast: rank 2000000000
    // gives 4000000197, which would otherwise wrap to another id.
    if (id < 0 || id > std::numeric_limits<std::int32_t>::max()) {
        return 0;
    }
    return config::get_int(static_cast<std::int32_t>(id), 0);
}

// `value` clamped to 0..cap; a negative cap gives 0.
std::int32_t clamp_to_cap(std::int64_t value, std::int32_t cap) {
    // The upper bound comes first so that the floor of 0 wins: value 10 with cap -5 goes to -5,
    // then 0. In the other order the result would be -5.
    return saturate_to_int32(std::max<std::int64_t>(std::min<std::int64_t>(value, cap), 0));
}

bool is_youkon_kind(std::int32_t kind) {
    return kind >= 0 && kind <= 3;
}

std::int32_t difference(std::int32_t now, std::int32_t before) {
    return saturate_to_int32(static_cast<std::int64_t>(now) - before);
}

std::int32_t map_value(const id_map_t& map, std::int32_t id) {
    const auto found = map.find(id);
    return found != map.end() ? found->second : 0;
}

// Stores `value` under `id` of `section` unless it equals `current`; 0
// erases the entry. Reports value - current.
std::int32_t store_value(lazy_map_t& section, std::int32_t id, std::int32_t current,
                         std::int32_t value) {
    // Returning before get_for_change leaves the section alone when nothing changes. `current` is
    // not reread, so the caller must pass the stored value, or the skip and the reported change
    // are wrong.
    if (value == current) {
        return 0;
    }
    id_map_t& map = section.get_for_change();
    // Absent and 0 read the same through map_value, so a zero needs no entry.
    if (value == 0) {
        map.erase(id);
    } else {
        map[id] = value;
    }
    return difference(value, current);
}

std::int32_t money() {
    return get_int_value(money_var);
}

void pay(std::int32_t price) {
    set_int_value(money_var, saturate_to_int32(static_cast<std::int64_t>(money()) - price));
}

}  // namespace

std::int32_t youkon_limit() {
    return std::max(config::get_int(187, 999), 0);
}

std::int32_t youkon() {
    return get_int_value(youkon_var);
}

std::int32_t set_youkon(std::int32_t value) {
    const std::int32_t old = youkon();
    const std::int32_t stored = clamp_to_cap(value, youkon_limit());
    set_int_value(youkon_var, stored);
    return difference(stored, old);
}

std::int32_t add_youkon(std::int32_t delta) {
    if (delta == 0) {
        return 0;
    }
    // With a limit of 999 and 990 in the pool, a delta of 20 asks for 1010, stores 999 and returns
    // 9. A 32-bit sum could wrap negative and empty the pool.
    return set_youkon(saturate_to_int32(static_cast<std::int64_t>(youkon()) + delta));
}

std::int32_t valet_youkon(std::int32_t id, std::int32_t kind) {
    const valet_record_t* valet = peek_valet(id);
    if (valet == nullptr) {
        return 0;
    }
    if (is_youkon_kind(kind)) {
        return valet->youkon[static_cast<std::size_t>(kind)];
    }
    if (kind == 4) {
        return saturate_to_int32(static_cast<std::int64_t>(valet->youkon[1]) + valet->youkon[2] +
                                 valet->youkon[3]);
    }
    return 0;
}

std::array<std::int32_t, 4> valet_info(std::int32_t id) {
    const valet_record_t* valet = peek_valet(id);
    return valet != nullptr ? valet->youkon : std::array<std::int32_t, 4>{};
}

std::int32_t valet_youkon_limit(const valet_record_t& valet, std::int32_t kind) {
    const std::int32_t cap = config::get_int(188, 50);
    if (kind == 4) {
        return cap;
    }
    if (!is_youkon_kind(kind)) {
        return 0;
    }
    // For kinds 1 to 3 the kind's own amount is inside this total, and adding it back below leaves
    // only what the others use. With cap 50 and amounts 10, 20 and 5, kind 1 has room 10 + 50 - 35
    // = 25.
    const std::int64_t shared =
        static_cast<std::int64_t>(valet.youkon[1]) + valet.youkon[2] + valet.youkon[3];
    // Negative when the others alone exceed the cap: amounts 5, 40 and 20 under cap 50 give kind 1
    // a room of -10, which clamp_to_cap turns into 0 in set_valet_youkon.
    return saturate_to_int32(
        static_cast<std::int64_t>(valet.youkon[static_cast<std::size_t>(kind)]) + cap - shared);
}

std::int32_t valet_youkon_limit(std::int32_t id, std::int32_t kind) {
    const valet_record_t* valet = peek_valet(id);
    return valet != nullptr ? valet_youkon_limit(*valet, kind) : 0;
}

std::int32_t set_valet_youkon(std::int32_t id, std::int32_t kind, std::int32_t value) {
    // A kind outside 0..3 names no stored amount: nothing changes.
    if (!is_youkon_kind(kind) || !is_valet(id)) {
        return 0;
    }
    valet_record_t& valet = *find_valet(id);
    std::int32_t& amount = valet.youkon[static_cast<std::size_t>(kind)];
    const std::int32_t old = amount;
    amount = clamp_to_cap(value, valet_youkon_limit(valet, kind));
    return difference(amount, old);
}

std::int32_t add_valet_youkon(std::int32_t id, std::int32_t kind, std::int32_t delta) {
    if (delta == 0) {
        return 0;
    }
    // Kind 4 reads as a sum here, but set_valet_youkon refuses it, so nothing is stored and the
    // result is 0.
    const std::int64_t wanted = static_cast<std::int64_t>(valet_youkon(id, kind)) + delta;
    return set_valet_youkon(id, kind, saturate_to_int32(wanted));
}

std::int32_t youkon_set_cost(const valet_record_t& valet, std::int32_t kind, std::int32_t target) {
    if (!is_youkon_kind(kind)) {
        return 0;
    }
    const std::int32_t room = valet_youkon_limit(valet, kind);
    // Clamped much as the setter clamps, so points beyond the room are not charged. At amount 10,
    // room 25, target 30 and 3 per point, the rise is 15 and the cost 45.
    std::int32_t wanted = std::max(target, 0);
    wanted = std::min(wanted, room);
    const std::int64_t rise =
        static_cast<std::int64_t>(wanted) - valet.youkon[static_cast<std::size_t>(kind)];
    if (rise <= 0) {
        return 0;
    }
    return saturate_to_int32(std::max<std::int64_t>(config::get_int(189, 0) * rise, 0));
}

std::int32_t youkon_set_cost(std::int32_t id, std::int32_t kind, std::int32_t target) {
    const valet_record_t* valet = peek_valet(id);
    return valet != nullptr ? youkon_set_cost(*valet, kind, target) : 0;
}

std::int32_t youkon_add_cost(std::int32_t id, std::int32_t kind, std::int32_t delta) {
    if (delta == 0) {
        return 0;
    }
    const std::int64_t wanted = static_cast<std::int64_t>(valet_youkon(id, kind)) + delta;
    return youkon_set_cost(id, kind, saturate_to_int32(wanted));
}

void spread_valet_youkon(std::int32_t id) {
    const valet_record_t* source = peek_valet(id);
    if (source == nullptr || !is_spoofer_unit(id)) {
        return;
    }
    // Copied out before the map is requested for change, so the loop does not depend on the source
    // pointer.
    const std::array<std::int32_t, 4> amounts = source->youkon;
    valet_map_t& map = valets_for_change();
    for (const std::int32_t other : spoofer_valets()) {
        if (other == id) {
            continue;
        }
        valet_record_t& valet = map.at(other);
        // The order of kinds decides which gets the room. Under cap 50, source amounts 30, 20, 0
        // over a valet holding 0, 0, 40: kind 1 has room 10 and takes 10, kind 2 then has room 0
        // and takes 0, and kind 3 drops to 0.
        for (std::size_t kind = 1; kind <= 3; ++kind) {
            // Each kind's room sees the kinds already set.
            const std::int32_t room = valet_youkon_limit(valet, static_cast<std::int32_t>(kind));
            valet.youkon[kind] = std::min(std::max(amounts[kind], 0), room);
        }
    }
}

std::int32_t valet_youriki_limit() {
    const std::int32_t ranks = config::get_int(rank_count_cell, 0);
    if (ranks <= 0) {
        return 0;
    }
    const std::int64_t cells = static_cast<std::int64_t>(config::btConfig().size());
    // Starts below every cell value, so thresholds that are all negative give a negative cap,
    // which clamp_to_cap treats as 0.
    std::int32_t largest = std::numeric_limits<std::int32_t>::min();
    for (std::int64_t rank = 1; rank <= ranks; ++rank) {
        // With 202 cells, ranks 1 and 2 read cells 199 and 201, and rank 3 lands on 203 and ends
        // the walk.
        const std::int64_t cell = 197 + 2 * rank;
        if (cell >= cells) {
            // Every later cell lies past the table's end and reads 0: the
            // walk stops here rather than running up to a huge N.
            largest = std::max(largest, 0);
            break;
        }
        largest = std::max(largest, config::get_int(static_cast<std::int32_t>(cell), 0));
    }
    return largest;
}

std::int32_t youriki_rank_threshold(std::int32_t rank) {
    if (rank <= 0 || rank > config::get_int(rank_count_cell, 0)) {
        return 0;
    }
    return cell_or_zero(197 + 2 * static_cast<std::int64_t>(rank));
}

std::int32_t valet_youriki(std::int32_t id) {
    return id != 0 ? map_value(saved_state().vyriki.get(), id) : 0;
}

// Only the id 0 is refused: unlike the youkon setter, this one does not ask is_valet, so an id
// without a valet record can gain an entry.
std::int32_t set_valet_youriki_value(std::int32_t id, std::int32_t current, std::int32_t value) {
    if (id == 0) {
        return 0;
    }
    return store_value(saved_state().vyriki, id, current,
                       clamp_to_cap(value, valet_youriki_limit()));
}

std::int32_t set_valet_youriki(std::int32_t id, std::int32_t value) {
    return set_valet_youriki_value(id, valet_youriki(id), value);
}

std::int32_t add_valet_youriki(std::int32_t id, std::int32_t delta) {
    if (delta == 0) {
        return 0;
    }
    const std::int32_t current = valet_youriki(id);
    return set_valet_youriki_value(id, current,
                                   saturate_to_int32(static_cast<std::int64_t>(current) + delta));
}

std::int32_t valet_youriki_rank_limit(std::int32_t id) {
    const info::masterinf_t* master = id != 0 ? info::find_masterinf(id) : nullptr;
    if (master == nullptr) {
        return 0;
    }
    std::int32_t largest = 0;
    for (std::size_t i = 0; i < info::masterinf_t::entry_count; ++i) {
        const info::learn_entry_ref_t entry = master->entry(i);
        if (entry.skill_id() != 0) {
            largest = std::max(largest, entry.rank_bound());
        }
    }
    // Bounds 3, 8 and 5 with 6 configured ranks give 6. A negative count passes through and
    // becomes 0 in clamp_to_cap.
    return std::min(largest, config::get_int(rank_count_cell, 0));
}

std::int32_t valet_youriki_rank(std::int32_t id) {
    return id != 0 ? map_value(saved_state().ryriki.get(), id) : 0;
}

std::int32_t store_valet_youriki_rank(std::int32_t id, std::int32_t current, std::int32_t rank) {
    if (id == 0) {
        return 0;
    }
    return store_value(saved_state().ryriki, id, current,
                       clamp_to_cap(rank, valet_youriki_rank_limit(id)));
}

std::int32_t set_valet_youriki_rank(std::int32_t id, std::int32_t rank) {
    return store_valet_youriki_rank(id, valet_youriki_rank(id), rank);
}

std::int32_t add_valet_youriki_rank(std::int32_t id, std::int32_t delta) {
    if (delta == 0) {
        return 0;
    }
    const std::int32_t current = valet_youriki_rank(id);
    return store_valet_youriki_rank(id, current,
                                    saturate_to_int32(static_cast<std::int64_t>(current) + delta));
}

std::int32_t valet_youriki_rank_skill(std::int32_t id, std::int32_t rank) {
    if (rank < 1 || rank > 15) {
        return 0;
    }
    const info::masterinf_t* master = id != 0 ? info::find_masterinf(id) : nullptr;
    if (master == nullptr) {
        return 0;
    }
    // Entry order settles duplicates: of two entries bound to the same rank, the one with the
    // lower index is returned.
    for (std::size_t i = 0; i < info::masterinf_t::entry_count; ++i) {
        const info::learn_entry_ref_t entry = master->entry(i);
        if (entry.skill_id() != 0 && entry.is_rank_bound() && entry.rank_bound() == rank) {
            return entry.skill_id();
        }
    }
    return 0;
}

youriki_quote_t youriki_rank_quote(std::int32_t id, std::int32_t current, std::int32_t target) {
    if (id == 0) {
        return {};
    }
    youriki_quote_t quote;
    // From rank 3 with a limit of 5, a target of 7 becomes 5: state -1, price the sum of cells 206
    // and 208, youriki needed from cell 207.
    quote.target = clamp_to_cap(target, valet_youriki_rank_limit(id));
    // Only the threshold of the final rank counts; those of the ranks passed on the way are not
    // checked.
    quote.youriki_needed = cell_or_zero(197 + 2 * static_cast<std::int64_t>(quote.target));
    if (quote.target == current) {
        quote.state = 0;
    } else {
        quote.state = quote.target == target ? 1 : -1;
    }
    if (quote.target > current) {
        // Summed in 64 bits: a sum past the range must not wrap into a
        // negative price that pays the player. Ranks below -99 name cells
        // below 0, which read 0.
        std::int64_t price = 0;
        // The lower bound also keeps the loop short: a current rank of -2000000000 would otherwise
        // mean some two billion steps.
        const std::int64_t first =
            std::max<std::int64_t>(static_cast<std::int64_t>(current) + 1, -99);
        for (std::int64_t rank = first; rank <= quote.target; ++rank) {
            price += cell_or_zero(198 + 2 * rank);
        }
        quote.price = saturate_to_int32(price);
    }
    // Price, target and threshold stay filled in when the state falls to 0. Comparing target with
    // the current rank tells "nothing to do" from "not affordable".
    if (quote.state != 0 && (money() < quote.price || valet_youriki(id) < quote.youriki_needed)) {
        quote.state = 0;
    }
    return quote;
}

youriki_quote_t youriki_rank_quote_by(std::int32_t id, std::int32_t count) {
    const std::int32_t current = valet_youriki_rank(id);
    return youriki_rank_quote(id, current,
                              saturate_to_int32(static_cast<std::int64_t>(current) + count));
}

youriki_quote_t youriki_rank_quote_to(std::int32_t id, std::int32_t target) {
    return youriki_rank_quote(id, valet_youriki_rank(id), target);
}

youriki_raise_t raise_youriki_rank(std::int32_t id, std::int32_t count) {
    if (id == 0 || count < 1) {
        return {};
    }
    const std::int32_t current = valet_youriki_rank(id);
    const youriki_quote_t quote = youriki_rank_quote_by(id, count);
    // A target cut to the rank limit is still bought: rank 3, limit 5 and count 4 raise to 5 for
    // the price of ranks 4 and 5. At the limit, target equals current and nothing happens.
    if (current >= quote.target || valet_youriki(id) < quote.youriki_needed ||
        money() < quote.price) {
        return {};
    }
    // Stored before the spread, which reads the source's rank back from the map.
    set_valet_youriki_rank(id, quote.target);
    if (const info::unitinf_t* unit = info::find_unitinf(id)) {
        spread_valet_youriki(*unit);
    }
    // The price was fixed before the rank moved; a quote taken now would start from the new rank.
    // The valet's youriki is compared but not spent.
    pay(quote.price);
    return {1, true};
}

void spread_valet_youriki(const info::unitinf_t& unit) {
    if (!unit.is_spoofer()) {
        return;
    }
    const std::int32_t id = unit.id();
    const std::int32_t value = valet_youriki(id);
    const std::int32_t rank = valet_youriki_rank(id);
    for (const std::int32_t other : spoofer_valets()) {
        if (other == id) {
            continue;
        }
        set_valet_youriki_value(other, valet_youriki(other), value);
        // Each valet's own master entries bound this: a source rank of 6 becomes 4 on a valet
        // whose limit is 4.
        set_valet_youriki_rank(other, rank);
    }
}

bool youriki_active(std::int32_t id) {
    if (id == 0) {
        return true;
    }
    const info::unitinf_t* unit = info::find_unitinf(id);
    return unit != nullptr && !unit->valet_command();
}

bool youriki_check() {
    const std::int32_t cap = valet_max_level();
    // Compares levels only and stops at the first match; an empty map gives false.
    for (const auto& [id, valet] : valets()) {
        if (id != 0 && valet.level.level >= cap) {
            return true;
        }
    }
    return false;
}

}  // namespace tavrin::data
