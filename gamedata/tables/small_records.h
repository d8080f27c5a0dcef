#pragma once

// The passive, condition, capture, deviltry, remover, expansion, shop and
// exchange records, and what is built on them: the capture of spoofer
// families, the deviltry index, the expansion price and the shop listing.
// Records are read in place (tlib/fld_record.h); all fields little-endian.
// The race-number record and its lookup are the foundation's
// (tlib/info_tables.h, find_racenoinf).

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "gamedata/tables/unit_records.h"
#include "tlib/fld_record.h"
#include "tlib/unit_record.h"

namespace tavrin::info {

// The 48-byte record of the passive table "btPassive", ordered by carrier
// id; a carrier's records form an equal range.
struct passiveinf_t : fld::signed_id_record_t<48> {
    // The rows that every unit's passive table receives.
    static constexpr std::int32_t common_carrier = 0x2C000001;
    // A party-bonus row whose player id (parameter 4) is this is disabled.
    static constexpr std::int32_t disabled_player = 32767;

    // The unit, item, skill or group id that grants the passive.
    std::int32_t carrier_id() const noexcept { return id(); }
    // With the carrier id it names the row.
    std::int32_t word_1() const noexcept { return i32_at(4); }
    // For the valet filter: a required skill id, 0 for none.
    std::int32_t word_2() const noexcept { return i32_at(8); }
    // The passive kind, the key of every passive table.
    std::int32_t kind() const noexcept { return i32_at(12); }
    // Parameter `i` (0 to 3; the Part's parameters 1 to 4).
    std::int32_t parameter(std::size_t i) const noexcept { return i32_at(16 + 4 * i); }
    float value_1() const noexcept { return f32_at(32); }
    float value_2() const noexcept { return f32_at(36); }
    float value_3() const noexcept { return f32_at(40); }
    std::uint8_t flags() const noexcept { return u8_at(44); }
    // Flag bit 0: removed by the purge of flagged conditions.
    bool purged_with_conditions() const noexcept { return (flags() & 0x01u) != 0; }
    // Flag bit 1: also counts for other owners while a sharing item is worn.
    bool shared_when_worn() const noexcept { return (flags() & 0x02u) != 0; }
    // Flag bit 2: applies only when the valet has learned the skill of word
    // 2 (set) or only while it has not (clear).
    bool needs_learned_skill() const noexcept { return (flags() & 0x04u) != 0; }

    // Party bonuses (kinds 145, 146): the signed 16-bit level window [from,
    // to) at bytes 20 and 22.
    std::int16_t party_level_from() const noexcept { return i16_at(20); }
    std::int16_t party_level_to() const noexcept { return i16_at(22); }
    bool party_window_holds(std::int32_t level) const noexcept {
        return party_level_from() <= level && level < party_level_to();
    }
};

// The 54-byte record of the condition table "btCondition", ordered by id
// (condition ids carry 0x24 in the high byte).
struct conditioninf_t : fld::signed_id_record_t<54> {
    // When non-zero, an inflicting action takes its own path.
    std::uint32_t own_inflict_path() const noexcept { return u32_at(16); }
    std::uint8_t flags_a() const noexcept { return u8_at(50); }
    std::uint8_t flags_b() const noexcept { return u8_at(51); }
    std::uint8_t flags_c() const noexcept { return u8_at(52); }
    // A1: kept when a valet is placed on a floor.
    bool kept_on_valet_placement() const noexcept { return (flags_a() & 0x02u) != 0; }
    // A2: held back from a transfer when the caller asks.
    bool held_back_from_transfer() const noexcept { return (flags_a() & 0x04u) != 0; }
    // A5: never advances.
    bool never_advances() const noexcept { return (flags_a() & 0x20u) != 0; }
    // A6: transferable.
    bool is_transferable() const noexcept { return (flags_a() & 0x40u) != 0; }
    // B0: a harmful condition.
    bool is_harmful() const noexcept { return (flags_b() & 0x01u) != 0; }
    // C2: paused while the caller's pause flag is set, reported on expiry.
    bool pauses() const noexcept { return (flags_c() & 0x04u) != 0; }
};

// The 32-byte record of the capture table "btCapture", ordered by the
// captured unit's id.
struct captureinf_t : fld::signed_id_record_t<32> {
    std::int32_t unit_id() const noexcept { return id(); }
    // The unit id the capture yields.
    std::int32_t result_id() const noexcept { return i32_at(4); }
    // The probability with which the capture succeeds when drawn.
    float chance() const noexcept { return f32_at(28); }
};

// The 28-byte record of the deviltry table "btDeviltry", ordered by skill id.
struct deviltryinf_t : fld::signed_id_record_t<28> {
    static constexpr std::size_t entry_offset = 16;

