#pragma once

// The 88-byte row of the skill table "btSkill". A skill (or the action of
// an item or command) is a group of rows sharing its id, in file order: the
// base row (kind 1) carries costs, targeting and flags, every further row is
// one effect. Fields are read in place (tlib/fld_record.h), little-endian.

#include <cstddef>
#include <cstdint>

#include "tlib/fld_record.h"

namespace tavrin::info {

// The count spec of a row: mode (parameter 1), fixed count (parameter 2)
// and a factor (the float at byte 52).
struct count_spec_t {
    std::int32_t mode = 0;
    std::int32_t fixed = 0;
    float factor = 0.0f;
};

struct skillinf_t : fld::record_bytes_t<88> {
    static constexpr std::size_t order_offset = 24;
    static constexpr std::int32_t kind_base = 1;
    static constexpr std::int32_t no_range = 0x22FFFFFF;
    static constexpr std::int32_t default_basic_attack = 0x22000001;

    // The skill, item or command id; the key.
    std::int32_t id() const noexcept { return i32_at(0); }
    // Base row: a positive MP cost is paid; a negative one -n is not paid
    // but needs at least n MP.
    std::int8_t mp_cost() const noexcept { return i8_at(4); }
    // Base row: the fullness cost, applying only with uses_fullness_cost().
    std::int8_t fullness_cost() const noexcept { return i8_at(5); }
    // The devil points a deviltry skill needs; 0 for none.
    std::int16_t dp_cost() const noexcept { return i16_at(6); }
    // The variant skill id (the row's link to another skill); 0 for none.
    std::int32_t variant_id() const noexcept { return i32_at(16); }
    // The id of one of the battle's range definitions; no_range for none.
    std::int32_t range_id() const noexcept { return i32_at(12); }
    // The row's position in the file (written at load).
    std::int32_t order() const noexcept { return i32_at(order_offset); }
    // 1 for the base row, else the effect kind.
    std::int32_t kind() const noexcept { return i32_at(28); }
    // Effect parameter `i` (0 to 2; the Part's parameters 1 to 3).
    std::int32_t parameter(std::size_t i) const noexcept { return i32_at(32 + 4 * i); }
    // The effect data: the 32-bit value at byte 48, the floats at 52 and 56,
    // and the byte at 77; the other bytes 44 to 77 through the accessors of
    // the record.
    std::int32_t effect_value() const noexcept { return i32_at(48); }
    float effect_float_1() const noexcept { return f32_at(52); }
    float effect_float_2() const noexcept { return f32_at(56); }
    std::uint8_t effect_byte() const noexcept { return u8_at(77); }
    // The target mask; its low byte is what target_mask_matches tests.
    std::uint32_t target_mask() const noexcept { return u32_at(72); }

    // The flag bytes A to H (bytes 78, 80, 81, 82, 84, 85, 86, 87).
    std::uint8_t flags_a() const noexcept { return u8_at(78); }
    std::uint8_t flags_b() const noexcept { return u8_at(80); }
    std::uint8_t flags_c() const noexcept { return u8_at(81); }
    std::int8_t flags_d() const noexcept { return i8_at(82); }
    std::uint8_t flags_e() const noexcept { return u8_at(84); }
    std::uint8_t flags_f() const noexcept { return u8_at(85); }
    std::uint8_t flags_g() const noexcept { return u8_at(86); }
    std::uint8_t flags_h() const noexcept { return u8_at(87); }

    // A5: the skill adds the user's kind-86 passives.
    bool adds_kind_86_passives() const noexcept { return bit(78, 5); }
    // A6: the fullness cost applies.
    bool uses_fullness_cost() const noexcept { return bit(78, 6); }
    // B5: the DP cost is not consumed; the deviltry index lists the row
    // apart.
    bool keeps_dp() const noexcept { return bit(80, 5); }
    // D5: camp listings mark the skill.
    bool marked_in_camp() const noexcept { return bit(82, 5); }
    // D6: usable only while the user's hit points are at their maximum.
    bool needs_full_hp() const noexcept { return bit(82, 6); }
    // E7: an attack skill (listings show the attack command in its place).
    bool is_attack() const noexcept { return bit(84, 7); }
    // F2: the row is an item use.
    bool is_item_use() const noexcept { return bit(85, 2); }
    // F7: not usable by a unit without a kind-40 passive.
    bool needs_kind_40_passive() const noexcept { return bit(85, 7); }
    // G0: not usable by a unit with a kind-40 passive.
    bool refused_with_kind_40_passive() const noexcept { return bit(86, 0); }
    // H2: not usable while the user is linked to another unit.
    bool refused_while_linked() const noexcept { return bit(87, 2); }

    // The count spec that rows of kind 62 carry from parameter 1 on.
    count_spec_t count_spec() const noexcept {
        return {parameter(0), parameter(1), effect_float_1()};
    }

    // By id, signed, ascending.
    struct fld_less {
        bool operator()(const skillinf_t& a, const skillinf_t& b) const noexcept {
            return a.id() < b.id();
        }
    };
    // The post-load numbering of the order field.
    using recorde_order_t = fld::file_position_numbering_t<order_offset>;

private:
    bool bit(std::size_t offset, unsigned n) const noexcept {
        return (bytes[offset] >> n & 1u) != 0;
    }
};

static_assert(sizeof(skillinf_t) == 88 && alignof(skillinf_t) == 1);

}  // namespace tavrin::info
