#pragma once

// The actions that change entries of the party's bag while a battle runs:
// the sweets change (effect kind 78), the refinement (14) and the append
// (15). All work happens once per act, before the per-target steps, without
// looking at the targets; a true answer raises the act's outcome.
//
// The changes go straight into the saved game data: the bag's entries
// (its saved form dropped), the dungeon record's claim map and sweets
// generator.
//
// Lines are battle texts of group 2 without markup, moment-4 lines.
//
// User-interface thread only.

#include <cstdint>

#include "battle/rules/logic/action/action.h"

namespace tavrin::battle::logic {

// Kind 78: the bag entry the use is aimed at (the use's target item id and
// bag index) becomes an item drawn from the records marked as sweets (byte
// 74 bit 1 of "btUnit", in table order): the sweets generator moves one
// step and its new state s picks candidate (s >> 1) mod n. Both ids are
// identified in the bag and claimed in the dungeon record (newly claimed
// ids go into the act's identified set); the entry keeps every field but
// its id and record. Line 253 ("<item>" the old record's name, "<item2>"
// the new entry) for an entry that had a record, else 252 ("<item>" the
// new entry), appended even when empty. False without an aimed entry or a
// sweets record, nothing changed.
class sweets_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~sweets_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 14: the first bag entry with a record of item kind p1 worn by the
// user gets the refinement min(cap, r + p0), the cap being configuration
// cell 10 (99 when missing). A changed value notifies the equipment change;
// a raised one writes line 104 ("<item>" the entry before, "<num>" the
// rise). False without such an entry; true otherwise, also when nothing
// changed.
class refine_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~refine_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 15: with p1 not 0, every bag entry with a record of item kind 7
// worn by the user takes append p0; each changed entry notifies the
// equipment change and writes a line: append 41 key 86, append 19 key 105
// (each "<item>" the entry before), any other key 106 ("<item>" before,
// "<item2>" after). True.
class append_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~append_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// The refinement after adding `add` to `value` under `cap`: computed in 64
// bits, at most `cap`, never below the smallest 32-bit integer.
std::int32_t refined_value(std::int32_t value, std::int32_t add, std::int32_t cap);

}  // namespace tavrin::battle::logic
