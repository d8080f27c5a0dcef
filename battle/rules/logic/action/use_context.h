#pragma once

// The record of one use of a skill, an attack or an item by one unit. Its
// starter (the game-data interface, the battle screen, the turn driver, the
// decision code of computer-controlled units, a queued reaction) builds it
// on its own stack, sets the few optional fields its kind of use needs and
// hands its address to the act; every logic action of the act keeps that
// address. It is destroyed by its starter as soon as the act returns, so
// nothing may keep the address beyond the act.
//
// Invariants: `skill` is never null; `bag_index` is set only for bag uses and
// `floor_item` only for floor uses, never both; `item` only together with
// `floor_item` (see invariants_hold).
//
// User-interface thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/noncopyable.h"
#include "battle/presentation/act/suborder.h"

namespace tavrin::info {
struct skillinf_t;
struct unitinf_t;
}  // namespace tavrin::info

namespace tavrin::data {
struct item_t;
}

namespace tavrin::battle::unit {
class object_t;
class litem_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

struct use_context_t : private tavrin::noncopyable {
    // The bag index of a use that is not a bag use.
    static constexpr std::int32_t no_bag_index = static_cast<std::int32_t>(0x80000000u);
    // The kind byte (the id's top byte) of the skills two players use
    // together.
    static constexpr std::uint32_t pair_skill_kind = 0x14;

    // Skill use: the game-data interface's skill slots, the battle screen,
    // the turn driver (automatic, with its chosen target), the decision code
    // of enemies, a queued reaction, the attack for a condition row it
    // applies itself. `target` may be empty.
    use_context_t(const info::skillinf_t& skill, std::int32_t value,
                  std::weak_ptr<unit::object_t> target, bool automatic);
    // Bag item use: item_id is the skill row's id.
    use_context_t(std::int32_t bag_index, const info::skillinf_t& skill, std::int32_t value);
    // Floor item use: item_id is the floor item's item id (0 for an empty
    // handle).
    use_context_t(const std::shared_ptr<unit::litem_t>& floor_item, const info::skillinf_t& skill,
                  std::int32_t value);
    // Object source: a use on behalf of the non-unit battle object
    // `source_serial` whose info row is `source_record`.
    use_context_t(std::int32_t source_serial, const info::unitinf_t* source_record,
                  const info::skillinf_t& skill, bool hit_roll);
    // Floor item use with a private copy of the item's entry (read by effect
    // rows after the floor object is gone) and the presentation handle
    // (taken over); value 0. An empty floor handle copies nothing.
    static use_context_t from_floor_item(const std::shared_ptr<unit::litem_t>& floor_item,
                                         const info::skillinf_t& skill,
                                         const info::skillinf_t* shown_skill,
                                         std::shared_ptr<void>&& presentation_handle);

    // Releases the presentation handle, the target, the item copy and the
    // floor item, in that order; the row pointers are borrowed.
    ~use_context_t();

    // The battle screen's pairing before the act starts: with a skill of kind
    // byte 0x14, no partner set yet and at least two players entered, the
    // user 10 pairs with 20, the user 20 with 10, any other user with none.
    // A partner already set is kept.
    void pair_partner(std::int32_t user_id, std::size_t entered_players);

    // Whether the invariants above hold.
    bool invariants_hold() const;
    // The row that stands for the use where it is shown.
    const info::skillinf_t& shown() const { return shown_skill != nullptr ? *shown_skill : *skill; }
    // The row that governs the act's bookkeeping.
    const info::skillinf_t& governing() const {
        return governing_skill != nullptr ? *governing_skill : shown();
    }
    bool is_bag_use() const { return bag_index != no_bag_index; }

    // ---- Fields, in order.

    const info::skillinf_t* skill = nullptr;
    const info::skillinf_t* shown_skill = nullptr;
    const info::skillinf_t* governing_skill = nullptr;
    // 0 for a plain skill; non-zero makes the act consume the item.
    std::int32_t item_id = 0;
    std::weak_ptr<unit::litem_t> floor_item;
    std::int32_t bag_index = no_bag_index;
    std::shared_ptr<data::item_t> item;
    std::int32_t source_serial = 0;
    // Non-null: the use comes from an object, not from the unit's choice.
    const info::unitinf_t* source_record = nullptr;
    bool automatic = false;
    // 10, 20 or 30; 0 for none.
    std::int32_t partner_id = 0;
    // Clear with a source record: every target counts as hit.
    bool hit_roll = true;
    // Set by the per-unit act entry for a real act.
    bool live = false;
    std::weak_ptr<unit::object_t> target;
    std::shared_ptr<void> presentation_handle;
    std::int32_t value = 0;
    std::int32_t target_item_id = 0;
    std::int32_t target_bag_index = 0;
    // -1 no opening line, 0 the act's default, else a key of battle text
    // group 2.
    std::int32_t announce_key = 0;
    // The use's marker (null by default) and whether a marked use still
    // reaches its targets (the marker-spare byte, 1 by default).
    const void* marker = nullptr;
    std::uint8_t marker_spare = 1;
    // Forces the default use message to text 121.
    std::uint8_t force_121 = 0;
    // Suborders the starter prepared for the act order; moved into it once
    // the act's targets are resolved.
    std::vector<act::suborder_ptr> pending_suborders;

private:
    use_context_t(const std::shared_ptr<unit::litem_t>& floor_item, const info::skillinf_t& skill,
                  const info::skillinf_t* shown_skill, std::shared_ptr<void>&& presentation_handle);
};

}  // namespace tavrin::battle::logic
