#pragma once

// The actions that put floor objects on the floor instead of acting on
// units: a zone under the user (kind 35), traps in rings around the user
// (kind 59), traps over a share of the floor's room cells (kind 63), traps
// drawn from the skill's parameter record (kind 66) and a trap on every
// cell of the act's area (kind 90); and the decision-code tests of kinds 59
// and 65.
//
// Every placement holds one keep-alive handle per action (a shared int 0)
// that a discard suborder of the act releases. Draws work on copies of the
// user's first decision stream or of the battle's rules generator; where a
// step says so the stored generator advances by one step.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/math/horizontal.h"
#include "base/math/random.h"
#include "battle/rules/logic/action/action.h"
#include "gamedata/tables/bttext_message.h"

namespace tavrin::info {
struct unitinf_t;
}

namespace tavrin::battle::unit {
class lower_t;
class unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

// The first floor object in the user's footprint that is neither of record
// kind 12 nor a trap record (kind 4) of trap kind 7; null for none.
std::shared_ptr<unit::lower_t> find_zone_blocker(const unit::unit_t& user);

// A blocker's display name coloured by the id kind (top byte) of its
// record: kind 1 "[40ff40]" (`zone_colour` for a trap record of trap kind
// 5), kinds 2 to 8 "[ffff40]", any other kind the name as it is. The colour
// code directly precedes the name (no "[]").
std::u16string zone_blocker_name(const unit::lower_t& object, const char16_t* zone_colour);

// The cells of the floor's rooms that room_floor_cells collected, shuffled,
// and how many walkable room cells there are.
struct room_cells_t {
    std::vector<std::int32_t> cells;
    std::int32_t total = 0;
};

// The trap placements over the floor's rooms; no global step of its own.
class add_trap_b_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~add_trap_b_t() override;

    // Rooms in list order, each row by row: every walkable cell counts in
    // `total`; it is collected (as a cell index) unless `avoid` is set and
    // it is the player's footprint origin or holds a floor object. The list
    // is shuffled with `stream` (which advances).
    room_cells_t room_floor_cells(Xorshift::xorshift_t<64>& stream, bool avoid) const;
};

// Kind 35: the zone record of the row's int 32 on the user's footprint
// origin.
class add_zone_t : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    ~add_zone_t() override;
    // False while a blocker lies in the user's footprint (nothing
    // remembered); else the remembered code is 0, a new unit remembered 0.
    bool is_hit(target_t& target) override;
    // Places the zone (line 100, discard_object_t<3>) and answers true;
    // otherwise names a blocker with line 99 and answers false.
    bool compute(act::subject_t& subject, target_t& target) override;

    // Both the trap colour "[40ff40]".
    const char16_t* colour = bttext::trap_colour;
    const char16_t* zone_colour = bttext::trap_colour;
};

// Kind 59: traps of the configured trap table in up to four rings around an
// NPC user.
class add_trap_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~add_trap_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 63: traps of the row's record over shares of the room cells.
class add_trap_fr_t : public add_trap_b_t {
public:
    using add_trap_b_t::add_trap_b_t;
    ~add_trap_fr_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 66: traps of the skill's parameter record over a ratio of the free
// room cells.
class add_trap_ex_t : public add_trap_b_t {
public:
    using add_trap_b_t::add_trap_b_t;
    ~add_trap_ex_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 90: a trap of the row's record on every area cell of the act.
class add_trap_eff_t : public add_trap_b_t {
public:
    using add_trap_b_t::add_trap_b_t;
    ~add_trap_eff_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// ---- Decision-code tests (0 worth using, 1 or 2 not).

// Kind 59: H = some trap of the floor has a record with byte 71 bit 2 and
// every such trap is still hidden. Row word 32 (int16) 0: 0 when H, else 2;
// non-zero: 2 when H, else 0.
std::int32_t ring_trap_usability(unit::unit_t& acting, unit::unit_t& target,
                                 const info::skillinf_t& row, std::int32_t mode);
// Kind 65: the "usage-rate" object of the row's parameter record.
std::int32_t usage_rate_usability(unit::unit_t& acting, unit::unit_t& target,
                                  const info::skillinf_t& row, std::int32_t mode);

}  // namespace tavrin::battle::logic
