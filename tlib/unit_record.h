#pragma once

// The 76-byte record of the unit table "btUnit": every unit and every item.
// Units and items share the layout; several fields mean one thing for units
// and another for items, and the record's kind tells them apart. Fields are
// read in place (tlib/fld_record.h); all are little-endian.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "tlib/fld_record.h"

namespace tavrin::info {

struct unitinf_t : fld::record_bytes_t<76> {
    static constexpr std::size_t order_offset = 64;
    static constexpr std::int32_t no_appearance = 0x21FFFFFF;

    // Kinds (byte 12).
    static constexpr std::int32_t kind_valet = 1;
    static constexpr std::int32_t kind_weapon = 7;
    static constexpr std::int32_t kind_armour = 8;
    static constexpr std::int32_t kind_accessory = 9;

    // Use kinds of items (byte 32).
    static constexpr std::int32_t use_in_camp = 2;
    static constexpr std::int32_t use_with_append_row = 3;
    static constexpr std::int32_t use_with_refine_row = 4;
    static constexpr std::int32_t use_grants_bits = 5;
    static constexpr std::int32_t use_storage_extension = 7;

    // The unit or item id; ids carry their class in the high byte (0 units
    // that act in battles, 0x01 traps, 0x02 to 0x08 items).
    std::int32_t id() const noexcept { return i32_at(0); }
    // The id whose icon and unidentified name the item shows: 0 means the
    // record's own id, no_appearance none.
    std::int32_t appearance_id() const noexcept { return i32_at(8); }
    // 1 a unit that can serve as a valet; 6, 10, 11 stackable items; 7
    // weapons, 8 armour, 9 equipment of slot 2.
    std::int32_t kind() const noexcept { return i32_at(12); }
    // Handed to the battle's occupancy test with the kind and the id.
    std::int32_t footprint() const noexcept { return i32_at(16); }

    // Units: one bit per weapon class the unit may wield (byte 20).
    std::uint32_t equip_mask() const noexcept { return u32_at(20); }
    // Items: the low 21 bits of byte 20 as a signed 21-bit number, so
    // 0x1FFFFF reads -1. The sell value is 10 times it.
    std::int32_t price_base() const noexcept {
        const std::uint32_t field = u32_at(20) & 0x1FFFFFu;
        return static_cast<std::int32_t>(field ^ 0x100000u) - 0x100000;
    }
    // Weapons (kind 7): the class bits (byte 24); bit 4 moves the weapon's
    // power from stat 1 to stat 3.
    std::int32_t class_bits() const noexcept { return i32_at(24); }
    // Whether the kind keeps stack counts: 6, 10 and 11.
    bool is_stackable() const noexcept {
        const std::int32_t k = kind();
        return k == 6 || k == 10 || k == 11;
    }
    // The stack limit: byte 24 for stackable kinds, 1 for every other kind.
    std::int32_t stack_limit() const noexcept { return is_stackable() ? i32_at(24) : 1; }
    // The stack count of a newly made item: byte 28 for stackable kinds, 1
    // for every other kind.
    std::int32_t stack_initial() const noexcept { return is_stackable() ? i32_at(28) : 1; }

    // Items: the use kind (byte 32; 0 none, use_* above).
    std::int32_t use_kind() const noexcept { return i32_at(32); }
    // Units: the signed byte at 32; a positive value halves the experience
    // award that many times.
    std::int8_t experience_halving() const noexcept { return i8_at(32); }
    // The level a new valet of this unit starts at (the signed byte at 33);
    // 0 for records of any kind other than 1.
    std::int32_t valet_min_level() const noexcept { return kind() == kind_valet ? i8_at(33) : 0; }
    // The use value (byte 36) of a stackable item with a use kind; the
    // smallest 32-bit integer for every other record.
    std::int32_t use_value() const noexcept {
        return is_stackable() && use_kind() != 0 ? i32_at(36)
                                                 : std::numeric_limits<std::int32_t>::min();
    }

    // Units: the key into the growth table (byte 40).
    std::int32_t growth_id() const noexcept { return i32_at(40); }
    // Items: four 4-bit groups (byte 40), the lowest first, each enabling one
    // stat modifier: bit 3 enables it, bits 0-1 name the stat, bit 2
    // multiplies the value by the wearer's stat of that index.
    std::uint32_t modifier_descriptor() const noexcept { return u32_at(40); }
    // Modifier group `i` (0 to 3) of the descriptor.
    std::uint8_t modifier_group(std::size_t i) const noexcept {
        return static_cast<std::uint8_t>(modifier_descriptor() >> (4 * i) & 0xFu);
    }
    // Units: the four stats at level 1 (i 0 to 3; 0 is hit points).
    float base_stat(std::size_t i) const noexcept { return f32_at(44 + 4 * i); }
    // Items: the power (byte 44) added to the wearer's power stat.
    float power() const noexcept { return f32_at(44); }
    // Items: the value of modifier `i` (0 to 3; bytes 48, 52, 56, 60).
    float modifier_value(std::size_t i) const noexcept { return f32_at(48 + 4 * i); }
    // Units: the base experience award for defeating the unit (byte 60).
    float experience() const noexcept { return f32_at(60); }
    // The record's position in the file (written at load).
    std::int32_t order() const noexcept { return i32_at(order_offset); }

