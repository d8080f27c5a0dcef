#pragma once

// The actions that take things out of the battle or away from the player's
// character: burning items (kind 18), clearing floor objects (kind 19),
// scattering the bag on the floor (kind 32), dropping and taking off
// equipment (kinds 68 and 70) and cutting HP down to a sliver (kind 34),
// with the decision code's test of kind 32.
//
// Log lines are group-2 battle texts. Dropped items become floor items of
// the battle and are shown by the act's scatter record (made by the first
// drop of the act around the target's footprint).
//
// User-interface thread only.

#include <cstdint>
#include <map>

#include "base/math/random.h"
#include "battle/rules/logic/action/action.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// Kind 18. Row words: 32 `self_only` (0 burns what the targets hold,
// non-zero the user's bag only), floats 52 `burn_chance`, 56 `two_chance`,
// 60 `three_chance`.
class cremation_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~cremation_t() override;

    // The burning; always true.
    // 1. Victims: with `self_only`, the user when it is the player's
    //    character (else nothing at all, no draw); otherwise the last target
    //    that is the player's character and every enemy target carrying an
    //    item, in target order.
    // 2. Every draw of the act is made on a copy of the dungeon record's
    //    critical stream, which moves one step.
    // 3. The player's victim: burn_count burns from the bag, each a
    //    weighted choice (by stack count) over the burnable entries grouped
    //    by item id; a stack loses one, a last piece leaves the bag. In a
    //    bag use by the player's character the item in use is never burnt
    //    while it is the last of its id.
    // 4. Each enemy: burn_count burns of whole carried entries.
    bool global_before_compute(target_list_t& targets) override;

    // 0 unless chance(burn_chance); with `self_only` 0 and two_chance +
    // three_chance = t > 0: chance(t) gives 3 on chance(three_chance / t),
    // else 2; otherwise 1. Draws on `generator`.
    std::int32_t burn_count(Xorshift::xorshift_t<32>& generator);
    // Per id in ascending order: the key-91 line (moment 6 with `self_only`
    // 0, else 3) naming the unit, the id and the count; then per id the
    // burn pop-up at the same moment. Empties `burned`.
    void report_burned(const unit::unit_t& unit);

    // Item id -> burns, for the victim being burnt.
    std::map<std::int32_t, std::int32_t> burned;
};

// Kind 19. Row words: 32 `clear_flags` (bit 1 hides hit units, bit 3 clears
// floor objects of kind 4, bit 4 those of kind 5, bit 5 kinds 6 to 11),
// 36 `text_key` (0 none).
class remove_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~remove_t() override;

    // Clears the candidates of the whole floor (kinds 3 and 12 always
    // stay; kinds 4, 5 and 6 to 11 only with their bit; other kinds always
    // are candidates): with the user on a kind-5 trap only those on its own
    // cell, otherwise those on no kind-5 trap's cell. The cleared objects are
    // erased at the impact and the floor-object list's counter moves once.
    // Then the `text_key` line at moment 5. Always true.
    bool global_before_compute(target_list_t& targets) override;
    // Hides a hit (grade 2) unit standing (raw HP >= 1) with zero friendly
    // byte and hostile bit 1 clear, when bit 1 of `clear_flags` is set.
    bool compute(act::subject_t& subject, target_t& target) override;
};

// Kind 32. Row words: 32 the lowest count, 36 the highest, 40 the quiet
// flag.
class drop_items_t : public action_t {
public:
    using action_t::action_t;
    ~drop_items_t() override;

    // Scatters the bag of the player's character (hit at grade 2, standing,
    // not untouchable) on its eight neighbour cells in facing order, in a
    // shuffled bag order, up to the drawn count (below 1: no limit); worn
    // entries and entries without a record stay. A protected target
    // (passive kind 12) loses nothing and, unless the row is quiet, shows
    // grade 1. Fragile items among the dropped may break. True when
    // something was dropped.
    bool compute(act::subject_t& subject, target_t& target) override;

    // The count's draw beyond the lowest: a uniform integer in [0, span]
    // (RandomRange) from `count_state`, else through `shared_count`; 0
    // (logged) without either.
    std::int32_t count_draw(std::uint32_t span);

    // A test's own xorshift128 state for the count draw.
    RandomState128* count_state = nullptr;
    // The draw on the process-wide state, which the builder hands in.
    std::int32_t (*shared_count)(const RandomRangePair& range) = nullptr;
};

// Dropping and taking off equipment. Row words: 32 the slot mask (bit 0
// slot 0 = kind 7, bit 1 kind 8, bit 2 kind 9), float 52 the hit chance.
class drop_or_unequip_t : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    ~drop_or_unequip_t() override;

    // hit_code(target) == 0.
    bool is_hit(target_t& target) override;

    // 1 for a unit off the player's side; else the first of slots 0, 1, 2
    // named by the row's mask whose worn entry may come off decides: the
    // memo, then the roll (the first hit selection's generator, the other
    // one for a use from a battle object). No such slot: 1, not memoised.
    std::int32_t hit_code(target_t& target);
};

// Kind 68. Row words besides the mask: 36 placement value A, 40 B.
class drop_equip_t : public drop_or_unequip_t, public has_global_before_compute_t {
public:
    using drop_or_unequip_t::drop_or_unequip_t;
    ~drop_equip_t() override;

    // The first target that is the player's character decides; when it is
    // hit, its worn entries of the masked slots (bag from last to first)
    // come off and fall on the best candidate cells: with A = B = 0 near its
    // own cell, otherwise the floor's cells weighted by the Chebyshev
    // distance d to it (d 0: 4, 1 to 3: d, farther 5), shuffled, then
    // sorted by weight. Key-226 lines. True when something fell.
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 70.
class unequip_t : public drop_or_unequip_t {
public:
    using drop_or_unequip_t::drop_or_unequip_t;
    ~unequip_t() override;

    // Takes off the worn entries of the masked slots, slot 0 first, with a
    // key-233 line each; true when one came off.
    bool compute(act::subject_t& subject, target_t& target) override;
};

// Kind 34.
class sacrifice_t : public action_t {
public:
    using action_t::action_t;
    ~sacrifice_t() override;

    // Leaves a hit (grade 2), standing, touchable target with
    // 1.0000000000000002 HP, recording the change (at least the smallest
    // normal double) and the key-17 line; the player's character also sets
    // the floor's sacrifice word to -1, integer variable 25 to 1 and adds
    // the key-101 line. True.
    bool compute(act::subject_t& subject, target_t& target) override;
};

// The decision code's test of kind 32: 0 when the target stands (raw HP
// >= 1), is not untouchable, is the player's character and the bag holds an
// unworn entry with a record; else 2.
std::int32_t drop_items_usability(unit::unit_t& user, unit::unit_t& target,
                                  const info::skillinf_t& row, std::int32_t value);

}  // namespace tavrin::battle::logic
