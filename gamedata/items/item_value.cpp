/*
 * Turns an item record, and its entry when there is one, into shop values. item_sell_value starts
 * from ten times the price base and, for weapon and armour entries, adds what level and appends
 * are worth; item_buy_price scales that result by a configured factor. Storage extensions are
 * priced from the unlock bits instead, the same variable next_storage_extension reads, so price
 * and index advance together.
 */
#include "gamedata/items/item_value.h"

#include <cmath>
#include <cstddef>

#include "gamedata/common/saturate.h"
#include "gamedata/party/buildup.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/small_records.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::data {

namespace {

constexpr std::int32_t buy_factor_equipment_cell = 14;
constexpr std::int32_t buy_factor_other_cell = 15;
constexpr std::int32_t append_factor_cell = 16;

std::int32_t tenfold(std::int32_t price_base) {
    return saturate_to_int32(static_cast<std::int64_t>(price_base) * 10);
}

}  // namespace

std::int32_t item_sell_value(const info::unitinf_t* record, const item_t* entry) {
    if (record == nullptr) {
        return 0;
    }
    const std::int32_t kind = record->kind();
    if (!is_item_kind(kind)) {
        return 0;
    }
    if (!is_equipment_kind(kind)) {
        if (record->use_kind() == info::unitinf_t::use_storage_extension) {
            return info::expansion_price(get_int_value(unlock_bits_var));
        }
        return tenfold(record->price_base());
    }
    std::int32_t value = tenfold(record->price_base());
    if (entry == nullptr || record->price_base() <= 0 || kind == info::unitinf_t::kind_accessory) {
        return value;
    }
    if (entry->is_unique() && entry->level != 0) {
        // Summed in 64 bits so that a large cost cannot overflow before saturating: 1230 plus a
        // cost of 47 is 1277 and gives 1270.
        const std::int64_t sum =
            static_cast<std::int64_t>(value) + buildup_level_cost(entry->level);
        // Truncated toward zero to a multiple of ten.
        value = saturate_to_int32(sum / 10 * 10);
    }
    const std::int32_t appends = entry->append_count_with_extra();
    if (appends != 0) {
        const double factor = config::get_double(append_factor_cell, 1.0);
        // Appends compound: a value of 1270 with factor 1.5 and two appends is 2857.5, truncated
        // to 2857.
        value = tdl::truncate_to_int32(static_cast<double>(value) * std::pow(factor, appends));
    }
    return value;
}

std::int32_t item_buy_price(const info::unitinf_t* record, const item_t* entry) {
    const std::int32_t value = item_sell_value(record, entry);
    // A null record is worth 0 and leaves here, before the record is read below. Worthless items
    // leave too, so the minimum of 1 never gives them a price.
    if (value <= 0) {
        return 0;
    }
    const std::int32_t kind = record->kind();
    const std::int32_t cell =
        kind == info::unitinf_t::kind_weapon || kind == info::unitinf_t::kind_armour
            ? buy_factor_equipment_cell
            : buy_factor_other_cell;
    const double factor = config::get_double(cell, 1.0);
    const std::int32_t price = tdl::truncate_to_int32(static_cast<double>(value) * factor);
    return price < 1 ? 1 : price;
}

std::int32_t next_storage_extension() {
    return info::expansion_row(get_int_value(unlock_bits_var));
}

}  // namespace tavrin::data