    std::int32_t skill_id() const noexcept { return id(); }
    // Takes part only in indexes built for at least this level.
    std::uint16_t minimum_level() const noexcept { return u16_at(6); }
    std::uint16_t threshold() const noexcept { return u16_at(10); }
    // Non-zero: the learn entry gets its defaults at the first index build.
    std::int32_t default_flag() const noexcept { return i32_at(12); }
    // {i32 skill id, i16 from, i16 to, f32 weight}.
    learn_entry_ref_t entry() const noexcept { return learn_entry_ref_t(bytes + entry_offset); }
    // Writes the entry's defaults {skill id, 0, 0x7FFF, 1.0} and clears the
    // default flag.
    void apply_defaults() noexcept;
};

// The 8-byte record of the remover table "btRemover", ordered by skill id.
struct removerinf_t : fld::signed_id_record_t<8> {
    std::int32_t skill_id() const noexcept { return id(); }
    std::int32_t superseding_skill_id() const noexcept { return i32_at(4); }
};

// The 4-byte record of the expansion table "btExpansion", kept in file
// order: row n is the price of the (n+1)-th purchase.
struct expansioninf_t : fld::record_bytes_t<4> {
    std::int32_t price() const noexcept { return i32_at(0); }
};

// The 20-byte record of the shop table "btShop" and of the exchange table
// "btExchange", ordered by shop id; a shop has several rows.
struct shopinf_t : fld::signed_id_record_t<20> {
    static constexpr std::size_t item_count = 4;

    std::int32_t shop_id() const noexcept { return id(); }
    // Item `i` (0 to 3); 0 is an empty slot.
    std::int32_t item_id(std::size_t i) const noexcept { return i32_at(4 + 4 * i); }
};
using exchangeinf_t = shopinf_t;

static_assert(sizeof(passiveinf_t) == 48 && sizeof(conditioninf_t) == 54 &&
              sizeof(captureinf_t) == 32 && sizeof(deviltryinf_t) == 28 &&
              sizeof(removerinf_t) == 8 && sizeof(expansioninf_t) == 4 && sizeof(shopinf_t) == 20);

// The capture record of `unit_id`, or null, with the spoofer rule: a unit
// with the spoofer flag whose id ends in the decimal digit 3, whose
// capture's result id with its last digit made 3 (0 stays 0) names another
// spoofer unit, yields a copy of its capture record with {its own id, that
// unit's id}. Copies live for the process, one per second unit, refreshed
// on every call: the pointer stays the same.
const captureinf_t* max_grade_variant(std::int32_t unit_id);

// The skills a devil gauge can draw at a level, built from the deviltry
// records in table order.
class deviltry_index_t {
public:
    // Builds the index for `level`. Records whose minimum level exceeds it,
    // or whose skill has no row, take no part. The first build that meets a
    // record with its default flag writes the defaults into the loaded
    // table (they stay until the table is next loaded).
    explicit deviltry_index_t(std::int32_t level);

    std::int32_t level() const noexcept { return level_; }
    // The main list sorted by the skills' order (skills without a row last),
    // then the side list (rows whose DP is kept) in table order.
    const std::vector<skill_entry_t>& entries() const noexcept { return entries_; }
    // The number of main-list entries at the front of entries().
    std::size_t main_count() const noexcept { return main_count_; }
    // The largest DP cost on the main list; 0 when it is empty.
    std::int32_t maximum() const noexcept { return maximum_; }
    // DP cost -> gain rate: walking the cost map in key order from (0, 0),
    // each entry (k2, w2) after (k1, w1) gives (k2 - k1) / (w2 - w1).
    const std::map<std::int32_t, float>& gauge() const noexcept { return gauge_; }

private:
    std::int32_t level_;
    std::vector<skill_entry_t> entries_;
    std::size_t main_count_ = 0;
    std::int32_t maximum_ = 0;
    std::map<std::int32_t, float> gauge_;
};

// The number of storage expansions bought: the consecutive set bits of the
// unlock bits (integer variable 17) from bit 12 upward, up to bit 30.
std::int32_t expansions_bought(std::int32_t unlock_bits) noexcept;
// The expansion row priced next: the number bought while it is below the
// number of rows, else -1.
std::int32_t expansion_row(std::int32_t unlock_bits);
// The price of the next expansion; 0 when none is left (row -1).
std::int32_t expansion_price(std::int32_t unlock_bits);

// Table selectors of the shop listing.
namespace shop_selector {
inline constexpr std::int32_t shop = 0;
inline constexpr std::int32_t exchange = 1;
inline constexpr std::int32_t exchange_2 = 2;
}  // namespace shop_selector

// The stock of a shop: the unit records of the non-empty item ids of all
// rows with `shop_id` in the shop table (selector 0) or the exchange table
// (1 or 2), in unit-table order, each once; ids without a unit record are
// skipped. Empty for any other selector.
std::vector<const unitinf_t*> shop_listing(std::int32_t selector, std::int32_t shop_id);

}  // namespace tavrin::info
