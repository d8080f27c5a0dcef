#pragma once

// What the game data defines on skill rows (tlib/skill_record.h): the
// battle action class of each effect kind, the harmful-row and target tests,
// the count spec, using an item from the bag, and the permission, cost and
// consumption rules of a skill, as pure functions over facts the caller
// gathers. The lookups (find_skillinf, skillinf_range) are in
// tlib/info_tables.h and gamedata/tables/tables.h.

#include <array>
#include <cstdint>
#include <string_view>

#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::info {

namespace skill_kind {
inline constexpr std::int32_t condition = 4;
inline constexpr std::int32_t level = 8;
inline constexpr std::int32_t refine = 14;
inline constexpr std::int32_t append = 15;
inline constexpr std::int32_t take = 62;
}  // namespace skill_kind

// The battle action class that an effect row of each kind makes, indexed by
// kind; empty for the kinds that make no action.
inline constexpr std::size_t action_class_count = 94;
inline constexpr std::array<std::string_view, action_class_count> action_classes = [] {
    std::array<std::string_view, action_class_count> t{};
    t[2] = "attack_t";
    t[3] = "repair_t";
    t[4] = "condition_t";
    t[5] = "refresh_t";
    t[6] = "balloon_t";
    t[7] = "warp_t";
    t[8] = "level_t";
    t[9] = "curse_t";
    t[11] = "capture_t";
    t[12] = "summon_t";
    t[13] = "call_t";
    t[14] = "refine_t";
    t[15] = "append_t";
    t[16] = "detector_t";
    t[17] = "retreat_t";
    t[18] = "cremation_t";
    t[19] = "remove_t";
    t[20] = "dash_t";
    t[21] = "knockback_t";
    t[22] = "combine_t";
    t[23] = "oust_t";
    t[24] = "mutant_t";
    t[25] = "rev_log_t";
    t[26] = "down_mtg_t";
    t[27] = "forget_map_t";
    t[28] = "inflict_t";
    t[29] = "forget_item_t";
    t[30] = "hit_t";
    t[31] = "alert_t";
    t[32] = "drop_items_t";
    t[34] = "sacrifice_t";
    t[35] = "add_zone_t";
    t[36] = "appraise_t";
    t[37] = "steal_t";
    t[38] = "req_step_t";
    t[41] = "e_summon_t";
    t[42] = "absorb_t";
    t[45] = "take_bomb_t";
    t[47] = "greed_t";
    t[49] = "swap_t";
    t[51] = "walk_t";
    t[52] = "dealert_t";
    t[55] = "repos_valet_t";
    t[56] = "loss_t";
    t[58] = "add_tp_t";
    t[59] = "add_trap_t";
    t[61] = "copy_conditions_t";
    t[62] = "take_t";
    t[63] = "add_trap_fr_t";
    t[65] = "usage_rate_t";
    t[66] = "add_trap_ex_t";
    t[67] = "jamming_t";
    t[68] = "drop_equip_t";
    t[69] = "message_t";
    t[70] = "unequip_t";
    t[71] = "r_summon_t";
    t[72] = "dark_kfh_t";
    t[73] = "y_summon_t";
    t[75] = "s_summon_t";
    t[76] = "the_world_t";
    t[77] = "z_summon_t";
    t[78] = "sweets_t";
    t[79] = "decurse_t";
    t[80] = "append_vital_t";
    t[81] = "anacoustic_t";
    t[82] = "deanacoustic_t";
    t[83] = "reset_hunger_t";
    t[84] = "handover_t";
    t[86] = "ensuite_t";
    t[87] = "reserve_t<1>";
    t[88] = "reserve_t<2>";
    t[89] = "reserve_t<3>";
    t[90] = "add_trap_eff_t";
    t[91] = "nothing_t";
    t[93] = "scatter_foot_t";
    return t;
}();

// The action class of `kind`; empty for a kind that makes no action
// (the base row's kind 1 among them).
constexpr std::string_view action_class_of(std::int32_t kind) noexcept {
    return kind >= 0 && static_cast<std::size_t>(kind) < action_class_count ? action_classes[kind]
                                                                            : std::string_view();
}