    // The flag bytes A to G (bytes 68 to 74). Named bits below; the others
    // belong to the battle rules that read them.
    std::uint8_t flags_a() const noexcept { return u8_at(68); }
    std::uint8_t flags_b() const noexcept { return u8_at(69); }
    std::uint8_t flags_c() const noexcept { return u8_at(70); }
    std::uint8_t flags_d() const noexcept { return u8_at(71); }
    std::uint8_t flags_e() const noexcept { return u8_at(72); }
    std::uint8_t flags_f() const noexcept { return u8_at(73); }
    std::uint8_t flags_g() const noexcept { return u8_at(74); }

    // A0: items of this record are identified by default.
    bool identified_by_default() const noexcept { return bit(68, 0); }
    // A1: erased from the bag when the dungeon is left.
    bool erased_on_leaving_dungeon() const noexcept { return bit(68, 1); }
    // A2: always cursed.
    bool always_cursed() const noexcept { return bit(68, 2); }
    // A3: equipment with two append slots instead of one.
    bool has_two_append_slots() const noexcept { return bit(68, 3); }
    // A5: when worn, the item's passive rows with flag bit 1 also count for
    // other owners.
    bool shares_flagged_passives() const noexcept { return bit(68, 5); }
    // A6: the item contributes its own id as a passive, once per piece.
    bool own_id_is_passive() const noexcept { return bit(68, 6); }
    // A7: usable from the battle inventory.
    bool usable_in_battle() const noexcept { return bit(68, 7); }
    // B0: lost by the script's lose-item operation.
    bool lost_by_lose_item() const noexcept { return bit(69, 0); }
    // B1: an equipment roll adds append 1 when no slot holds a candidate.
    bool roll_adds_first_append() const noexcept { return bit(69, 1); }
    // B2: while worn, the wearer's own kind-61 passives count for others.
    bool shares_kind_61_passives() const noexcept { return bit(69, 2); }
    // B5: changes how the unit's actor is removed after death.
    bool death_removal_variant() const noexcept { return bit(69, 5); }
    // B6 with C1: a one-hit enemy, whose maximum hit points are 1.
    bool is_one_hit_enemy() const noexcept { return bit(69, 6) && bit(70, 1); }
    // C1: a class of units that many battle rules treat apart.
    bool is_special_class() const noexcept { return bit(70, 1); }
    // C2: passed to the death presentation.
    bool death_presentation_flag() const noexcept { return bit(70, 2); }
    // C5: the unit may play voices.
    bool may_play_voices() const noexcept { return bit(70, 5); }
    // D0: read when a floor object is placed.
    bool floor_object_flag() const noexcept { return bit(71, 0); }
    // D2: an optional extra condition of the battle-inventory use test.
    bool battle_use_restricted() const noexcept { return bit(71, 2); }
    // D7: never identified at the first meeting in an expedition.
    bool never_identified_at_first_meeting() const noexcept { return bit(71, 7); }
    // E2: a valet built with the common passives does not receive the
    // common group 0x24010003.
    bool without_common_group() const noexcept { return bit(72, 2); }
    // E6: a battle action halves a computed value for this unit.
    bool halves_computed_value() const noexcept { return bit(72, 6); }
    // F2: the valet command bit (a new valet's active flag; script valet
    // commands apply only with it).
    bool valet_command() const noexcept { return bit(73, 2); }
    // G2: moved to storage and counted by the storage modes of scripts.
    bool storage_item() const noexcept { return bit(74, 2); }
    // G3: the spoofer flag: records with it form families whose ids differ
    // in the last decimal digit.
    bool is_spoofer() const noexcept { return bit(74, 3); }

    // True for kind 6, and for kind 7 when its class bits lack bit 4.
    static bool kind_test(const unitinf_t& record) noexcept {
        const std::int32_t k = record.kind();
        return k == 6 || (k == kind_weapon && (record.class_bits() & 0x10) == 0);
    }

    // Whether equipment of this record may be worn by a unit with
    // `wearer`'s record: kinds 8 and 9 always; a weapon when its class bits
    // share a bit with the wearer's equip mask; any other kind never.
    bool fits_wearer(const unitinf_t& wearer) const noexcept {
        switch (kind()) {
            case kind_armour:
            case kind_accessory:
                return true;
            case kind_weapon:
                return (static_cast<std::uint32_t>(class_bits()) & wearer.equip_mask()) != 0;
            default:
                return false;
        }
    }

    // By id, signed, ascending.
    struct fld_less {
        bool operator()(const unitinf_t& a, const unitinf_t& b) const noexcept {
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

static_assert(sizeof(unitinf_t) == 76 && alignof(unitinf_t) == 1);

}  // namespace tavrin::info
