#pragma once

// One item entry of the player's item lists: an item id, its unit record
// and a flag word, then either the unique part of a piece of equipment
// (owner, level, two append slots) or the stack part of a stackable item
// (count, rot). Bit 0 of the flags tells which part is in use; the other
// part is unused and stays zero.
//
// Items are unit records of kind 6 to 11: kinds 7, 8 and 9 are equipment,
// one unique entry per piece, worn in slot 0, 1 or 2; kinds 6, 10 and 11
// stack.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <utility>

#include "gamedata/tables/unit_records.h"
#include "gamedata/unit_tables/passive_table.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {
struct generator_set_t;
}  // namespace tavrin::battle

namespace tavrin::info {
struct floorinf_t;
}  // namespace tavrin::info

namespace tavrin::data {

class battle_link_t;

// Flag bits of an entry.
inline constexpr std::uint32_t item_unique = 1u << 0;
// Bits 1, 2 and 6 appear only in the saved form: the owner, the level and
// the append slots follow. Always clear in memory.
inline constexpr std::uint32_t item_saved_owner = 1u << 1;
inline constexpr std::uint32_t item_saved_level = 1u << 2;
inline constexpr std::uint32_t item_saved_appends = 1u << 6;
inline constexpr std::uint32_t item_saved_bits =
    item_saved_owner | item_saved_level | item_saved_appends;
inline constexpr std::uint32_t item_unidentified = 1u << 3;
inline constexpr std::uint32_t item_identified = 1u << 4;
inline constexpr std::uint32_t item_cursed = 1u << 5;
// Counts as one more append and adds a passive of its own.
inline constexpr std::uint32_t item_extra_append = 1u << 9;

// Whether a unit-record kind is equipment (7, 8 or 9).
inline bool is_equipment_kind(std::int32_t kind) {
    return kind >= info::unitinf_t::kind_weapon && kind <= info::unitinf_t::kind_accessory;
}
// Whether a unit-record kind is an item kind (6 to 11).
inline bool is_item_kind(std::int32_t kind) {
    return kind >= 6 && kind <= 11;
}

struct item_t {
    // An empty entry: id 0, no record, no flags.
    item_t() = default;
    // A new entry of `record` (null gives id 0): bit 0 from the record's
    // kind; mode 1 marks it unidentified, mode 2 or more identified (not for
    // id 0); level 0; a unique entry unworn with empty append slots, a
    // stackable one holding one piece.
    item_t(const info::unitinf_t* record, std::int32_t mode);

    // Copying takes id, info and flags, then only the part that bit 0 names;
    // the other part of the copy is zero.
    item_t(const item_t& other) { assign(other); }
    item_t& operator=(const item_t& other) {
        if (this != &other) {
            assign(other);
        }
        return *this;
    }

    bool is_unique() const { return (flags & item_unique) != 0; }
    bool is_cursed() const { return (flags & item_cursed) != 0; }
    // A unique entry with an owner.
    bool is_worn() const { return is_unique() && owner != 0; }
    // The record's kind; 0 without a record.
    std::int32_t kind() const { return info != nullptr ? info->kind() : 0; }

    // False for id 0; with bit 3 or bit 4 set, bit 4; otherwise the record's
    // known-by-default bit (false without a record).
    bool is_identified() const;
    // 1 for a unique entry, `stack` otherwise.
    std::int32_t count() const { return is_unique() ? 1 : stack; }
    // The pair {id, level} of a unique entry, {id, 0} of any other.
    std::pair<std::int32_t, std::int32_t> id_and_level() const {
        return {id, is_unique() ? level : 0};
    }
    // The use value of a stackable record with a use kind; the smallest
    // 32-bit integer otherwise, also without a record.
    std::int32_t use_value() const;
    // Whether `unit` may wear the entry (codes of gamedata/state/item_rules.h): 8
    // for unit 0; 1 for id 0, no record or a stackable entry; 0 for kinds 8
    // and 9; 7 for a kind other than 7 to 9; a weapon (kind 7) 8 when the
    // unit has no record, 0 when the unit's equip mask shares a bit with the
    // weapon's class bits, else 7.
    std::int32_t can_equip_on(std::int32_t unit) const;

    // Interchangeable: the same id, the same normalised flags and, for unique
    // entries, the same level and append slots. Owner, stack and rot are not
    // compared.
    bool same_as(const item_t& other) const;
    // Interchangeable and the same stack and rot (stackables) or the same
    // owner (unique entries).
    friend bool operator==(const item_t& a, const item_t& b);
    // A strict weak ordering: by id, normalised flags (unsigned), stackable
    // before unique, then stack and rot (a NaN rot after every number) or
    // level, the append slots in order and owner.
    static bool less(const item_t& a, const item_t& b);

    // The passives the entry contributes to `owner` (gamedata/items/passives.h),
    // each row of a group inserted under its kind:
    // 1. A record with flag A6: its own id with the count of pieces (at
    //    least 1), nothing else.
    // 2. A unique entry: its id's rows (count 1) when `worn_by_owner` is set
    //    or it is worn by `owner`; otherwise, worn by another unit under a
    //    record with flag A5, only the rows with flag bit 1.
    // 3. A weapon or armour, when `worn_by_owner` is set or the owner
    //    matches: base 0x800000 (weapon) or 0x400000 (armour) or'd with
    //    0x24010001 for the extra-append bit, and with each append's group,
    //    counted per slot holding it.
    passive_table_t passive_table(std::int32_t for_owner, bool worn_by_owner) const;
    // Whether the table for owner 0 with the flag set holds the passive
    // 0x24000014 under kind 3.
    bool has_passive_24000014() const;
    struct less_t {
        bool operator()(const item_t& a, const item_t& b) const { return less(a, b); }
    };

