#pragma once

// The records of the floor table "btFloorOrbelle" (160 bytes, one per dungeon
// floor, ordered by serial) and of the difficulty table "btDifficulty" (196
// bytes, one per difficulty value, ordered by id), with the debug names of
// floor types and flags. Every field is little-endian at a fixed offset.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tlib/fld_record.h"

namespace tavrin::info {

// The column of the per-stage tables of a difficulty record: the normal
// stage, the stages 0x25100008 and 0x25100009 and the stage 0x2510000A.
enum class stage_column_t : std::uint8_t { normal = 0, stage_08 = 1, stage_09 = 2, stage_0a = 3 };
inline constexpr std::size_t stage_column_count = 4;

// The column of a stage id; every other id (and a missing floor) is normal.
stage_column_t stage_column_of(std::int32_t stage_id) noexcept;

// The 160-byte floor record; its id is the floor's serial. The floors of one
// stage share serial / 1000.
struct floorinf_t : fld::signed_id_record_t<160> {
    static constexpr std::size_t weight_count = 16;
    static constexpr std::size_t weights_offset = 92;
    static constexpr std::size_t weight_flags_offset = 156;
    static constexpr std::size_t field_name_offset = 20;
    static constexpr std::size_t field_name_bytes = 16;

    // Floor types (byte 14).
    enum type_t : std::uint8_t {
        normal = 0,
        monster = 1,
        rest = 2,
        boss = 3,
        event = 4,
        rescue = 5
    };
    // Floor flags (byte 15).
    enum flag_t : std::uint8_t {
        last = 0x01,
        pre_boss = 0x02,
        no_rest = 0x04,
        all_last = 0x08,
        pre_rest = 0x10,
        stored_layout = 0x20,
    };

    std::int32_t serial() const noexcept { return id(); }
    std::int32_t level() const noexcept { return i32_at(4); }
    // The stage (dungeon) id, 0x25 in its high byte.
    std::int32_t stage_id() const noexcept { return i32_at(8); }
    // The shown floor number.
    std::uint16_t floor_number() const noexcept { return u16_at(12); }
    std::uint8_t type() const noexcept { return u8_at(14); }
    std::uint8_t flags() const noexcept { return u8_at(15); }
    // Bytes 12 to 15 as one word: the floor number in the low half, the type
    // and the flags in the high half (integer variable 6 while the floor is
    // played).
    std::uint32_t floor_word() const noexcept { return u32_at(12); }
    // With layout number 2 (0: none), names a stored floor layout.
    std::int16_t layout_number_1() const noexcept { return i16_at(16); }
    std::int16_t layout_number_2() const noexcept { return i16_at(18); }
    // Bytes 16 to 19 as one signed value: the floor generator's parameter.
    std::int32_t generator_parameter() const noexcept { return i32_at(16); }
    // The field record's name: at most 16 bytes, up to the first NUL.
    std::string_view field_name() const noexcept {
        return text_at(field_name_offset, field_name_bytes);
    }
    // Lowest and highest level of generated weapons and armour.
    std::int16_t weapon_level_low() const noexcept { return i16_at(36); }
    std::int16_t weapon_level_high() const noexcept { return i16_at(38); }
    std::int16_t armour_level_low() const noexcept { return i16_at(40); }
    std::int16_t armour_level_high() const noexcept { return i16_at(42); }
    // The two initial-stop descriptors (i: 0 or 1).
    std::uint16_t initial_stop(std::size_t i) const noexcept { return u16_at(72 + 2 * i); }
    // The gain chances in percent (i: 0 for byte 76, 1 for byte 80).
    float gain_chance(std::size_t i) const noexcept { return f32_at(76 + 4 * i); }
    std::int8_t gain_amount() const noexcept { return i8_at(84); }
    std::int8_t boss_gain_amount() const noexcept { return i8_at(85); }
    std::int8_t initial_enemies_least() const noexcept { return i8_at(86); }
    std::int8_t initial_enemies_most() const noexcept { return i8_at(87); }
    std::int16_t reinforcement_period() const noexcept { return i16_at(88); }
    std::int8_t reinforcements_least() const noexcept { return i8_at(90); }
    std::int8_t reinforcements_most() const noexcept { return i8_at(91); }

    // Placement weight i (0 to 15; the weights are numbered 1 to 16).
    float weight(std::size_t i) const noexcept { return f32_at(weights_offset + 4 * i); }
    void set_weight(std::size_t i, float value) noexcept {
        set_f32_at(weights_offset + 4 * i, value);
    }
    // Bit 0: cap a weight with configuration cell 99; bit 1: with cell 100.
    std::uint8_t weight_flags() const noexcept { return u8_at(weight_flags_offset); }