// Whether the row harms its target: kinds 2, 9, 11, 18 and 34; kind 4 when
// the condition named by parameter 1 has its harmful bit (false when that
// condition does not exist); kind 8 when any parameter is negative.
bool is_flagged_kind(const skillinf_t& row);

// The target test of the low byte m of a target mask against a target
// description {d0, d1}. True when m selects none of its bits 1-5;
// otherwise, with the selected properties (bit 1: d0 bit 0, bit 2: d0 bit 1,
// bit 3: d1 bit 0, bit 4: d1 bit 1, bit 5: d1 bit 2 or d0 bit 2 or d0 bit 3),
// m bit 0 set asks for any of them present, m bit 0 clear for none.
bool target_mask_matches(std::uint32_t target_mask, std::uint8_t d0, std::uint8_t d1) noexcept;

// The count of a count spec: mode 0 the fixed count, mode 1 ceil(value x
// factor), both at least 1; any other mode 0. `value` is the number the
// caller scales (the battle's money rows pass the enemy's level). A product
// that is NaN counts as 0 and one out of range saturates, so the answer is
// always defined.
std::int32_t count_spec_resolve(const count_spec_t& spec, double value) noexcept;

// Whether the item's own skill row (the row with the item's id) lets it be
// used from the bag: use kind 3 needs a row of kind 15, use kind 4 one of
// kind 14 or 15; use kind 0 (none) never; other use kinds need no row.
bool usable_from_bag(const unitinf_t& item);

// Bits of the difficulty record's rule flags that the cost rules read.
namespace difficulty_rule {
inline constexpr std::uint32_t free_mp = 1u << 1;
inline constexpr std::uint32_t free_fullness = 1u << 5;
}  // namespace difficulty_rule

// What the battle knows of a skill's user when it asks whether a row may be
// used.
struct skill_user_facts_t {
    // The restriction bits of the user's kind-25 passives, or-ed together.
    std::uint32_t restriction_bits = 0;
    bool has_kind_40_passive = false;
    bool linked = false;
    bool hp_below_max = false;
    // For an item use: the item's unit record; null for none.
    const unitinf_t* item = nullptr;
};

// The seal part of skill_refused: whether a set bit of `restriction_bits`
// (the or-ed kind-25 seal words) seals the row, tested in the order bits 3,
// 4, 5, the item bits 9 to 11 (rows with flag F2, `item` being the unit
// record whose id is the row's; null for none), 7, 8.
bool skill_sealed(const skillinf_t& row, std::uint32_t restriction_bits, const unitinf_t* item);

// Whether the row is refused to the user: restriction bit 3 with an attack
// skill, 4 with flag F0, 5 with flag F3; an item use with restriction bit
// 9, 10 or 11 when the item is of kind 6 to 10 with the appearance id
// 0x21000060, 0x21000061 or 0x21000063 respectively; restriction bit 7 with
// a harmful row; restriction bit 8 with a base row; flag F7 without a
// kind-40 passive, flag G0 with one; flag H2 while linked; flag D6 while the
// hit points are below their maximum.
bool skill_refused(const skillinf_t& row, const skill_user_facts_t& user);

// Whether the user's MP and fullness cover the base row's costs: a cost c
// needs at least |c| (a negative cost is a requirement, not a payment). The
// MP check is skipped with the difficulty rule free_mp; the fullness check
// applies only when the row uses its fullness cost.
bool skill_affordable(const skillinf_t& base_row, double mp, double fullness,
                      std::uint32_t difficulty_rules) noexcept;

// What using the skill consumes.
struct skill_payment_t {
    std::int32_t mp = 0;
    std::int32_t fullness = 0;
    std::int32_t dp = 0;

    friend bool operator==(const skill_payment_t&, const skill_payment_t&) = default;
};

// The costs the base row consumes: a positive MP cost unless free_mp; a
// positive fullness cost of a row that uses it unless free_fullness; a
// positive DP cost unless the row keeps its DP.
skill_payment_t skill_consumption(const skillinf_t& base_row,
                                  std::uint32_t difficulty_rules) noexcept;

}  // namespace tavrin::info