    // ---- appends, generation and identification (gamedata/items/item_generation.cpp)
    // Append ids: 1 and 3 to 9 ordinary appends, 19 the extra-append bit, 41
    // the curse. Draws of the item random state come from integer variable
    // 23 (gamedata/items/item_generation.h).

    // The append slots in use: 2 when the record's flag A3 is set, else 1.
    std::size_t append_slots() const;
    // Adds an append: below 1 false; 41 curses a unique entry that is not
    // cursed and whose record is not always cursed; other ids only on
    // weapons and armour: 19 sets the extra-append bit unless the piece
    // holds passive 0x24000014; with two slots an empty slot takes the id
    // (then the slots are shuffled from the item random state and the
    // filled ones moved in front), else append 1 onto a held 1 is refused,
    // else a slot not holding the id is replaced (of two, one drawn); with
    // one slot a slot not holding the id is replaced.
    bool add_append(std::int32_t append);
    // The answer add_append would give, changing neither the entry nor the
    // item random state.
    bool would_add_append(std::int32_t append) const;
    // Whether a used slot holds the id.
    bool has_append(std::int32_t append) const;
    // The used slots holding an id of 1 or more.
    std::int32_t append_count() const;
    // append_count, plus 1 with the extra-append bit.
    std::int32_t append_count_with_extra() const;

    // Generates a weapon or armour for `floor` (appends from the drop rows
    // of the rank table of `difficulty`, or of the dungeon table; the extra
    // append; the curse; the level from the floor's level window), then
    // identifies it. Member 0 of the set advances by exactly one step.
    // Answers identify's answer.
    bool roll_appends(battle_link_t& battle, const info::floorinf_t& floor,
                      battle::generator_set_t& generators, std::int32_t difficulty,
                      std::int32_t curse_request, std::int32_t mode);
    // Applies a curse request (0 none, -1 lifts the curse, any other curses a
    // unique entry), then decides whether the entry is identified: outside a
    // battle it is (answer false); in a battle by the expedition's claim map
    // and, at an id's first meeting, by a draw from member 3. Answers
    // whether the id was already met in this expedition.
    bool identify(battle_link_t& battle, battle::generator_set_t& generators,
                  std::int32_t curse_request, std::int32_t mode);
    // Finishes a new entry: a unique entry with a floor rolls its appends;
    // otherwise a stackable one takes `stack` and the entry is identified.
    void init(battle_link_t& battle, const info::floorinf_t* floor,
              battle::generator_set_t& generators, std::int32_t difficulty, std::int32_t new_stack,
              std::int32_t curse_request, std::int32_t mode);
    // init with the record's initial stack (1 for a unique entry or without
    // a record), curse request 0 and mode 0.
    void init_default(battle_link_t& battle, const info::floorinf_t* floor,
                      battle::generator_set_t& generators, std::int32_t difficulty);

    // No power slot (type 9).
    static constexpr std::int32_t no_power_slot = -1;
    // What the entry adds to a wearer with the unit stats `stats`, into
    // `out`, for types 6 to 9: the record's power into the power slot (types
    // 6 to 8); the record's up to four modifiers, each summed into a running
    // integer per stat (truncated after each addition); for weapons and
    // armour the kind-66 rows of `table` (the entry's own table for owner 0
    // when null) once per count, value 1 for a weapon and value 2 for an
    // armour, and the level, into the power slot.
    void add_stats(const info::stat_block_t& stats, info::stat_block_t& out,
                   std::int32_t power_slot, const passive_table_t* table = nullptr) const;
    // add_stats with the power slot of the type: 1 for type 6 and for
    // weapons without class bit 4, 3 for weapons with it, 2 for armour,
    // none for type 9.
    void add_stats_to_slot(const info::stat_block_t& stats, info::stat_block_t& out,
                           const passive_table_t* table = nullptr) const;
    std::int32_t power_slot() const;
    // The contribution for display (for a wearer of zero stats); zeros for
    // types other than 6 to 8.
    info::stat_block_t stat_summary() const;

    // The flags as interchangeability compares them: with neither bit 3 nor
    // bit 4, bit 4 when the record is known by default and bit 3 otherwise;
    // bits 1, 2 and 6 cleared.
    std::uint32_t normalised_flags() const;

    std::int32_t id = 0;
    const info::unitinf_t* info = nullptr;
    std::uint32_t flags = 0;
    // Unique part.
    std::int32_t owner = 0;
    std::int32_t level = 0;
    std::array<std::int32_t, 2> appends{};
    // Stack part.
    std::int32_t stack = 0;
    float rot = 0.0f;

private:
    void assign(const item_t& other);
};

// Prints the entry's fields, for test failures and logs.
std::ostream& operator<<(std::ostream& out, const item_t& item);

}  // namespace tavrin::data
