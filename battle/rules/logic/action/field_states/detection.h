#pragma once

// The actions that work on the floor's detection as a whole: the detector
// (kind 16) turns detection flags on, for a number of turns or lastingly,
// may set the floor's sight radius, uncovers hidden traps and logs what is
// detected; the jamming (kind 67) turns flags off again; the retreat (kind
// 17) records the retreat as the latest result and holds a presentation
// handle. Each does its work in its once-per-act global step, answers true
// and counts toward the act's outcome; compute keeps the base answer.
//
// Detection flags: bit 0 makes the detector write the fixed line (key 7)
// instead of the kinds; bits 1 to 6 are kinds named by battle texts of
// group 0 (306, 307, 308 traps, 309, 310, 311); bit 3 also uncovers traps.
//
// User-interface thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "battle/rules/logic/action/action.h"

namespace tavrin::battle::logic {

// Kind 16. Row: flags at 32; turns at 36 (0x7FFFFFFF lasting: ORed into
// base word 2; any smaller value, zero and negatives included, a timed
// modifier); sight radius at 40 (0x80000000 unchanged).
class detector_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~detector_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 17.
class retreat_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~retreat_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 67. Row: flags to clear at 32, from base word 2 and every timed
// modifier (a modifier left without flags is removed).
class jamming_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~jamming_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// The names of the detection kinds in `flags` (bit 4 left out when bit 3 is
// set), in the order of keys 306, 307, 309, 308, 310, 311 of battle text
// group 0, a key without a text skipped: none without a name; one name as
// it is; two joined by the format of key 303; more folded from the first by
// key 304 with each further name but the last, then key 305 with the last.
// The formats take two texts ("%s"; "%%" a percent sign); any other
// conversion writes the formatter's marker or is copied, never reading a
// missing argument. Each result is cut at detected_kinds_limit units.
std::optional<std::u16string> detected_kinds_text(std::uint32_t flags);

inline constexpr std::size_t detected_kinds_limit = 16384;

}  // namespace tavrin::battle::logic