    // The post-load weight cap, from the battle configuration: with cell 98
    // = k in 1..16, for each record whose weight flags have bit 0 or 1, cap =
    // cell 100 (bit 1) or cell 99 (bit 0 only), each 1.0 when the cell is
    // missing; when weight k is above the cap and more than one weight is
    // above 0, weight k becomes the cap and the excess is shared evenly among
    // the other weights above 0. Without cell 98, or k outside 1..16,
    // nothing changes. The weights change in the file image.
    struct modify_t {
        void operator()(floorinf_t* first, floorinf_t* last) const;
    };
};
static_assert(sizeof(floorinf_t) == 160);

// The debug word of a floor type: "normal", "monster", "rest", "boss",
// "event", "rescue", and "(N)" for any other type N.
std::u16string floor_type_name(std::uint8_t type);
// The debug words of the flags set in `flags`, in the display order
// "no_rest", "pre_rest", "pre_boss", "last", "all_last" (the stored-layout
// bit has none).
std::vector<std::u16string_view> floor_flag_names(std::uint8_t flags);

// A {bound, value} pair of the bounded tables of a difficulty record.
struct bound_value_t {
    std::int16_t bound = 0;
    std::int16_t value = 0;
};
inline constexpr std::size_t bound_table_size = 6;
using bound_table_t = std::array<bound_value_t, bound_table_size>;

// An entry of the item floor offsets: a floor-number bound and one signed
// offset per stage column.
struct item_floor_entry_t {
    std::int16_t bound = 0;
    std::array<std::int8_t, stage_column_count> offsets{};
};
inline constexpr std::size_t item_floor_entry_count = 6;

// The 196-byte difficulty record; its id is the difficulty value.
struct difficultyinf_t : fld::signed_id_record_t<196> {
    // Rule flags (byte 192).
    enum rule_flag_t : std::uint8_t {
        no_mp_cost = 0x02,
        valet_keeps_one_hp = 0x04,
        single_decrease = 0x10,
        no_fullness_cost = 0x20,
        no_experience = 0x40,
    };

    // An amount of the order emission is raised to at least this.
    std::int32_t amount_floor() const noexcept { return i32_at(4); }
    // When not 0, that amount is first multiplied by (1 + rate).
    float amount_rate() const noexcept { return f32_at(8); }
    // The four multipliers at bytes 12, 16, 20 and 24 (i: 0 to 3).
    float factor(std::size_t i) const noexcept { return f32_at(12 + 4 * i); }
    // The bounded tables at bytes 28 (A) and 52 (B), read through
    // bounded_value_at (gamedata/tables/drops.h).
    bound_table_t bound_table_a() const noexcept { return bound_table(28); }
    bound_table_t bound_table_b() const noexcept { return bound_table(52); }
    // Item floor offset entry i (0 to 5) at byte 76 + 6 i.
    item_floor_entry_t item_floor_entry(std::size_t i) const noexcept;
    // The per-stage floor offsets of the trap, youkon and youriki floors.
    std::int8_t trap_floor_offset(stage_column_t c) const noexcept { return i8_at(112 + index(c)); }
    std::int8_t youkon_floor_offset(stage_column_t c) const noexcept {
        return i8_at(116 + index(c));
    }
    std::int8_t youriki_floor_offset(stage_column_t c) const noexcept {
        return i8_at(120 + index(c));
    }
    // The per-stage reward bonus amounts and chances.
    float reward_bonus(stage_column_t c) const noexcept { return f32_at(124 + 4 * index(c)); }
    float initial_bonus_chance_1(stage_column_t c) const noexcept {
        return f32_at(140 + 4 * index(c));
    }
    float initial_bonus_chance_2(stage_column_t c) const noexcept {
        return f32_at(156 + 4 * index(c));
    }
    float enemy_item_chance(stage_column_t c) const noexcept { return f32_at(172 + 4 * index(c)); }
    // The unnamed value at byte 188 (1.0 in the default record).
    float value_188() const noexcept { return f32_at(188); }
    std::uint8_t rule_flags() const noexcept { return u8_at(192); }
    // The whole last word (bytes 192-195): the floor-start flags that the
    // script's floor-set-up report copies into the dungeon record.
    std::uint32_t floor_start_flags() const noexcept { return u32_at(192); }

private:
    static constexpr std::size_t index(stage_column_t c) noexcept {
        return static_cast<std::size_t>(c) & 3;
    }
    bound_table_t bound_table(std::size_t offset) const noexcept;
};
static_assert(sizeof(difficultyinf_t) == 196);

// The default difficulty record built into the program: id 0, the four
// factors and the value at byte 188 1.0, every other byte 0.
const difficultyinf_t& default_difficultyinf();

}  // namespace tavrin::info
